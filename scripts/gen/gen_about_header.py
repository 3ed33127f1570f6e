#!/usr/bin/env python3
"""Draws the about box's 512 by 60 header: a blue band shaded from left to
right with the program's name in a blocky white face and a light rule
below.
Usage: gen_about_header.py OUTPUT_FILE"""
import os
import sys

from pngfile import png

WIDTH, HEIGHT = 512, 60
LEFT, RIGHT = (31, 58, 95), (74, 122, 181)
RULE = (200, 216, 236)
WHITE = (255, 255, 255)
SHADOW = (22, 40, 66)

# 5 by 7 glyphs of the name, one string per row.
GLYPHS = {
    "w": ["     ", "     ", "#   #", "#   #", "# # #", "# # #", " # # "],
    "q": ["     ", " ## #", "#  ##", "#   #", " ####", "    #", "    #"],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "e": ["     ", "     ", " ### ", "#   #", "#####", "#    ", " ####"],
    "r": ["     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "],
    "m": ["     ", "     ", "## # ", "# # #", "# # #", "# # #", "# # #"],
}
NAME, SCALE, X0, Y0 = "wqTerm", 5, 18, 8


def ink():
    """The set of (x, y) pixels the name covers."""
    points = set()
    for n, ch in enumerate(NAME):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, mark in enumerate(line):
                if mark != "#":
                    continue
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        points.add((X0 + (n * 6 + gx) * SCALE + dx, Y0 + gy * SCALE + dy))
    return points


def main():
    letters = ink()
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            if y >= HEIGHT - 3:
                row.append(RULE)
            elif (x, y) in letters:
                row.append(WHITE)
            elif (x - 2, y - 2) in letters:
                row.append(SHADOW)
            else:
                t = x / (WIDTH - 1)
                row.append(tuple(round(a + (b - a) * t) for a, b in zip(LEFT, RIGHT)))
        rows.append(row)
    os.makedirs(os.path.dirname(sys.argv[1]) or ".", exist_ok=True)
    with open(sys.argv[1], "wb") as f:
        f.write(png(rows))


if __name__ == "__main__":
    main()
