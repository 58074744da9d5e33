#!/usr/bin/python3
"""The cats' files: for each cat of the game's facts its sheet (creme.png,
mauschen.png, clown.png) and its selection picture (tavro_pic.png,
maus_pic.png, clown_pic.png), docs/cats.png (a contact sheet of every frame)
and packaging/tavro.png and packaging/icons/ (the launcher icon at every
size). A cat is drawn in the coat of its name (cat_coats.py).

Every pose is drawn once, on a canvas of (material, shade) pixels, and each
cat's palette colours it, so creme, mauschen and clown share every outline
and differ only in coat, markings and eyes. The drawings are elsewhere:

    cat_poses.py     every sheet pose, and which row each one fills
    cat_heads.py     the head grids the poses stamp
    cat_portrait.py  the selection picture and the icon's head
    cat_icons.py     the icon's head drawn again for 16, 22 and 24 pixels
    cat_coats.py     the palettes and the marking functions
    cat_canvas.py    the canvas: parts, shading, outline, colouring

Run standalone:  /usr/bin/python3 tools/art/cats.py
or call build(graphics_dir, docs_dir, packaging_dir, game) from make_art.py.
"""

import pathlib

from PIL import Image

import font
from cat_canvas import CELL
from cat_coats import CATS
from cat_icons import small_icon
from cat_portrait import head_icon, portrait
from cat_poses import sheet_cells
from pix import enlarge, save_png


# ------------------------------------------------------------- sheets
def sheet_image(cat, cells, grid):
    """One cat's sheet: `grid` (4 x 21) cells of 32 x 32, transparent where nothing is drawn."""
    columns, rows = grid
    img = Image.new("RGBA", (CELL * columns, CELL * rows), (0, 0, 0, 0))
    for (row, col), c in cells.items():
        img.paste(c.image(cat), (col * CELL, (row - 1) * CELL))
    return img


# ------------------------------------------------------------- contact sheet
SHEET_ROWS = [(5, "SIT"), (6, ""), (7, "DOWN-LEFT"), (8, "DOWN"), (9, "DOWN-RIGHT"),
              (10, "RIGHT"), (11, "UP-RIGHT"), (12, "UP"), (13, "UP-LEFT"), (14, "LEFT"),
              (17, "PLAY"), (18, ""), (19, ""), (20, ""), (21, "")]


def contact_sheet(sheets, pics):
    """The cats side by side, every frame enlarged three times."""
    z = 3
    label_w, top, gap = 92, 232, 24
    col_w = 4 * CELL * z
    w = label_w + len(sheets) * col_w + (len(sheets) - 1) * gap + 16
    h = top + len(SHEET_ROWS) * CELL * z + 16
    bg, ink, tile = (226, 232, 214), (70, 84, 70), (206, 218, 192)
    img = Image.new("RGB", (w, h), bg)
    for k, (name, sheet) in enumerate(sheets):
        x0 = label_w + k * (col_w + gap)
        font.draw_text(img, name.upper(), x0, 8, 3, ink, glyphs=font.LABELS)
        pic = pics[k].convert("RGB")
        keyed = Image.new("RGB", pic.size, bg)
        mask = pic.convert("L").point(lambda v: 255 if v > 0 else 0)
        keyed.paste(pic, (0, 0), mask)
        img.paste(keyed, (x0 + (col_w - pic.width) // 2, 26))
        for j, (row, _) in enumerate(SHEET_ROWS):
            for col in range(4):
                if row == 6 and col > 1:
                    continue
                cell = sheet.crop((col * CELL, (row - 1) * CELL, (col + 1) * CELL, row * CELL))
                cell = enlarge(cell, z)
                back = Image.new("RGBA", cell.size, tile + (255,) if (col + j) % 2 else bg + (255,))
                back.alpha_composite(cell)
                img.paste(back.convert("RGB"), (x0 + col * CELL * z, top + j * CELL * z))
    for j, (_, label) in enumerate(SHEET_ROWS):
        font.draw_text(img, label, 8, top + j * CELL * z + CELL * z // 2 - 5, 2, ink,
                       glyphs=font.LABELS)
    return img


# The cat pictures are deflated at zlib's default level, 6, the level they
# were first committed with (pix.save_png's own default is 9).
PNG_LEVEL = 6


# The launcher icon at every size desktops and the web page use: size ->
# (the drawing it is made from, whole enlargement). The 32 x 32 head is
# drawn with the portrait; 16, 22 and 24 are drawn by hand (cat_icons.py).
# 128 x 128 is packaging/tavro.png, also the window icon; every other size
# is packaging/icons/tavro-SIZE.png.
ICONS = {16: (16, 1), 22: (22, 1), 24: (24, 1), 32: (32, 1), 48: (24, 2), 64: (32, 2),
         128: (32, 4), 192: (32, 6), 256: (32, 8), 512: (32, 16)}


def build(graphics_dir, docs_dir, packaging_dir, game):
    """Write all of the cats' files, for the cats of the game's facts `game`."""
    graphics_dir = pathlib.Path(graphics_dir)
    cells = sheet_cells(game["cat_frames"])
    pic = portrait()
    sheets, pics = [], []
    for each in game["cats"]:
        cat, name, pic_name = each["name"], each["sheet"], each["picture"]
        if cat not in CATS:
            raise ValueError("no coat for the cat %r: add its palette to cat_coats.py" % cat)
        sheet = sheet_image(cat, cells, game["cat_frames"]["grid"])
        save_png(sheet, graphics_dir / name, PNG_LEVEL)
        # black is the colour key of the selection pictures: it frames the cat
        art = pic.image(cat)
        img = Image.new("RGB", art.size, (0, 0, 0))
        img.paste(art, (0, 0), art)
        img = enlarge(img, 4)
        save_png(img, graphics_dir / pic_name, PNG_LEVEL)
        sheets.append((cat, sheet))
        pics.append(img)
    save_png(contact_sheet(sheets, pics), pathlib.Path(docs_dir) / "cats.png", PNG_LEVEL)
    head = head_icon().image("creme")
    packaging_dir = pathlib.Path(packaging_dir)
    (packaging_dir / "icons").mkdir(parents=True, exist_ok=True)
    for size, (drawn, factor) in ICONS.items():
        icon = enlarge(head if drawn == 32 else small_icon(drawn), factor)
        assert icon.size == (size, size), size
        name = "tavro.png" if size == 128 else "icons/tavro-%d.png" % size
        save_png(icon, packaging_dir / name, PNG_LEVEL)

if __name__ == "__main__":
    import sys
    root = pathlib.Path(__file__).resolve().parents[2]
    sys.dont_write_bytecode = True
    sys.path.insert(0, str(root / "tools" / "reference"))
    import facts
    build(root / "graphics", root / "docs", root / "packaging", facts.load())
