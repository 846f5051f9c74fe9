#!/usr/bin/python3
"""Previews of the generated pictures, for looking at them before committing.

Writes into OUTDIR (default /tmp/quobex-preview):
  stone_2x2.png   the stone tiled 2x2 and enlarged, to look for seams
  font_sheet.png  the font sheet enlarged 3x
  text.png        sample lines at 11x22, 8x16 and 6x12 cells over the darkened stone,
                  bright (screen blend) and dim (add-half blend), underlined, enlarged 3x
  flash.png       the eight flash frames enlarged 8x, frame 0 at the bottom
  icon.png        the icon at 1x, 2x and 6x over a light and a dark background

The smaller fonts are made the way the game makes them: the whole sheet is
resampled with the same area average.

Usage: preview.py [RESOURCES_DIR] [OUTDIR]
"""
import os
import sys

import numpy as np
from PIL import Image

SAMPLES = [
    "Quobex 2  SCORE 012345  LEVEL 7",
    "Łukasz Zoë Žluťoučký kůň úpěl",
    "Příliš ďábelské ódy; Gęślą jaźń!",
    "ÁÉÍÓÚ őű Ăă Ţţ €…„“”‰™ [{@#$%&*}] ¤§°±",
]


def rescale(sheet, new_w, new_h):
    """The game's area average: each new pixel sums cw x ch evenly spread samples.

    The game keeps images bottom-up, so the sampling grid is anchored at the
    bottom row; the sheet is flipped to match.
    """
    s = sheet[::-1]
    cw = s.shape[1] // 16
    ch = s.shape[0] // 14
    W, H = 16 * new_w, 14 * new_h
    cols = (np.arange(W)[:, None] * cw + np.arange(cw)[None, :]) // new_w   # W x cw
    rows = (np.arange(H)[:, None] * ch + np.arange(ch)[None, :]) // new_h   # H x ch
    acc = np.zeros((H, W), np.int64)
    for l in range(ch):
        for k in range(cw):
            acc += s[rows[:, l]][:, cols[:, k]]
    return (acc // (cw * ch))[::-1].astype(np.int64)


def draw_text(frame, sheet, cw, chh, text, x, y, op):
    """Draws text with the top-left corner of its first cell at (x, y) (top-down frame)."""
    data = text.encode("cp1250", "replace")
    for i, q in enumerate(data):
        if q < 32:
            continue
        col = q % 16
        row = q // 16 - 2
        glyph = sheet[row * chh:(row + 1) * chh, col * cw:(col + 1) * cw]
        x0 = x + i * cw
        region = frame[y:y + chh, x0:x0 + cw]
        g = glyph[:region.shape[0], :region.shape[1], None]
        frame[y:y + chh, x0:x0 + cw] = op(g, region)


def screen(m, d):
    return m + d * (255 - m) // 255


def add_half(m, d):
    return np.where(m == 0, d, np.minimum(255, d + m // 2))


def enlarge(img, k):
    return img.resize((img.width * k, img.height * k), Image.NEAREST)


def main():
    res = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../resources")
    out = sys.argv[2] if len(sys.argv) > 2 else "/tmp/quobex-preview"
    os.makedirs(out, exist_ok=True)

    stone = Image.open(os.path.join(res, "stone.png"))
    tiled = Image.new("RGB", (480, 480))
    for i in range(2):
        for j in range(2):
            tiled.paste(stone, (240 * i, 240 * j))
    enlarge(tiled, 2).save(os.path.join(out, "stone_2x2.png"))

    font_img = Image.open(os.path.join(res, "font.png"))
    enlarge(font_img, 3).save(os.path.join(out, "font_sheet.png"))
    sheet = np.asarray(font_img)[..., 0].astype(np.int64)
    fonts = [(sheet, 11, 22), (rescale(sheet, 8, 16), 8, 16), (rescale(sheet, 6, 12), 6, 12)]

    # The screens show the stone at half brightness behind text.
    width, height = 400, 300
    bg = np.zeros((height, width, 3), np.int64)
    st = np.asarray(stone).astype(np.int64) >> 1
    for ty in range(0, height, 240):
        for tx in range(0, width, 240):
            part = st[:min(240, height - ty), :min(240, width - tx)]
            bg[ty:ty + part.shape[0], tx:tx + part.shape[1]] = part
    y = 4
    for glyphs, cw, chh in fonts:
        for n, line in enumerate(SAMPLES):
            op = screen if n % 2 == 0 else add_half
            draw_text(bg, glyphs, cw, chh, line, 4, y, op)
            if n == 0:
                draw_text(bg, glyphs, cw, chh, "_" * 5, 4, y, op)
            y += chh + 2
        y += 6
    enlarge(Image.fromarray(bg.clip(0, 255).astype(np.uint8), "RGB"), 3).save(os.path.join(out, "text.png"))
    for glyphs, cw, chh in fonts[1:]:
        Image.fromarray(glyphs.astype(np.uint8), "L").resize((16 * cw * 3, 14 * chh * 3), Image.NEAREST).save(
            os.path.join(out, f"font_sheet_{cw}x{chh}.png"))

    flash = Image.open(os.path.join(res, "flash.png"))
    framed = Image.new("RGB", (flash.width * 8 + 16, flash.height * 8 + 8 * 8), (40, 0, 60))
    for f in range(8):
        # Frame f occupies rows 288 - 36 (f + 1) .. 288 - 36 f - 1 of the picture.
        tile = flash.crop((0, 288 - 36 * (f + 1), 36, 288 - 36 * f))
        framed.paste(enlarge(tile, 8), (8, 8 + (7 - f) * (36 * 8 + 8)))
    framed.save(os.path.join(out, "flash.png"))

    icon = Image.open(os.path.join(res, "icon.png")).convert("RGBA")
    panel = Image.new("RGBA", (48 * 9 + 40, 48 * 6 + 20), (230, 230, 230, 255))
    dark = Image.new("RGBA", (panel.width // 2, panel.height), (30, 30, 40, 255))
    panel.paste(dark, (panel.width // 2, 0))
    for i, (k, x) in enumerate([(1, 4), (2, 60)]):
        panel.alpha_composite(enlarge(icon, k), (x, 4))
        panel.alpha_composite(enlarge(icon, k), (panel.width // 2 + x, 4))
    panel.alpha_composite(icon.resize((16, 16), Image.LANCZOS), (4, 120))
    panel.alpha_composite(icon.resize((16, 16), Image.LANCZOS), (panel.width // 2 + 4, 120))
    panel.alpha_composite(enlarge(icon, 4), (40, 110))
    panel.save(os.path.join(out, "icon.png"))
    print("previews in", out)


if __name__ == "__main__":
    main()
