#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks screenshots of a screen holding every code 0-255, one per built-in
font, pixel for pixel against pictures drawn here from the font files by a
path of their own: the TrueType outlines of fonts-pc read with fontTools and
filled by sampling each pixel's centre (no FreeType), Unifont's .hex file
parsed here. The 9-dot VGA cell is checked against fonts-pc's 9-dot font
file, so the ninth column is checked too.

  fonts_pixel_exact.py HELPER WORKDIR [FONT_DIR [UNIFONT.hex]]
HELPER is every_code_screenshot. One wrong pixel fails the check."""
import os
import struct
import subprocess
import sys
import zlib

try:
    from fontTools.ttLib import TTFont
    from fontTools.pens.basePen import BasePen
except ImportError:
    sys.exit("fonts_pixel_exact: needs fontTools (Debian: python3-fonttools)")

PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


class Edges(BasePen):
    """The outline as straight edges (fonts-pc's outlines are pixel squares)."""

    def __init__(self, glyph_set):
        super().__init__(glyph_set)
        self.edges = []
        self.start = self.cur = None

    def _moveTo(self, p):
        self.start = self.cur = p

    def _lineTo(self, p):
        self.edges.append((self.cur, p))
        self.cur = p

    def _closePath(self):
        if self.cur != self.start:
            self.edges.append((self.cur, self.start))
        self.cur = self.start

    _endPath = _closePath

    def _curveToOne(self, *a):
        raise ValueError("a curve in a pixel font")

    def _qCurveToOne(self, *a):
        raise ValueError("a curve in a pixel font")


def outline_font(path, width, height):
    """code point -> rows of booleans, from the outlines (nonzero winding)."""
    font = TTFont(path)
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    ascent, descent = font["hhea"].ascent, -font["hhea"].descent
    unit = (ascent + descent) / height  # font units a pixel
    cache = {}

    def glyph(cp):
        if cp in cache:
            return cache[cp]
        name = cmap[cp]  # KeyError: the font lacks it, which fails the test
        if font["hmtx"][name][0] != width * unit:
            raise ValueError(f"{path}: U+{cp:04X} is not {width} pixels wide")
        pen = Edges(glyphs)
        glyphs[name].draw(pen)
        rows = []
        for r in range(height):
            y = ascent - (r + 0.5) * unit
            crossings = []
            for (x0, y0), (x1, y1) in pen.edges:
                if (y0 <= y < y1) or (y1 <= y < y0):
                    crossings.append((x0 + (y - y0) * (x1 - x0) / (y1 - y0), 1 if y1 > y0 else -1))
            row = []
            for c in range(width):
                x = (c + 0.5) * unit
                row.append(sum(d for xc, d in crossings if xc > x) != 0)
            rows.append(row)
        cache[cp] = rows
        return rows

    return glyph


def hex_font(path):
    """code point -> 8x16 rows; 16x16 glyphs narrowed by merging column pairs."""
    table = {}
    with open(path) as f:
        for line in f:
            cp, digits = line.strip().split(":")
            table[int(cp, 16)] = digits

    def glyph(cp):
        digits = table[cp]
        per_row = len(digits) // 16
        rows = []
        for r in range(16):
            bits = int(digits[r * per_row:(r + 1) * per_row], 16)
            if per_row == 4:
                rows.append([(bits >> (14 - 2 * c)) & 3 != 0 for c in range(8)])
            else:
                rows.append([(bits >> (7 - c)) & 1 != 0 for c in range(8)])
        return rows

    return glyph


def read_png(path):
    """(width, height, bytes RGB) of an 8-bit RGB PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour == 2 and interlace == 0, "not 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        out += line
        prev = line
    return width, height, bytes(out)


def check(helper, work, name, glyph, width, height):
    png = os.path.join(work, f"every-code-{name}.png")
    cells = os.path.join(work, f"every-code-{name}.txt")
    subprocess.run([helper, name, png, cells], check=True)
    got_w, got_h, got = read_png(png)
    if (got_w, got_h) != (80 * width, 25 * height):
        return [f"{name}: the screenshot is {got_w}x{got_h}, not {80 * width}x{25 * height}"]
    expected = bytearray(got_w * got_h * 3)
    lines = open(cells, encoding="utf-8").read().split("\n")[:2000]
    for i, line in enumerate(lines):
        cp, bg, fg = ord(line[0]), int(line[2], 16), int(line[3], 16)
        rows = glyph(cp)
        x0, y0 = (i % 80) * width, (i // 80) * height
        for r in range(height):
            for c in range(width):
                colour = PALETTE[fg] if rows[r][c] else PALETTE[bg]
                o = ((y0 + r) * got_w + x0 + c) * 3
                expected[o:o + 3] = bytes([colour >> 16, (colour >> 8) & 255, colour & 255])
    wrong = [k // 3 for k in range(0, len(got), 3) if got[k:k + 3] != expected[k:k + 3]]
    if not wrong:
        return []
    first = wrong[0]
    x, y = first % got_w, first // got_w
    cell = (y // height) * 80 + x // width
    return [f"{name}: {len(wrong)} wrong pixels, the first at {x},{y} in the cell of code {cell % 256}"]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    helper, work = sys.argv[1], sys.argv[2]
    fonts = sys.argv[3] if len(sys.argv) > 3 else "/usr/share/fonts/pc"
    unifont = sys.argv[4] if len(sys.argv) > 4 else "/usr/share/unifont/unifont.hex"
    os.makedirs(work, exist_ok=True)
    cases = [
        ("vga", outline_font(os.path.join(fonts, "Px_IBM_VGA9.ttf"), 9, 16), 9, 16),
        ("ega", outline_font(os.path.join(fonts, "Px_IBM_EGA8.ttf"), 8, 14), 8, 14),
        ("cga", outline_font(os.path.join(fonts, "Px_IBM_CGA.ttf"), 8, 8), 8, 8),
        ("unifont", hex_font(unifont), 8, 16),
    ]
    problems = []
    for name, glyph, width, height in cases:
        problems += check(helper, work, name, glyph, width, height)
    for p in problems:
        print(p, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
