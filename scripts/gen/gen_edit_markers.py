#!/usr/bin/env python3
"""Draws the editable preview's element markers, 7 by 14 PNGs: TagStart.png
(an opening bracket) and TagEnd.png (a closing bracket) in dark grey on a
transparent ground, so that the element's marker colour, set as the
image's background, shows around the bracket.
Usage: gen_edit_markers.py OUTPUT_FOLDER"""
import os
import sys

from pngfile import png

WIDTH, HEIGHT = 7, 14
INK = (0x33, 0x33, 0x33, 0xFF)
CLEAR = (0, 0, 0, 0)


def bracket(opening):
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            xx = x if opening else WIDTH - 1 - x
            stem = xx in (2, 3) and 1 <= y <= HEIGHT - 2
            arm = y in (1, 2, HEIGHT - 3, HEIGHT - 2) and 2 <= xx <= 5
            row.append(INK if stem or arm else CLEAR)
        rows.append(row)
    return rows


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, opening in (("TagStart.png", True), ("TagEnd.png", False)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(bracket(opening)))


if __name__ == "__main__":
    main()
