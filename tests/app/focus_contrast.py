#!/usr/bin/env python3
"""The contrast of a focus mark between two screenshots of the same screen.

Every pixel inside the box that differs between FOCUSED and UNFOCUSED is compared with itself
unfocused by WCAG 2.2's contrast ratio; the mark's contrast is the best ratio that a line of them
as long as half the box's perimeter reaches, so that a caret or a few stray pixels are no mark.
Prints the ratio. Usage: focus_contrast.py FOCUSED UNFOCUSED LEFT,TOP,RIGHT,BOTTOM
"""
import subprocess
import sys


def rgb(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    data = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout
    return int(size[0]), data


def luminance(pixel):
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = pixel
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def main():
    width, focused = rgb(sys.argv[1])
    _, unfocused = rgb(sys.argv[2])
    left, top, right, bottom = map(int, sys.argv[3].split(","))
    ratios = []
    for y in range(top, bottom):
        for x in range(left, right):
            i = 3 * (y * width + x)
            a, b = tuple(focused[i:i + 3]), tuple(unfocused[i:i + 3])
            if a != b:
                ratios.append(contrast(a, b))
    needed = (right - left) + (bottom - top)
    ratios.sort(reverse=True)
    print(f"{ratios[needed - 1] if len(ratios) >= needed else 1.0:.2f}")


if __name__ == "__main__":
    main()
