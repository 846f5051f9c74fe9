#!/usr/bin/env python3
"""Counts the screen pixels of the game's window that break its frame pixels' squares.

Usage: solid_squares.py SHOT N [EMPTY]
SHOT is a screenshot in physical pixels; N the physical pixels each frame pixel should
cover. Without EMPTY the whole of SHOT is the window; with EMPTY (the same screen before
the window opened) the window is where the two differ. Every N x N block from the
window's corner must be one colour: prints "WIDTHxHEIGHT OFF", OFF the pixels that differ
from their block's first pixel (0 for a crisp window), and exits 1 when the window is not
320N x 240N or OFF is not 0.
"""
import subprocess
import sys


def read(path):
    """The image as (width, height, rows of RGB bytes)."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    fields = ppm.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    data = fields[4]
    stride = width * 3
    return width, height, [data[y * stride:(y + 1) * stride] for y in range(height)]


def differing_box(shot, empty):
    """The bounding box (x, y, w, h) of the pixels in which two images differ."""
    width, _, rows = shot
    _, _, before = empty
    changed = [y for y, (a, b) in enumerate(zip(rows, before)) if a != b]
    if not changed:
        return 0, 0, 0, 0
    left, right = width, 0
    for y in changed:
        a, b = rows[y], before[y]
        columns = [x for x in range(width) if a[3 * x:3 * x + 3] != b[3 * x:3 * x + 3]]
        left, right = min(left, columns[0]), max(right, columns[-1])
    return left, changed[0], right - left + 1, changed[-1] - changed[0] + 1


def off_pixels(rows, box, n):
    """The pixels of box that differ from the first pixel of their N x N block."""
    x0, y0, w, h = box
    off = 0
    for y in range(y0, y0 + h):
        row = rows[y]
        first = rows[y0 + (y - y0) // n * n]
        for x in range(x0, x0 + w, n):
            block = first[3 * x:3 * x + 3] * min(n, x0 + w - x)
            if row[3 * x:3 * (x + n)] != block:
                pixels = row[3 * x:3 * (x + n)]
                off += sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] != block[:3])
    return off


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    shot = read(sys.argv[1])
    n = int(sys.argv[2])
    box = (0, 0, shot[0], shot[1])
    if len(sys.argv) == 4:
        box = differing_box(shot, read(sys.argv[3]))
    off = off_pixels(shot[2], box, n)
    print(f"{box[2]}x{box[3]} {off}")
    sys.exit(0 if (box[2], box[3]) == (320 * n, 240 * n) and off == 0 else 1)


if __name__ == "__main__":
    main()
