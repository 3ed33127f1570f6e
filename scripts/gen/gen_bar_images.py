#!/usr/bin/env python3
"""Draws the user statistics' chart bars, 8 by 16 PNGs stretched by the page:
Bar.png (a shaded blue column) and BarClipped.png (a red one whose top is
torn off, for a value cut at the chart's height).
Usage: gen_bar_images.py OUTPUT_FOLDER"""
import os
import sys

from pngfile import png

WIDTH, HEIGHT = 8, 16
WHITE = (255, 255, 255)
# Left half of each column's shading, darkest at the edge; mirrored.
BLUE = [(62, 91, 143), (64, 96, 153), (66, 102, 164), (68, 107, 174)]
RED = [(150, 54, 47), (161, 56, 48), (173, 57, 48), (184, 59, 49)]


def column(shades, torn):
    line = shades + shades[::-1]
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            # The tear: a zigzag over the top three rows.
            gap = torn and ((y < 2 and (x + y) % 4 in (0, 1)) or (y == 2 and x % 4 == 0))
            row.append(WHITE if gap else line[x])
        rows.append(row)
    return rows


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, shades, torn in (("Bar.png", BLUE, False), ("BarClipped.png", RED, True)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(column(shades, torn)))


if __name__ == "__main__":
    main()
