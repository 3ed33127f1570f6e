#!/usr/bin/env python3
"""Draws the start page's list bullet: a 12 by 9 GIF with a blue dot on a
transparent background. Usage: gen_bullet.py OUTPUT"""
import sys

WIDTH, HEIGHT = 12, 9
# Colour 0 transparent, 1 blue, 2 light blue (edge), 3 unused.
PALETTE = [(255, 255, 255), (0x20, 0x4a, 0x87), (0x72, 0x9f, 0xcf), (0, 0, 0)]


def pixels():
    cx, cy, r = 5.5, 4.0, 3.6
    for y in range(HEIGHT):
        for x in range(WIDTH):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            yield 1 if d <= r - 1 else 2 if d <= r else 0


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


def main():
    data = pack(lzw_codes(list(pixels())))
    gif = bytearray(b"GIF89a")
    gif += WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little")
    gif += bytes([0x81, 0, 0])  # global colour table of 4 entries
    for rgb in PALETTE:
        gif += bytes(rgb)
    gif += bytes([0x21, 0xF9, 4, 1, 0, 0, 0, 0])  # colour 0 is transparent
    gif += b"\x2c" + bytes(4) + WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little") + b"\x00"
    gif += bytes([2])  # minimum code size
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        gif += bytes([len(block)]) + block
    gif += b"\x00;"
    with open(sys.argv[1], "wb") as f:
        f.write(gif)


if __name__ == "__main__":
    main()
