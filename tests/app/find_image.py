#!/usr/bin/env python3
"""Finds where an image appears, pixel for pixel, inside a larger one (a screenshot).

Prints "X,Y" of the first place and exits 0, or exits 1. Both images are read through
ImageMagick's convert as 8-bit RGB, so any format it reads will do.
Usage: find_image.py HAYSTACK NEEDLE
"""
import subprocess
import sys


def rgb(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    data = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout
    if len(data) != width * height * 3:
        raise SystemExit(f"{path}: {len(data)} bytes for {width}x{height}")
    return width, height, data


def main():
    hw, hh, hay = rgb(sys.argv[1])
    nw, nh, needle = rgb(sys.argv[2])
    rows = [needle[y * nw * 3:(y + 1) * nw * 3] for y in range(nh)]
    # The needle's row with the most distinct pixels anchors the search: a plain row would
    # match in many places.
    anchor = max(range(nh), key=lambda y: len({rows[y][i:i + 3] for i in range(0, nw * 3, 3)}))
    for y in range(anchor, hh - (nh - anchor) + 1):
        line = hay[y * hw * 3:(y + 1) * hw * 3]
        start = line.find(rows[anchor])
        while start != -1:
            if start % 3 == 0:
                x, top = start // 3, y - anchor
                if x + nw <= hw and all(
                        hay[((top + r) * hw + x) * 3:((top + r) * hw + x + nw) * 3] == rows[r]
                        for r in range(nh)):
                    print(f"{x},{top}")
                    return 0
            start = line.find(rows[anchor], start + 1)
    print(f"not found in {hw}x{hh}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
