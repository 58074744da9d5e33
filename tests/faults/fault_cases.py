"""The cases of the fault suite: the tables that faults.py runs.

What a case is, and no more: the order of the start-up files, the ways to
damage a file (DAMAGES), the hostile files and the line each must be refused
with (HOSTILE), the files that must keep working (KEPT), the sheets smaller
than their grid, and the files each legal alone that add up past the one
budget of all pictures (budget_startup). How a case runs, and what it checks
besides the line (exit status, time, memory, nothing written), is faults.py's.

A new way to damage a file is one entry in DAMAGES: the sheet groups take it
at once, and it gets a startup-KIND group of its own. A new hostile file is
one entry in a list of HOSTILE, a new kind of them one more list: the kind
gets its hostile-KIND group, and hostile-KIND-sheets when an entry replaces
a cat's sheet. A new file that must keep working is one entry of a KEPT
function, a new set of them one more function.
"""

import math
import os
import random
import re
import struct
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "reference"))
import facts  # noqa: E402
import hostile  # noqa: E402
from hostile import png_chunk  # noqa: E402
from xgame import Cut  # noqa: E402

# The game's facts, from its headers (tools/reference/facts.py): its files,
# its cuts and its bounds, which the cases and their expected lines are
# worked out from.
FACTS = facts.load()
MIB = 1024 * 1024

# The order in which the game reads its assets before the first screen.
STARTUP_ORDER = FACTS["startup_order"]
# The cats' pictures among them, in the order they are read in.
CAT_PICTURES = [FACTS["cats"][k]["picture"] for k in FACTS["cat_pictures_read_order"]]
BUTTONS = FACTS["back_button"]["sheet"]
COIN = FACTS["coin"]["sheet"]


# ---- damage -------------------------------------------------------------------

def scrambled_png(data, noise):
    """The same PNG with random pixel data: every chunk whole and its
    checksum right, so only the decoder can tell."""
    out = data[:8]
    at = 8
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b"IDAT":
            body = noise.randbytes(length)
        out += png_chunk(tag, body)
        at += 12 + length
    return out


def noise_for(path):
    """Random bytes that are the same on every run for the same file."""
    return random.Random("tavro " + os.path.basename(path))


def rewrite(path, change):
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(change(data))


def make_empty(path):
    open(path, "wb").close()


def make_directory(path):
    os.remove(path)
    os.mkdir(path)


def make_fifo(path):
    """A FIFO that nothing ever writes to: opened to be read, it would wait
    for a writer forever."""
    os.remove(path)
    os.mkfifo(path)


class Damage:
    """One way to damage an asset: apply(path) changes the file in place;
    fits(name) says which assets it makes sense for; when `says` is given, a
    regular expression, the one error line must match it as well."""

    def __init__(self, apply, fits=lambda name: True, says=None):
        self.apply, self.fits, self.says = apply, fits, says


