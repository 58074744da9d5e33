"""tavro's pixel font, "Tavro Pebble", written to graphics/Pixeltype.ttf.

Each glyph is drawn below on a grid of 9 rows: rows 0-6 stand on the
baseline (capitals are 7 pixels tall, lowercase x-height 5), rows 7-8 are
the descender. '#' is an inked pixel. Rows are separated by spaces and
missing rows at the bottom are blank. Glyphs are proportional: the advance
is the grid width plus one pixel of spacing.

The outlines are plain squares: every inked pixel becomes part of a
rectangle (horizontal runs merged downwards), so FreeType has nothing to
smooth and SDL_ttf's Solid renderer gives crisp blocks.

Size: 900 units per em and 70 units per pixel, so at the game's point size
90 (90 ppem) one font pixel is exactly 7 screen pixels. Ascent 7 pixels,
descent 2 pixels: the line is 9 x 7 = 63 pixels tall.

draw_text() letters the same glyphs straight into a picture, as pixels (the
forest's sign). LABELS is a second, smaller alphabet in the same notation,
3 x 5 capitals for captions (the cats' contact sheet); it is not in the TTF.
"""

from pathlib import Path

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

from pix import rect

FAMILY = "Tavro Pebble"
STYLE = "Regular"
VERSION = "1.000"

UPM = 900
PIXEL = 70          # font units per pixel
ASCENT_PX = 7
DESCENT_PX = 2
ROWS = ASCENT_PX + DESCENT_PX

# 2026-01-01 00:00:00 UTC in seconds since 1904-01-01 (the head table epoch).
FIXED_TIME = 3849984000

GLYPHS = {
    " ": "... ... ...",
    "!": "# # # # # . #",
    '"': "#.# #.# #.#",
    "#": ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.",
    "$": "..#.. .#### #.#.. .###. ..#.# ####. ..#..",
    "%": "##..# ##..# ...#. ..#.. .#... #..## #..##",
    "&": ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#",
    "'": "# # #",
    "(": "..# .#. #.. #.. #.. .#. ..#",
    ")": "#.. .#. ..# ..# ..# .#. #..",
    "*": "..... ..#.. #.#.# .###. #.#.# ..#.. .....",
    "+": "..... ..#.. ..#.. ##### ..#.. ..#.. .....",
    ",": ".. .. .. .. .. .# .# #.",
    "-": ".... .... .... #### .... .... ....",
    ".": ". . . . . . #",
    "/": "....# ....# ...#. ..#.. .#... #.... #....",
    "0": ".###. #...# #..## #.#.# ##..# #...# .###.",
    "1": "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",
    "2": ".###. #...# ....# ...#. ..#.. .#... #####",
    "3": ".###. #...# ....# ..##. ....# #...# .###.",
    "4": "...#. ..##. .#.#. #..#. ##### ...#. ...#.",
    "5": "##### #.... ####. ....# ....# #...# .###.",
    "6": "..##. .#... #.... ####. #...# #...# .###.",
    "7": "##### ....# ...#. ..#.. .#... .#... .#...",
    "8": ".###. #...# #...# .###. #...# #...# .###.",
    "9": ".###. #...# #...# .#### ....# ...#. .##..",
    ":": ". . # . . . #",
    ";": ".. .. .# .. .. .. .# .# #.",
    "<": "...# ..#. .#.. #... .#.. ..#. ...#",
    "=": ".... .... #### .... #### .... ....",
    ">": "#... .#.. ..#. ...# ..#. .#.. #...",
    "?": ".###. #...# ....# ...#. ..#.. ..... ..#..",
    "@": ".###. #...# #.### #.#.# #.### #.... .####",
    "A": ".###. #...# #...# ##### #...# #...# #...#",
    "B": "####. #...# #...# ####. #...# #...# ####.",
    "C": ".###. #...# #.... #.... #.... #...# .###.",
    "D": "####. #...# #...# #...# #...# #...# ####.",
    "E": "##### #.... #.... ####. #.... #.... #####",
    "F": "##### #.... #.... ####. #.... #.... #....",
    "G": ".###. #...# #.... #.### #...# #...# .####",
    "H": "#...# #...# #...# ##### #...# #...# #...#",
    "I": "### .#. .#. .#. .#. .#. ###",
    "J": "..### ...#. ...#. ...#. #..#. #..#. .##..",
    "K": "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    "L": "#.... #.... #.... #.... #.... #.... #####",
    "M": "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    "N": "#...# #...# ##..# #.#.# #..## #...# #...#",
    "O": ".###. #...# #...# #...# #...# #...# .###.",
    "P": "####. #...# #...# ####. #.... #.... #....",
    "Q": ".###. #...# #...# #...# #.#.# #..#. .##.#",
    "R": "####. #...# #...# ####. #.#.. #..#. #...#",
    "S": ".###. #...# #.... .###. ....# #...# .###.",
    "T": "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    "U": "#...# #...# #...# #...# #...# #...# .###.",
    "V": "#...# #...# #...# #...# #...# .#.#. ..#..",
    "W": "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",
    "X": "#...# #...# .#.#. ..#.. .#.#. #...# #...#",
    "Y": "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",
    "Z": "##### ....# ...#. ..#.. .#... #.... #####",
    "[": "## #. #. #. #. #. ##",
    "\\": "#.... #.... .#... ..#.. ...#. ....# ....#",
    "]": "## .# .# .# .# .# ##",
    "^": "..#.. .#.#. #...#",
    "_": "..... ..... ..... ..... ..... ..... ..... #####",
    "`": "#. .#",
    "a": "..... ..... .###. ....# .#### #...# .####",
    "b": "#.... #.... ####. #...# #...# #...# ####.",
    "c": "..... ..... .#### #.... #.... #.... .####",
    "d": "....# ....# .#### #...# #...# #...# .####",
    "e": "..... ..... .###. #...# ##### #.... .###.",
    "f": "..## .#.. #### .#.. .#.. .#.. .#..",
    "g": "..... ..... .#### #...# #...# #...# .#### ....# .###.",
    "h": "#.... #.... ####. #...# #...# #...# #...#",
    "i": ".#. ... ##. .#. .#. .#. ###",
    "j": "...# .... ..## ...# ...# ...# ...# #..# .##.",
    "k": "#... #... #..# #.#. ##.. #.#. #..#",
    "l": "##. .#. .#. .#. .#. .#. ###",
    "m": "..... ..... ##.#. #.#.# #.#.# #.#.# #...#",
    "n": "..... ..... ####. #...# #...# #...# #...#",
    "o": "..... ..... .###. #...# #...# #...# .###.",
    "p": "..... ..... ####. #...# #...# #...# ####. #.... #....",
    "q": "..... ..... .#### #...# #...# #...# .#### ....# ....#",
    "r": "..... ..... #.##. ##..# #.... #.... #....",
    "s": "..... ..... .#### #.... .###. ....# ####.",
    "t": ".#.. .#.. #### .#.. .#.. .#.. ..##",
    "u": "..... ..... #...# #...# #...# #..## .##.#",
    "v": "..... ..... #...# #...# #...# .#.#. ..#..",
    "w": "..... ..... #...# #...# #.#.# #.#.# .#.#.",
    "x": "..... ..... #...# .#.#. ..#.. .#.#. #...#",
    "y": "..... ..... #...# #...# #...# #...# .#### ....# .###.",
    "z": "..... ..... ##### ...#. ..#.. .#... #####",
    "{": "..## .#.. .#.. #... .#.. .#.. ..##",
    "|": "# # # # # # # # #",
    "}": "##.. ..#. ..#. ...# ..#. ..#. ##..",
    "~": "..... ..... .#..# #.##. .....",
}

