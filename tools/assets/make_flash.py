#!/usr/bin/python3
"""Flash strip: 36x288 grey RGB, eight 36x36 frames of the row-clear burst.

Frame 0 is the bottom 36 rows of the picture and frame 7 the top 36 rows.
Frame 0 is a solid white 12x12 square in the middle (x and y 12..23): the
clearing block turns white. Frames 1..7 are a cloud of single-pixel sparks,
all of one grey that darkens by 32 per frame (223 down to 31), inside a centred
square that grows by 4 pixels per frame (12 up to 36). The cloud thins out as
it spreads: about two thirds of the square is lit in frame 1 and a sixth in
frame 7, the fraction falling geometrically in between, which keeps the
number of sparks between roughly 100 and 220.

Usage: make_flash.py OUTPUT.png
"""
import random
import sys

from PIL import Image

FRAME = 36
FRAMES = 8
SEED = 25030
FIRST_DENSITY = 2.0 / 3.0
LAST_DENSITY = 1.0 / 6.0


def frame_pixels(f, rng):
    """The lit pixels (x, y) and their value for frame f, in frame coordinates from the top."""
    if f == 0:
        return [(x, y) for y in range(12, 24) for x in range(12, 24)], 255
    side = 12 + 4 * (f - 1)
    lo = (FRAME - side) // 2
    density = FIRST_DENSITY * (LAST_DENSITY / FIRST_DENSITY) ** ((f - 1) / 6.0)
    cells = [(x, y) for y in range(lo, lo + side) for x in range(lo, lo + side)]
    count = round(density * len(cells))
    return rng.sample(cells, count), 255 - 32 * f


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "flash.png"
    rng = random.Random(SEED)
    strip = Image.new("L", (FRAME, FRAME * FRAMES), 0)
    px = strip.load()
    for f in range(FRAMES):
        pixels, value = frame_pixels(f, rng)
        top = FRAME * (FRAMES - 1 - f)
        for x, y in pixels:
            px[x, top + y] = value
        print(f"flash frame {f}: {len(pixels)} pixels of {value}")
    strip.convert("RGB").save(out, optimize=True)


if __name__ == "__main__":
    main()
