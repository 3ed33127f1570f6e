#!/usr/bin/env python3
"""Draws the section preview's check-out status images, 15 by 14 GIFs on a
transparent background: CheckedIn.gif (a hollow grey ring: nobody holds the
entry), CheckedOutSelf.gif (a green disc with a white tick: the current
user holds it) and CheckedOutOther.gif (a red disc with a white bar:
another user holds it). Usage: gen_status_images.py OUTPUT_FOLDER"""
import os
import sys

import gif4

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


def gif(rows, fill):
    # Colour 0 transparent, 1 the disc, 2 white marks, 3 unused.
    palette = [(255, 255, 255), fill, (255, 255, 255), (0, 0, 0)]
    return gif4.gif(WIDTH, HEIGHT, palette, [p for row in rows for p in row])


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