DAMAGES = {
    "missing": Damage(os.remove),
    "empty": Damage(make_empty),
    "truncated": Damage(lambda p: rewrite(p, lambda data: data[: len(data) // 2])),
    "random": Damage(lambda p: rewrite(p, lambda data: noise_for(p).randbytes(len(data)))),
    "directory": Damage(make_directory),
    "fifo": Damage(make_fifo, says="not a regular file"),
    # Scrambled pixel data needs a PNG's chunks around it.
    "pixeldata": Damage(lambda p: rewrite(p, lambda data: scrambled_png(data, noise_for(p))),
                        fits=lambda name: name.endswith(".png")),
}


def small_sheets(cut):
    """Sheet sizes against the cats' grid (4 x 21 cells): no pixel per cell,
    one pixel per cell, one pixel in all, and cells of 32 pixels that leave 3
    columns and 5 rows over."""
    columns, rows = cut.columns, cut.rows
    return [(columns - 1, rows - 1), (columns, rows), (1, 1), (columns * 32 + 3, rows * 32 + 5)]


# ---- hostile files --------------------------------------------------------------
# Files made to cost the game time or memory, each put in place of a start-up
# asset (headless) or of a cat's sheet (clicked), and refused as one line
# that names the file and gives the reason in full (faults.py holds the line
# to the game's promise of time and memory too).

MEADOW = FACTS["meadow"]
FOREST = FACTS["forest"]
FONT = FACTS["font"]["file"]
BOMB_SIDE = 30000

# The game's bounds, and how its error lines give them.
BOUNDS = FACTS["bounds"]
PICTURE_LIMITS = (f"at most {BOUNDS['max_picture_side']} a side and "
                  f"{BOUNDS['max_picture_pixels']} in all")
FILE_LIMIT = f"at most {BOUNDS['max_asset_bytes'] // MIB} MiB"
FRAMES_LIMIT_MIB = BOUNDS["max_frames_bytes"] // MIB
SCANS_LIMIT = BOUNDS["max_jpeg_scans"]
LARGEST_SIDE = math.isqrt(BOUNDS["max_picture_pixels"])  # of a square picture at the bound of pixels
SCAN_BLOCKS_LIMIT = BOUNDS["max_jpeg_scan_blocks"]
ARITHMETIC_LIMIT = f"{BOUNDS['max_arithmetic_jpeg_bytes'] // MIB} MiB"
BUDGET_MIB = BOUNDS["picture_budget_bytes"] // MIB  # of all pictures together
SCREEN_W, SCREEN_H = FACTS["screen"]  # what the score font must fit in

# How the cats' sheets and the coin's are cut, and into how many frames.
CAT_CUT = Cut(*FACTS["cat_frames"]["grid"], FACTS["cat_frames"]["scale"])
CAT_FRAME_COUNT = (len(FACTS["cat_frames"]["sit"]) + len(FACTS["cat_frames"]["play"]) +
                   sum(len(cycle) for cycle in FACTS["cat_frames"]["walk"]))
COIN_CUT = Cut(*FACTS["coin"]["grid"], FACTS["coin"]["scale"])
COIN_FRAME_COUNT = len(FACTS["coin"]["cells"])


class Hostile:
    """One hostile file. write(path, graphics) puts it at `path`, where the
    original asset lies, from the intact art in `graphics`; reason(name) is
    a regular expression for the whole error line after "tavro: ", given the
    asset's name. `startup` lists the start-up assets it replaces, `sheet`
    whether it replaces a cat's sheet too."""

    def __init__(self, label, write, reason, startup=(), sheet=True):
        self.label, self.write, self.reason = label, write, reason
        self.startup, self.sheet = startup, sheet


def put(make):
    """A writer of the bytes make(path, graphics) returns."""
    def write(path, graphics):
        data = make(path, graphics)
        with open(path, "wb") as f:
            f.write(data)
    return write


def original(path, _graphics):
    with open(path, "rb") as f:
        return f.read()


def intact(graphics, name):
    with open(os.path.join(graphics, name), "rb") as f:
        return f.read()


def decode_refusal(reason):
    return lambda name: rf"cannot decode graphics/{re.escape(name)}: {reason}"


def too_large_picture(w, h):
    return decode_refusal(re.escape(f"the picture is too large ({w} x {h} pixels; "
                                    f"{PICTURE_LIMITS})"))


def frames_refusal(cut, count, sheet_size):
    """The refusal of a sheet of `sheet_size` whose `count` frames, cut as
    `cut` says, would be too large."""
    def reason(name):
        fw, fh = cut.frame_size(sheet_size)
        mib = fw * fh * 4 * count // (1024 * 1024)
        return re.escape(f"cannot cut graphics/{name}: its {count} frames of {fw} x {fh} "
                         f"pixels would take {mib} MiB (at most {FRAMES_LIMIT_MIB} MiB)")
    return reason


def sparse(size, keep=True):
    """Pads the file at the path (or, with keep=False, a file of zeros) to
    `size` bytes without writing them."""
    def write(path, _graphics):
        if not keep:
            os.truncate(path, 0)
        hostile.pad_sparse(path, size)
    return write


def too_large_file(size, verb="cannot read"):
    return lambda name: re.escape(f"{verb} graphics/{name}: the file is too large ({size} bytes; "
                                  f"{FILE_LIMIT})")


def font_refusal(reason):
    return lambda name: rf"cannot open font graphics/{re.escape(name)}: {reason}"


def changed_font(*patches):
    """The intact font with `patches`, (table, byte offset, struct format,
    values...), written over it."""
    def make(_path, graphics):
        data = intact(graphics, FONT)
        for tag, at, fmt, *values in patches:
            data = hostile.patch_table(data, tag, at, fmt, *values)
        return data
    return put(make)


CUT_JPEG = r"(Corrupt JPEG data: premature end of data segment|Premature end of JPEG file)"
G = BOMB_SIDE

HOSTILE = {
    "big-pictures": [
        Hostile(f"a one-colour RGB PNG of {G} x {G}",
                put(lambda p, g: hostile.uniform_png(G, G, hostile.RGB)),
                too_large_picture(G, G), startup=(FOREST,)),
        Hostile(f"a palette PNG of {G} x {G}",
                put(lambda p, g: hostile.uniform_png(G, G, hostile.PALETTE)),
                too_large_picture(G, G), startup=(CAT_PICTURES[0],)),
        Hostile("a PNG of 20000 x 20000",
                put(lambda p, g: hostile.uniform_png(20000, 20000, hostile.RGB)),
                too_large_picture(20000, 20000), startup=(BUTTONS,)),
        Hostile("a JPEG header of 16000 x 16000",
                put(lambda p, g: hostile.jpeg_header_claiming(intact(g, MEADOW), 16000, 16000)),
                too_large_picture(16000, 16000), startup=(MEADOW,)),
    ],
    "other-formats": [
        Hostile(f"a {len(make(G, G))}-byte {kind} claiming {G} x {G}",
                put(lambda p, g, make=make: make(G, G)),
                decode_refusal("not a PNG or JPEG picture"), startup=(FOREST, MEADOW))
        for kind, make in hostile.OTHER_FORMATS.items()
    ],
    "frames": [
        Hostile("a 4000 x 8400 sheet",
                put(lambda p, g: hostile.uniform_png(4000, 8400, hostile.RGBA)),
                too_large_picture(4000, 8400)),
        Hostile("a 1024 x 4200 sheet",
                put(lambda p, g: hostile.uniform_png(1024, 4200, hostile.RGBA)),
                frames_refusal(CAT_CUT, CAT_FRAME_COUNT, (1024, 4200))),
        Hostile("a 2048 x 4200 coin sheet",
                put(lambda p, g: hostile.uniform_png(2048, 4200, hostile.RGBA)),
                frames_refusal(COIN_CUT, COIN_FRAME_COUNT, (2048, 4200)),
                startup=(COIN,), sheet=False),
    ],
    "cut-jpeg": [
        Hostile("the meadow cut in half, FF D9 after it",
                put(lambda p, g: (lambda m: m[:len(m) // 2] + b"\xff\xd9")(intact(g, MEADOW))),
                decode_refusal(CUT_JPEG), startup=(MEADOW,)),
        Hostile("the meadow as a progressive JPEG cut after a third",
                put(lambda p, g: (lambda m: m[:len(m) // 3])(
                    hostile.progressive_jpeg(os.path.join(g, MEADOW)))),
                decode_refusal(CUT_JPEG), startup=(MEADOW,)),
        Hostile(f"a header-only JPEG claiming {G} x {G}",
                put(lambda p, g: hostile.jpeg_header_claiming(intact(g, MEADOW), G, G)),
                too_large_picture(G, G), startup=(MEADOW,)),
    ],
    "large-files": [
        Hostile("2.5 GiB of zeros", sparse(5 << 29, keep=False), too_large_file(5 << 29),
                startup=(FOREST,)),
        Hostile("the PNG padded to 2^32 + 7 bytes", sparse((1 << 32) + 7),
                too_large_file((1 << 32) + 7), startup=(FOREST,)),
        Hostile("the font padded to 2.5 GiB", sparse(5 << 29), too_large_file(5 << 29),
                startup=(FONT,), sheet=False),
    ],
    "png-chunks": [
        Hostile("an unknown critical chunk",
                put(lambda p, g: hostile.with_chunk_after_header(original(p, g), b"ABCD")),
                decode_refusal("ABCD: unhandled critical chunk"), startup=(FOREST,)),
        Hostile("a chunk name with a NUL byte",
                put(lambda p, g: hostile.with_chunk_after_header(original(p, g), b"ab\0d")),
                decode_refusal(r"ab\[00\]d: invalid chunk type"), startup=(FOREST,)),
        Hostile("a 4-byte palette", put(lambda p, g: hostile.small_palette_png([b"\0" * 4])),
                decode_refusal("PLTE: invalid"), startup=(FOREST,)),
        Hostile("a second palette",
                put(lambda p, g: hostile.small_palette_png([b"\0\0\0\xff\xff\xff"] * 2)),
                decode_refusal("PLTE: duplicate"), startup=(FOREST,)),
        Hostile("a zlib header announcing a 256-byte window",
                put(lambda p, g: hostile.with_narrow_window(original(p, g))),
                decode_refusal("IDAT: invalid distance too far back"), startup=(FOREST,)),
    ],
    "fonts": [
        Hostile("the font with its loca table zeroed",
                put(lambda p, g: hostile.zero_table(intact(g, FONT), b"loca")),
                font_refusal("its glyph for '.' has no ink"), startup=(FONT,), sheet=False),
        Hostile("the font with its hhea table zeroed",
                put(lambda p, g: hostile.zero_table(intact(g, FONT), b"hhea")),
                font_refusal("its glyph for '.' does not advance"), startup=(FONT,), sheet=False),
        Hostile("the font with 1 unit per em", changed_font((b"head", 18, ">H", 1)),
                font_refusal(".+"), startup=(FONT,), sheet=False),
    ],
}

# JPEGs that would keep the decoder busy: a scan repeated (each copy is one
# more pass over the picture), scans of all three components, a legal file
# one scan past the bound of work, and arithmetic-coded data, which decodes
# about twenty times slower than Huffman-coded data.
S = LARGEST_SIDE
TOO_MANY_SCANS = decode_refusal(re.escape(f"the picture has more than {SCANS_LIMIT} scans "
                                          "(a progressive JPEG has about 10)"))
TOO_MUCH_SCAN_WORK = decode_refusal(re.escape(
    f"its scans go over more than {SCAN_BLOCKS_LIMIT} blocks of 8 x 8 pixels (as many as "
    f"{SCANS_LIMIT} scans over a component of the largest picture)"))
HOSTILE["scans"] = [
    Hostile(f"a {S} x {S} grey progressive JPEG with its AC scan repeated to 20000 scans",
            put(lambda p, g: hostile.grey_scan_bomb(S, 20000)), TOO_MANY_SCANS,
            startup=(MEADOW,)),
    Hostile("the same, arithmetic-coded",
            put(lambda p, g: hostile.grey_scan_bomb(S, 20000, "-arithmetic")), TOO_MANY_SCANS,
            startup=(MEADOW,)),
    Hostile(f"a {S} x {S} one-colour arithmetic-coded JPEG with its DC scan of three components "
            f"repeated to {SCANS_LIMIT} scans",
            put(lambda p, g: hostile.colour_dc_bomb(S, SCANS_LIMIT, "-arithmetic")),
            TOO_MUCH_SCAN_WORK, startup=(MEADOW,)),
    Hostile(f"{S} x {S} noise in {SCANS_LIMIT - 1} legal scans, one more than the work allows",
            put(lambda p, g: hostile.progressive_noise_jpeg(S, SCANS_LIMIT - 1)),
            TOO_MUCH_SCAN_WORK, startup=(MEADOW,), sheet=False),
    # As a cat's sheet, with every start-up picture kept, its coefficients do
    # not fit in what is left of the budget of all pictures.
    Hostile(f"{S} x {S} noise in {SCANS_LIMIT - 1} legal scans",
            put(lambda p, g: hostile.progressive_noise_jpeg(S, SCANS_LIMIT - 1)),
            lambda name: budget_refusal("decode", "decoding it")(name)),
    Hostile("2600 x 2600 noise in an arithmetic-coded JPEG of 10 MB",
            put(lambda p, g: hostile.progressive_noise_jpeg(2600, 10, "-arithmetic")),
            decode_refusal(re.escape(f"an arithmetic-coded JPEG of more than {ARITHMETIC_LIMIT}, "
                                     "which would take too long to decode")),
            startup=(MEADOW,)),
]

# Fonts whose glyphs, lines or score text would be far larger than the
# window: drawing them would take memory out of all proportion.
HOSTILE["fonts-extreme"] = [
    Hostile("the font with 16 units per em", changed_font((b"head", 18, ">H", 16)),
            font_refusal(rf"its lines would be \d+ pixels high \(at most {SCREEN_H}\)"),
            startup=(FONT,), sheet=False),
    Hostile("the font with every advance 65535",
            put(lambda p, g: hostile.with_advances(intact(g, FONT), 65535)),
            font_refusal(rf"its glyph for 's' would take \d+ x \d+ pixels \(at most {SCREEN_W} x {SCREEN_H}\)"),
            startup=(FONT,), sheet=False),
    Hostile("the font with 16 units per em and every advance 65535",
            put(lambda p, g: hostile.patch_table(hostile.with_advances(intact(g, FONT), 65535),
                                                 b"head", 18, ">H", 16)),
            font_refusal(rf"its lines would be \d+ pixels high \(at most {SCREEN_H}\)"), startup=(FONT,), sheet=False),
    Hostile("the font with 16 units per em and the largest ascender and descender",
            changed_font((b"head", 18, ">H", 16), (b"hhea", 4, ">hh", 32767, -32768),
                         (b"OS/2", 68, ">hh", 32767, -32768), (b"OS/2", 74, ">HH", 65535, 65535)),
            font_refusal(rf"its lines would be \d+ pixels high \(at most {SCREEN_H}\)"), startup=(FONT,), sheet=False),
    Hostile("the font with the largest ascender and descender",
            changed_font((b"hhea", 4, ">hh", 32767, -32768), (b"OS/2", 68, ">hh", 32767, -32768),
                         (b"OS/2", 74, ">HH", 65535, 65535)),
            font_refusal(rf"its lines would be \d+ pixels high \(at most {SCREEN_H}\)"), startup=(FONT,), sheet=False),
]


# Fonts made to keep FreeType busy where the score's glyphs are looked up:
# composite glyphs nested so deep that following them overflows its stack
# (16000) or takes many seconds (15000), and CFF2 outlines with a huge index
# of subroutines. The game draws only TrueType outlines nested at most
# FONT_DEPTH_LIMIT deep, from a font of its own (src/pictures/font_subset.*).
FONT_DEPTH_LIMIT = BOUNDS["max_glyph_depth"]
HOSTILE["font-programs"] = [
    *(Hostile(f"a font whose '0' is a composite glyph nested {depth} deep",
              put(lambda p, g, depth=depth: hostile.deep_composite_font(g, depth)),
              font_refusal(re.escape(f"its glyph for '0' is nested more than {FONT_DEPTH_LIMIT} "
                                     "deep")),
              startup=(FONT,), sheet=False)
      for depth in (16000, 15000)),
    Hostile("a CFF2 font whose global subroutine index holds 1000000 subroutines",
            put(lambda p, g: hostile.cff2_font(g, 1_000_000)),
            font_refusal(re.escape("its glyphs are CFF outlines, not TrueType ones")),
            startup=(FONT,), sheet=False),
]


# Files that must keep working: (what, asset, make(graphics) -> bytes, what the
# first screen shows: "same", the intact art's screen pixel for pixel, or
# "grey", the forest in grey around the cats' pictures), by group.
def kept_layouts(graphics):
    meadow = intact(graphics, MEADOW)
    files = [("the meadow followed by 4096 zero bytes", MEADOW, meadow + b"\0" * 4096, "same"),
             ("the meadow followed by a line of text", MEADOW,
              meadow + b"saved by an image editor\n", "same")]
    for what, (data, shows) in hostile.forest_variants(os.path.join(graphics, FOREST)).items():
        files.append((f"the forest as {what} PNG", FOREST, data, shows))
    return files


def kept_chunks(graphics):
    """The forest with chunks that do not change its pixels, damaged or many."""
    forest = intact(graphics, FOREST)
    palette, _ = hostile.forest_variants(os.path.join(graphics, FOREST))["palette"]
    damaged = hostile.ancillary_damage(forest, palette, random.Random("tavro chunks"))
    return ([("the forest with 990 zTXt chunks of 7.9 MB of text each", FOREST,
              hostile.text_bomb(forest), "same")] +
            [(f"the forest with {what}", FOREST, data, "same") for what, data in damaged.items()])


def kept_scans(_graphics):
    """Legal JPEGs at the bounds of scans and work, in place of the meadow."""
    return [(f"the meadow as {S} x {S} noise in {SCANS_LIMIT - 2} scans, as much work as allowed",
             MEADOW, hostile.progressive_noise_jpeg(S, SCANS_LIMIT - 2), "same"),
            (f"the meadow as a grey {S} x {S} JPEG of {SCANS_LIMIT} scans", MEADOW,
             hostile.grey_scan_bomb(S, SCANS_LIMIT), "same"),
            (f"the meadow as 2300 x 2300 noise in {SCANS_LIMIT - 2} arithmetic-coded scans",
             MEADOW, hostile.progressive_noise_jpeg(2300, SCANS_LIMIT - 2, "-arithmetic"), "same")]


def kept_fonts(graphics):
    """Fonts with parts the score does not need, which the game never reads:
    a substitution table that turns every digit into one glyph of 32767 font
    units a side (about 3300 pixels at the score's size), and a colour bitmap
    strike at the score's size whose every glyph is a PNG of 30000 x 30000."""
    return [("the font with every digit substituted by a glyph of 32767 units a side", FONT,
             hostile.substituted_font(graphics), "same"),
            ("the font with a strike of 30000 x 30000 colour PNGs at 90 pixels an em", FONT,
             hostile.strike_font(graphics, hostile.uniform_png(G, G, hostile.RGBA)), "same")]


KEPT = {"good": kept_layouts, "good-chunks": kept_chunks, "good-scans": kept_scans,
        "good-fonts": kept_fonts}


# ---- one budget for all pictures ---------------------------------------------
# Files each legal on its own that add up. The game takes every picture from
# one budget of BUDGET_MIB (the files while they are read, the decoders'
# work, the pixels, the colour-key runs, the frames), so the file that would
# take it past that is refused, as one line (within the promise of time and
# memory), and
# whatever fits keeps working.



def budget_refusal(verb, what):
    return lambda name: (rf"cannot {verb} graphics/{re.escape(name)}: {what} would take \d+ MiB, "
                         rf"more than the \d+ MiB left of the {BUDGET_MIB} MiB that the game's "
                         "pictures may take")


LARGEST_PIXELS_REFUSED = budget_refusal("decode", f"its {S} x {S} pixels")


def coin_sheet_at_bound():
    """The coin's sheet, LARGEST_SIDE wide, as high as its frames may be."""
    cut, frames = COIN_CUT, COIN_FRAME_COUNT
    frame_w = S // cut.columns * cut.scale
    height = FRAMES_LIMIT_MIB * MIB // (frames * frame_w * cut.scale * 4) * cut.rows
    return hostile.uniform_png(S, height, hostile.RGBA, rows_per_unit=1)


def font_at_bound(graphics):
    """The intact font followed by zeros up to the bound of every file."""
    font = intact(graphics, FONT)
    return font + b"\0" * (BOUNDS["max_asset_bytes"] - len(font))


def files_at_bound(graphics, font=True):
    """Every start-up file at its bound, each legal alone: the font as large
    as a file may be, the costliest JPEG to decode, pictures of the most
    pixels (the cats' as checkerboards, which have the most runs), and
    sheets whose frames take all that frames may."""
    files = {MEADOW: hostile.progressive_noise_jpeg(S, SCANS_LIMIT - 2),
             FOREST: hostile.uniform_png(S, S),
             BUTTONS: hostile.uniform_png(S, S, hostile.RGBA),
             COIN: coin_sheet_at_bound()}
    files.update({name: hostile.checkerboard_png(S) for name in CAT_PICTURES})
    if font:
        files[FONT] = font_at_bound(graphics)
    return files


STARTUP_TIME_S = BOUNDS["max_pictures_time_ms"] / 1000  # that the pictures of start-up, or of a choice, may take together


def time_up(what):
    return lambda _name: (r"cannot (decode|cut) graphics/[a-z_]+\.(png|jpg): the pictures of "
                          f"{what} would take more than the {STARTUP_TIME_S:.1f} s they may take "
                          "together")


STARTUP_TIME_UP = time_up("start-up")


def slow_png(width=SCREEN_W, height=SCREEN_H):
    """A legal PNG of a file's largest size that takes long to decode."""
    return hostile.slow_deflate_png(width, height, BOUNDS["max_asset_bytes"] - 4096)


def slowest_pictures():
    """Every picture of start-up in its slowest legal form."""
    png = slow_png()
    files = {name: png for name in [FOREST] + CAT_PICTURES + [BUTTONS, COIN]}
    files[MEADOW] = hostile.progressive_noise_jpeg(S, SCANS_LIMIT - 2)
    return files


def budget_startup(graphics):
    """(what, the files in place of start-up assets, the file refused, its reason)."""
    largest = {name: hostile.uniform_png(S, S) for name in [FOREST] + CAT_PICTURES}
    largest[MEADOW] = hostile.cjpeg(hostile.flat_grey_pgm(S))
    # Each picture of 64 MiB: the meadow, the mouse's picture and the forest
    # while it is resized to the window fit; the next one does not.
    return [
        (f"the meadow, the forest and the cat pictures at {S} x {S}, each legal alone",
         largest, CAT_PICTURES[1], LARGEST_PIXELS_REFUSED),
        (f"the cat pictures as {S} x {S} black-and-red checkerboards",
         {name: hostile.checkerboard_png(S) for name in CAT_PICTURES}, CAT_PICTURES[2],
         LARGEST_PIXELS_REFUSED),
        # The font keeps only what draws the score, not its file of 32 MiB:
        # the same picture as without it is the one that does not fit.
        ("every start-up file at its bound at once", files_at_bound(graphics), CAT_PICTURES[1],
         LARGEST_PIXELS_REFUSED),
        ("every start-up file but the font at its bound at once",
         files_at_bound(graphics, font=False), CAT_PICTURES[1], LARGEST_PIXELS_REFUSED),
        # Each alone decodes in 1 to 2 s, all together would take over 10:
        # the one that is being decoded when the time of start-up is up.
        ("every picture of start-up at its slowest at once: the costliest JPEG, and PNGs whose "
         "pixels come after millions of empty deflate blocks", slowest_pictures(),
         None, STARTUP_TIME_UP),
    ]


# ---- the process ---------------------------------------------------------------
# The signals that must end the game as a close request does, wherever it is
# (start-up, a cat choice, the loop), within SIGNAL_S: status 0, no line.
SIGNAL_S = 0.5
STOP_SIGNALS = ["SIGTERM", "SIGINT"]

# How stderr may be when the game has a line to write, and the status the
# game must end with all the same: closed (2>&-), closed with stdin and
# stdout too (a file or the display's connection opened next would take its
# number), or a pipe whose reader is gone, which would raise SIGPIPE.
STDERR_STATES = ["closed", "closed with stdin and stdout", "broken"]
# Start-ups that end in a line, and the status: the first file and the last.
STDERR_FAILURES = [(STARTUP_ORDER[0], "missing"), (STARTUP_ORDER[-1], "missing")]

# A start-up file that something swaps, again and again while the game
# starts, for a FIFO that nothing writes to; a file read after it is
# missing, so that a start that read it whole ends with a line too.
SWAPPED_FILE = FONT
MISSING_AFTER_IT = COIN
SWAPPED_STARTS = 50
