#!/usr/bin/env python3
"""Draws the start page's list bullet: a 12 by 9 GIF with a blue dot on a
transparent background. Usage: gen_bullet.py OUTPUT"""
import sys

from gif4 import gif

WIDTH, HEIGHT = 12, 9
# Colour 0 transparent, 1 blue, 2 light blue (edge), 3 unused.
PALETTE = [(255, 255, 255), (0x20, 0x4a, 0x87), (0x72, 0x9f, 0xcf), (0, 0, 0)]


def pixels():
    cx, cy, r = 5.5, 4.0, 3.6
    for y in range(HEIGHT):
        for x in range(WIDTH):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            yield 1 if d <= r - 1 else 2 if d <= r else 0


def main():
    data = gif(WIDTH, HEIGHT, PALETTE, pixels())
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
