#!/usr/bin/python3
"""Window icon: 48x48 RGBA, a rounded stone tile with a few bevelled blocks.

The blocks are drawn the way the game draws them, with a light two-pixel rim at
the top and left, a dark one at the bottom and right, and the face colour
between, in the game's own shades of its colour ring, so the icon looks like the
playing field: an orange piece drops onto a green and blue stack over a patch
of the stone texture.

Usage: make_icon.py STONE.png OUTPUT.png
"""
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SIZE = 48

CELL = 10
MARGIN = 4

# Shade index of each pixel of a block: 0 dark, 1 face, 2 light. The game's blocks
# are 12 pixels with two-pixel rims; the icon's are 10, with the same rims.
BEVEL = (["2222222221", "2222222210"] + ["2211111100"] * 6
         + ["2100000000", "1000000000"])

# The 4x4 grid of cells: a warm piece dropping onto a cool stack, letters are hues.
LAYOUT = [
    ".ooo",
    "..o.",
    "b..g",
    "bbgg",
]
HUES = {"o": 140, "g": 330, "b": 900}


def hue_colour(h):
    """The game's six-segment colour ring, h in 0..1535."""
    if h < 256:
        return (255, h, 0)
    if h < 512:
        return (511 - h, 255, 0)
    if h < 768:
        return (0, 255, h - 512)
    if h < 1024:
        return (0, 1023 - h, 255)
    if h < 1280:
        return (h - 1024, 0, 255)
    return (255, 0, 1535 - h)


def shades(h):
    """Dark, face and light colours of a hue, as the game derives them."""
    r, g, b = hue_colour(h)
    dark = tuple(v // 2 for v in (r, g, b))
    light = tuple(v // 2 + 128 for v in (r, g, b))
    return dark, (r, g, b), light


def main():
    stone_path = sys.argv[1] if len(sys.argv) > 1 else "stone.png"
    out = sys.argv[2] if len(sys.argv) > 2 else "icon.png"
    stone = Image.open(stone_path).convert("RGB")
    # A patch of cobbles, darkened like the game's backdrop.
    patch = stone.crop((60, 60, 60 + SIZE, 60 + SIZE)).point(lambda v: v * 3 // 4)
    # A darker frame keeps the tile's outline visible on a light desktop.
    frame = Image.new("L", (SIZE * 4, SIZE * 4), 0)
    ImageDraw.Draw(frame).rounded_rectangle((6, 6, SIZE * 4 - 7, SIZE * 4 - 7), radius=24, fill=255)
    frame = frame.resize((SIZE, SIZE), Image.LANCZOS)
    patch = Image.composite(patch, patch.point(lambda v: v // 2), frame)
    icon = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    # Rounded corners, drawn at 4x and reduced for a smooth edge.
    mask = Image.new("L", (SIZE * 4, SIZE * 4), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, SIZE * 4 - 1, SIZE * 4 - 1), radius=28, fill=255)
    mask = mask.resize((SIZE, SIZE), Image.LANCZOS)
    icon.paste(patch, (0, 0), mask)

    # A soft shadow below and right of each block lifts the pieces off the stone.
    shadow = Image.new("L", (SIZE, SIZE), 0)
    sd = ImageDraw.Draw(shadow)
    for row, line in enumerate(LAYOUT):
        for col, which in enumerate(line):
            if which in HUES:
                x0 = MARGIN + col * CELL + 1
                y0 = MARGIN + row * CELL + 2
                sd.rectangle((x0, y0, x0 + CELL - 1, y0 + CELL - 1), fill=150)
    shadow = shadow.filter(ImageFilter.GaussianBlur(1.2))
    shadow = ImageChops.multiply(shadow, mask)
    dark = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 255))
    icon = Image.composite(Image.blend(icon, dark, 0.6), icon, shadow)

    px = icon.load()
    for row, line in enumerate(LAYOUT):
        for col, which in enumerate(line):
            if which not in HUES:
                continue
            sh = shades(HUES[which])
            for y in range(CELL):
                for x in range(CELL):
                    c = sh[int(BEVEL[y][x])]
                    px[MARGIN + col * CELL + x, MARGIN + row * CELL + y] = c + (255,)
    icon.save(out, optimize=True)


if __name__ == "__main__":
    main()
