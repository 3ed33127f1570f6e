#!/usr/bin/env python3
"""Draws the section preview's check-out status images, 15 by 14 GIFs on a
transparent background: CheckedIn.gif (a hollow grey ring: nobody holds the
entry), CheckedOutSelf.gif (a green disc with a white tick: the current
user holds it) and CheckedOutOther.gif (a red disc with a white bar:
another user holds it). Usage: gen_status_images.py OUTPUT_FOLDER"""
import os
import sys

WIDTH, HEIGHT = 15, 14
CX, CY = 7.0, 6.5


def disc(hollow):
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            d = ((x - CX) ** 2 + (y - CY) ** 2) ** 0.5
            row.append(1 if d <= 6.4 and (not hollow or d >= 4.6) else 0)
        rows.append(row)
    return rows


def tick(rows):
    for i in range(3):
        rows[6 + i][4 + i] = 2
        rows[7 + i][4 + i] = 2
    for i in range(5):
        rows[8 - i][7 + i] = 2
        rows[9 - i][7 + i] = 2
    return rows


def bar(rows):
    for x in range(4, 11):
        rows[6][x] = 2
        rows[7][x] = 2
    return rows


def lzw_codes(data):
    # Literal codes only, with a clear code before every two pixels, so the
    # code size never grows past 3 bits.
    clear, end = 4, 5
    out = []
    for i, p in enumerate(data):
        if i % 2 == 0:
            out.append(clear)
        out.append(p)
    out.append(end)
    return out


def pack(codes, bits=3):
    acc = nacc = 0
    out = bytearray()
    for c in codes:
        acc |= c << nacc
        nacc += bits
        while nacc >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8
    if nacc:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(rows, fill):
    # Colour 0 transparent, 1 the disc, 2 white marks, 3 unused.
    palette = [(255, 255, 255), fill, (255, 255, 255), (0, 0, 0)]
    data = pack(lzw_codes([p for row in rows for p in row]))
    out = bytearray(b"GIF89a")
    out += WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little")
    out += bytes([0x81, 0, 0])  # global colour table of 4 entries
    for rgb in palette:
        out += bytes(rgb)
    out += bytes([0x21, 0xF9, 4, 1, 0, 0, 0, 0])  # colour 0 is transparent
    out += b"\x2c" + bytes(4) + WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little") + b"\x00"
    out += bytes([2])  # minimum code size
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        out += bytes([len(block)]) + block
    out += b"\x00;"
    return bytes(out)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    images = {
        "CheckedIn.gif": gif(disc(True), (0x88, 0x8A, 0x85)),
        "CheckedOutSelf.gif": gif(tick(disc(False)), (0x4E, 0x9A, 0x06)),
        "CheckedOutOther.gif": gif(bar(disc(False)), (0xCC, 0x00, 0x00)),
    }
    for name, data in images.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
