#!/usr/bin/env python3
"""The contrast of a focus mark between two screenshots of the same screen.

Every pixel inside the box that differs between FOCUSED and UNFOCUSED is compared with itself
unfocused by WCAG 2.2's contrast ratio; the mark's contrast is the best ratio that a line of them
as long as half the box's perimeter reaches, so that a caret or a few stray pixels are no mark.
Prints the ratio. Usage: focus_contrast.py FOCUSED UNFOCUSED LEFT,TOP,RIGHT,BOTTOM
"""
import subprocess
import sys


def rgb(path, left, top, right, bottom):
    """The box's pixels, row by row."""
    crop = f"{right - left}x{bottom - top}+{left}+{top}"
    return subprocess.run(["convert", path, "-crop", crop, "-alpha", "off", "-depth", "8",
                           "rgb:-"], check=True, capture_output=True).stdout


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
    box = tuple(map(int, sys.argv[3].split(",")))
    left, top, right, bottom = box
    focused, unfocused = rgb(sys.argv[1], *box), rgb(sys.argv[2], *box)
    if len(focused) != len(unfocused) or len(focused) != 3 * (right - left) * (bottom - top):
        raise SystemExit(f"the box {sys.argv[3]} is not inside both screenshots")
    ratios = [contrast(tuple(focused[i:i + 3]), tuple(unfocused[i:i + 3]))
              for i in range(0, len(focused), 3) if focused[i:i + 3] != unfocused[i:i + 3]]
    needed = (right - left) + (bottom - top)
    ratios.sort(reverse=True)
    print(f"{ratios[needed - 1] if len(ratios) >= needed else 1.0:.2f}")


if __name__ == "__main__":
    main()
