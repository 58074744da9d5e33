"""Small pixel-art helpers shared by the scene, UI and coin drawings.

Everything here works on Pillow images one pixel at a time; there is no
antialiasing anywhere, so what you set is what ends up in the file.
"""

from pathlib import Path

from PIL import Image

# Black is the game's colour key, so "dark" in our art is this instead.
INK = (24, 20, 30)


def hexc(code):
    """'#rrggbb' -> (r, g, b)."""
    code = code.lstrip("#")
    return tuple(int(code[i:i + 2], 16) for i in (0, 2, 4))


def parse_grid(text):
    """Turn a text drawing into a list of rows (strings of equal width).

    Blank lines and common indentation are dropped, so drawings can sit
    indented inside the Python source.
    """
    rows = [line.strip() for line in text.strip("\n").splitlines()]
    rows = [r for r in rows if r]
    width = max(len(r) for r in rows)
    return [r.ljust(width, ".") for r in rows]


def stamp(img, grid, palette, x0, y0, flip=False):
    """Draw a palette-indexed text grid onto img; '.' (or any key missing
    from the palette) is left untouched."""
    rows = parse_grid(grid) if isinstance(grid, str) else grid
    w, h = img.size
    px = img.load()
    for y, row in enumerate(rows):
        if flip:
            row = row[::-1]
        for x, ch in enumerate(row):
            col = palette.get(ch)
            if col is None:
                continue
            xx, yy = x0 + x, y0 + y
            if 0 <= xx < w and 0 <= yy < h:
                if len(col) == 3 and img.mode == "RGBA":
                    col = col + (255,)
                px[xx, yy] = col


def grid_size(grid):
    rows = parse_grid(grid) if isinstance(grid, str) else grid
    return len(rows[0]), len(rows)


def put(img, x, y, col):
    w, h = img.size
    if 0 <= x < w and 0 <= y < h:
        if len(col) == 3 and img.mode == "RGBA":
            col = col + (255,)
        img.putpixel((x, y), col)


def rect(img, x0, y0, x1, y1, col):
    """Filled rectangle, inclusive corners, clipped."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(img, x, y, col)


def hline(img, x0, x1, y, col):
    rect(img, x0, y, x1, y, col)


def vline(img, x, y0, y1, col):
    rect(img, x, y0, x, y1, col)


def ellipse(img, cx, cy, rx, ry, col, cond=None):
    """Filled ellipse from a plain inside test (crisp, no smoothing).
    cond(x, y) may veto single pixels (used for dithered edges)."""
    for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
        for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
            dx = (x + 0.5 - cx) / rx if rx else 9
            dy = (y + 0.5 - cy) / ry if ry else 9
            if dx * dx + dy * dy <= 1.0 and (cond is None or cond(x, y)):
                put(img, x, y, col)


def checker(x, y, phase=0):
    return (x + y + phase) % 2 == 0


def save_png(img, path):
    """8-bit RGB/RGBA PNG without any metadata chunks (so reruns match)."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    assert img.mode in ("RGB", "RGBA"), img.mode
    img.save(path, format="PNG", optimize=False, compress_level=9)


def enlarge(img, k):
    return img.resize((img.width * k, img.height * k), Image.NEAREST)
