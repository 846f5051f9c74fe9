#!/usr/bin/python3
"""Font sheet: 176x308 grey RGB, 16x14 cells of 11x22, codes 0x20..0xFF of code page 1250.

The top row of cells holds 0x20..0x2F and the bottom row 0xF0..0xFF. Glyphs are
white, anti-aliased by FreeType, on black, all on one baseline with room below
it for descenders and the underscore (the game underlines text by drawing
underscores over it). Codes that have no character in the code page show a
hollow box; 0x20 and 0xA0 are blank.

The game also shrinks the sheet to 8x16 and 6x12 cells by area averaging, where
thin strokes would fade to grey; the stems are therefore widened by half a
pixel, which keeps the letters firm at every size.

Usage: make_font.py OUTPUT.png [FONT.ttf]
"""
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
CELL_W, CELL_H = 11, 22
COLUMNS, ROWS = 16, 14
SIZE = 15           # pixels per em: advance 9, capitals 11 high, accents and descenders fit
BASELINE = 16       # cell row just below the baseline (rows 0..15 above, 16..21 below)
LEFT = 1            # the 9-pixel advance box centred in the 11-pixel cell
OVERSAMPLE = 4      # rendered this much larger, then box-filtered down
EMBOLDEN = 2         # extra stem width in oversampled pixels (half a final pixel)

# Codes of the code page without a character: shown as a hollow box.
NO_CHARACTER = {0x7F, 0x81, 0x83, 0x88, 0x90, 0x98}
BLANK = {0x20, 0xA0}


def character(code):
    if code in NO_CHARACTER or code in BLANK:
        return None
    if code == 0xAD:
        # The soft hyphen has no ink in the font; text here is drawn byte by byte, so
        # it shows as the hyphen it stands for.
        return "-"
    return bytes([code]).decode("cp1250")


def render_glyph(font_big, text):
    """One glyph as an 11x22 image of 0..255, clipped to its cell."""
    s = OVERSAMPLE
    w, h = CELL_W * s, CELL_H * s
    margin = 4 * s
    big = Image.new("L", (w + 2 * margin, h), 0)
    ImageDraw.Draw(big).text((margin + LEFT * s, BASELINE * s), text, font=font_big, fill=255,
                             anchor="ls")
    # Slightly bold: the ink is smeared sideways by a fraction of a pixel. Only the
    # stems get wider, so the baseline and the tops of the letters stay sharp.
    bold = big
    for shift in range(1, EMBOLDEN + 1):
        bold = ImageChops.lighter(bold, ImageChops.offset(big, shift, 0))
    # Anything drawn beyond the cell (the hook of d-caron, say) is cut away.
    bold = bold.crop((margin, 0, margin + w, h))
    small = bold.resize((CELL_W, CELL_H), Image.BOX)
    # A gentle curve sharpens the edges that the box filter softened.
    return small.point(lambda v: min(255, round(255 * (v / 255) ** 0.8)))


def hollow_box():
    cell = Image.new("L", (CELL_W, CELL_H), 0)
    draw = ImageDraw.Draw(cell)
    # As wide as a capital and as tall as a capital, standing on the baseline.
    draw.rectangle((2, BASELINE - 11, 8, BASELINE - 1), outline=255)
    return cell


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "font.png"
    path = sys.argv[2] if len(sys.argv) > 2 else FONT
    font_big = ImageFont.truetype(path, SIZE * OVERSAMPLE)
    sheet = Image.new("L", (CELL_W * COLUMNS, CELL_H * ROWS), 0)
    for code in range(0x20, 0x100):
        col = code % 16
        row = code // 16 - 2
        if code in NO_CHARACTER:
            glyph = hollow_box()
        else:
            text = character(code)
            if text is None:
                continue
            glyph = render_glyph(font_big, text)
        sheet.paste(glyph, (col * CELL_W, row * CELL_H))
    sheet.convert("RGB").save(out, optimize=True)


if __name__ == "__main__":
    main()