# Fallback box for anything outside the set.
NOTDEF = "#### #..# #..# #..# #..# #..# ####"

# The small caption alphabet: 3 x 5 capitals, for labels drawn into pictures.
LABELS = {
    " ": "... ... ... ... ...",
    "-": "... ... ### ... ...",
    "A": ".#. #.# ### #.# #.#",
    "B": "##. #.# ##. #.# ##.",
    "C": ".## #.. #.. #.. .##",
    "D": "##. #.# #.# #.# ##.",
    "E": "### #.. ##. #.. ###",
    "F": "### #.. ##. #.. #..",
    "G": ".## #.. #.# #.# .##",
    "H": "#.# #.# ### #.# #.#",
    "I": "### .#. .#. .#. ###",
    "K": "#.# #.# ##. #.# #.#",
    "L": "#.. #.. #.. #.. ###",
    "M": "#.# ### ### #.# #.#",
    "N": "##. #.# #.# #.# #.#",
    "O": ".#. #.# #.# #.# .#.",
    "P": "##. #.# ##. #.. #..",
    "R": "##. #.# ##. #.# #.#",
    "S": ".## #.. .#. ..# ##.",
    "T": "### .#. .#. .#. .#.",
    "U": "#.# #.# #.# #.# ###",
    "V": "#.# #.# #.# #.# .#.",
    "W": "#.# #.# ### ### #.#",
    "Y": "#.# #.# .#. .#. .#.",
}


def glyph_rows(drawing):
    rows = drawing.split()
    width = max(len(r) for r in rows)
    rows = [r.ljust(width, ".") for r in rows]
    assert len(rows) <= ROWS, drawing
    return rows + ["." * width] * (ROWS - len(rows))


def text_width(text, scale, glyphs=GLYPHS):
    """Width in pixels of text drawn by draw_text."""
    w = 0
    for ch in text:
        rows = glyph_rows(glyphs[ch])
        w += (len(rows[0]) + 1) * scale
    return w - scale


