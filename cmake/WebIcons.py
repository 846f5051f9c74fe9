#!/usr/bin/env python3
"""Writes the browser page's icons from the game's 48-pixel icon, enlarged pixel for pixel.

    WebIcons.py ICON.png OUTDIR

The page (cmake/WebPage.cmake) needs icons of its own sizes: 192 and 512 pixels for the web
app manifest, a maskable 512 one that a phone may cut to a circle or a rounded square, and
the 180-pixel apple-touch-icon. Each is the window icon built into the game, every pixel
made a square of whole pixels (nearest neighbour), so the blocks stay sharp and the files
stay small: they count towards the page's download, and the 48-pixel art enlarged
compresses to a few kilobytes where the larger desktop icons would take ten times that.
Where the size is not a whole multiple of 48, the picture is centred on a margin:
transparent for the plain icons, the page's background colour for the two a system shows
without transparency (the maskable one keeps the picture inside the middle 80 % circle that
every mask leaves whole; the apple one is a square the system rounds itself).
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import SmallPng  # noqa: E402  (beside this file)

# The page's background (platform/web/index.html): what an opaque icon's margin shows.
BACKGROUND = (0x1B, 0x1B, 0x1B)

# name: (size, factor, opaque)
ICONS = {
    "icon-192.png": (192, 4, False),
    "icon-512.png": (512, 10, False),
    # 288 pixels wide: its corners reach 204 pixels from the middle, inside the 205-pixel
    # radius of the safe circle.
    "icon-maskable-512.png": (512, 6, True),
    "apple-touch-icon.png": (180, 3, True),
}


def read_rgba(path):
    with open(path, "rb") as f:
        decoded = SmallPng.decode(f.read())
    if decoded is None:
        sys.exit(f"WebIcons.py: {path} is not an 8-bit non-interlaced PNG")
    rows, _, step = decoded
    if step != 4:
        sys.exit(f"WebIcons.py: {path} is not RGBA")
    return len(rows[0]) // 4, rows


def enlarged(width, rows, size, factor, opaque):
    picture = width * factor
    margin = (size - picture) // 2
    empty = bytes(BACKGROUND) + b"\xff" if opaque else bytes(4)
    out = []
    for y in range(size):
        sy = (y - margin) // factor
        line = bytearray()
        for x in range(size):
            sx = (x - margin) // factor
            if not (0 <= y - margin < picture and 0 <= x - margin < picture):
                line += empty
                continue
            pixel = rows[sy][4 * sx:4 * sx + 4]
            if opaque:
                # Over the background, as the system would show it.
                a = pixel[3]
                pixel = bytes((pixel[c] * a + BACKGROUND[c] * (255 - a) + 127) // 255
                              for c in range(3)) + b"\xff"
            line += pixel
        out.append(bytes(line))
    return out


def png(size, rows):
    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    data = (SmallPng.PNG_SIGNATURE + SmallPng.chunk(b"IHDR", header) +
            SmallPng.chunk(b"IDAT", zlib.compress(raw, 9)) + SmallPng.chunk(b"IEND", b""))
    return SmallPng.smaller(data) or data


def main():
    source, outdir = sys.argv[1], sys.argv[2]
    width, rows = read_rgba(source)
    if width != 48 or len(rows) != 48:
        sys.exit(f"WebIcons.py: {source} is not the 48-pixel icon")
    os.makedirs(outdir, exist_ok=True)
    for name, (size, factor, opaque) in ICONS.items():
        target = os.path.join(outdir, name)
        with open(target + ".tmp", "wb") as f:
            f.write(png(size, enlarged(width, rows, size, factor, opaque)))
        os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main()
