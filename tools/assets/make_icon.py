#!/usr/bin/python3
"""Icon: a rounded stone tile with a few bevelled blocks, drawn at any size.

At 48x48 it is the window icon built into the game; the desktop's larger icons
(128 and 256 pixels) are drawn by the same steps at their own size, with the
blocks, rims, corners and shadows measured in proportion, so they stay sharp.

The blocks are drawn the way the game draws them, with a light two-pixel rim at
the top and left, a dark one at the bottom and right, and the face colour
between, in the game's own shades of its colour ring, so the icon looks like the
playing field: an orange piece drops onto a green and blue stack over a patch
of the stone texture.

Usage: make_icon.py STONE.png OUTPUT.png [SIZE]   (SIZE defaults to 48)
"""
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

# Every length below is given for the 48-pixel icon and scaled to the size drawn.
BASE = 48
SIZE = BASE
CELL = 10
MARGIN = 4
RIM = 2


def bevel(cell, rim):
    """Shade index of each pixel of a block: 0 dark, 1 face, 2 light.

    The game's blocks are 12 pixels with two-pixel rims; the 48-pixel icon's are 10,
    with the same rims. The light rim runs along the top and left, the dark one along
    the bottom and right, and they meet on the diagonal, which keeps the face colour.
    """
    rows = []
    for y in range(cell):
        row = ""
        for x in range(cell):
            if (x < rim or y < rim) and x + y < cell - 1:
                row += "2"
            elif (x >= cell - rim or y >= cell - rim) and x + y > cell - 1:
                row += "0"
            else:
                row += "1"
        rows.append(row)
    return rows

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


def scaled(length):
    """A length of the 48-pixel icon at the size being drawn."""
    return round(length * SIZE / BASE)


def stone_patch(stone):
    """The cobbles behind the blocks, at the texture's own resolution up to 128 pixels
    (more stones show on a larger icon) and enlarged beyond, so they keep their weight."""
    side = min(SIZE, 128)
    tiled = Image.new("RGB", (side + 60, side + 60))
    for ty in range(0, side + 60, stone.height):
        for tx in range(0, side + 60, stone.width):
            tiled.paste(stone, (tx, ty))
    patch = tiled.crop((60, 60, 60 + side, 60 + side))
    if side != SIZE:
        patch = patch.resize((SIZE, SIZE), Image.LANCZOS)
    return patch


def main():
    global SIZE, CELL, MARGIN, RIM
    stone_path = sys.argv[1] if len(sys.argv) > 1 else "stone.png"
    out = sys.argv[2] if len(sys.argv) > 2 else "icon.png"
    SIZE = int(sys.argv[3]) if len(sys.argv) > 3 else BASE
    CELL = scaled(10)
    MARGIN = (SIZE - 4 * CELL) // 2
    RIM = scaled(2)
    BEVEL = bevel(CELL, RIM)
    stone = Image.open(stone_path).convert("RGB")
    # A patch of cobbles, darkened like the game's backdrop.
    patch = stone_patch(stone).point(lambda v: v * 3 // 4)
    # A darker frame keeps the tile's outline visible on a light desktop.
    frame = Image.new("L", (SIZE * 4, SIZE * 4), 0)
    inset = scaled(6)
    ImageDraw.Draw(frame).rounded_rectangle((inset, inset, SIZE * 4 - 1 - inset, SIZE * 4 - 1 - inset),
                                            radius=scaled(24), fill=255)
    frame = frame.resize((SIZE, SIZE), Image.LANCZOS)
    patch = Image.composite(patch, patch.point(lambda v: v // 2), frame)
    icon = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    # Rounded corners, drawn at 4x and reduced for a smooth edge.
    mask = Image.new("L", (SIZE * 4, SIZE * 4), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, SIZE * 4 - 1, SIZE * 4 - 1), radius=scaled(28), fill=255)
    mask = mask.resize((SIZE, SIZE), Image.LANCZOS)
    icon.paste(patch, (0, 0), mask)

    # A soft shadow below and right of each block lifts the pieces off the stone.
    shadow = Image.new("L", (SIZE, SIZE), 0)
    sd = ImageDraw.Draw(shadow)
    for row, line in enumerate(LAYOUT):
        for col, which in enumerate(line):
            if which in HUES:
                x0 = MARGIN + col * CELL + scaled(1)
                y0 = MARGIN + row * CELL + scaled(2)
                sd.rectangle((x0, y0, x0 + CELL - 1, y0 + CELL - 1), fill=150)
    shadow = shadow.filter(ImageFilter.GaussianBlur(1.2 * SIZE / BASE))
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