def draw_text(img, text, x, y, scale, col, shadow=None, glyphs=GLYPHS):
    """Letters drawn into a picture, each font pixel a scale x scale square;
    y is the top of the capitals. shadow: a colour drawn first, one pixel
    down and right."""
    for pass_col, off in ((shadow, 1), (col, 0)):
        if pass_col is None:
            continue
        cx = x
        for ch in text:
            rows = glyph_rows(glyphs[ch])
            for j, row in enumerate(rows):
                for i, c in enumerate(row):
                    if c == "#":
                        rect(img, cx + i * scale + off, y + j * scale + off,
                             cx + i * scale + off + scale - 1,
                             y + j * scale + off + scale - 1, pass_col)
            cx += (len(rows[0]) + 1) * scale


def rectangles(rows):
    """Cover the inked pixels with rectangles: runs along a row, extended
    down while the same run repeats in the next row. Yields (x, y, w, h) in
    grid units with y counted from the top row."""
    used = [[False] * len(r) for r in rows]
    for y, row in enumerate(rows):
        x = 0
        while x < len(row):
            if row[x] != "#" or used[y][x]:
                x += 1
                continue
            x1 = x
            while x1 < len(row) and row[x1] == "#" and not used[y][x1]:
                x1 += 1
            y1 = y + 1
            while y1 < len(rows) and all(
                    rows[y1][i] == "#" and not used[y1][i] for i in range(x, x1)):
                y1 += 1
            for yy in range(y, y1):
                for xx in range(x, x1):
                    used[yy][xx] = True
            yield x, y, x1 - x, y1 - y
            x = x1


def draw_glyph(rows):
    pen = TTGlyphPen(None)
    for gx, gy, gw, gh in rectangles(rows):
        left = gx * PIXEL
        right = (gx + gw) * PIXEL
        # grid row 0 is the top of the ascent; row ASCENT_PX starts below the baseline
        top = (ASCENT_PX - gy) * PIXEL
        bottom = (ASCENT_PX - gy - gh) * PIXEL
        # clockwise, as TrueType wants for filled contours
        pen.moveTo((left, bottom))
        pen.lineTo((left, top))
        pen.lineTo((right, top))
        pen.lineTo((right, bottom))
        pen.closePath()
    return pen.glyph()


def glyph_name(ch):
    return "space" if ch == " " else "uni%04X" % ord(ch)


def build(path):
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    assert all(chr(c) in GLYPHS for c in range(32, 127)), "printable ASCII must be complete"

    order = [".notdef"] + [glyph_name(ch) for ch in GLYPHS]
    cmap = {ord(ch): glyph_name(ch) for ch in GLYPHS}
    glyphs, metrics = {}, {}
    for name, drawing in [(".notdef", NOTDEF)] + [(glyph_name(c), s) for c, s in GLYPHS.items()]:
        rows = glyph_rows(drawing)
        glyph = draw_glyph(rows)
        advance = (len(rows[0]) + 1) * PIXEL
        glyphs[name] = glyph
        # lsb is recalculated from the outline by fontTools; 0 for empty glyphs
        metrics[name] = (advance, 0)

    ascent = ASCENT_PX * PIXEL
    descent = DESCENT_PX * PIXEL

    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    for name in order:
        g = glyf[name]
        adv, _ = metrics[name]
        lsb = g.xMin if g.numberOfContours else 0
        metrics[name] = (adv, lsb)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ascent, descent=-descent, lineGap=0)
    fb.setupNameTable({
        "familyName": FAMILY,
        "styleName": STYLE,
        "uniqueFontIdentifier": "%s %s %s" % (FAMILY, STYLE, VERSION),
        "fullName": "%s %s" % (FAMILY, STYLE),
        "psName": FAMILY.replace(" ", "") + "-" + STYLE,
        "version": "Version " + VERSION,
        "copyright": "Copyright 2026, the tavro developers",
        "designer": "the tavro developers",
        "description": "Blocky 5x7 pixel font drawn for the tavro game.",
    })
    fb.setupOS2(
        sTypoAscender=ascent, sTypoDescender=-descent, sTypoLineGap=0,
        usWinAscent=ascent, usWinDescent=descent,
        sxHeight=5 * PIXEL, sCapHeight=7 * PIXEL,
        version=4, achVendID="TAVR", fsType=0, usWeightClass=400,
        fsSelection=0x40 | 0x80,   # REGULAR, USE_TYPO_METRICS
    )
    fb.setupPost(isFixedPitch=0, underlinePosition=-PIXEL, underlineThickness=PIXEL)
    fb.setupHead(unitsPerEm=UPM, created=FIXED_TIME, modified=FIXED_TIME, fontRevision=1.0)
    fb.font["head"].created = FIXED_TIME
    fb.font["head"].modified = FIXED_TIME
    fb.font.recalcTimestamp = False
    fb.font.save(str(path))
    return path


if __name__ == "__main__":
    import sys
    build(sys.argv[1] if len(sys.argv) > 1 else "Pixeltype.ttf")
