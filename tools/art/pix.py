"""Small pixel-art helpers shared by all the drawings: text grids and
stamping them, shapes (as sets of pixels, or drawn straight into a Pillow
image), PNG saving and enlarging.

Everything works one pixel at a time; there is no antialiasing anywhere, so
what you set is what ends up in the file. A pixel (x, y) counts as inside a
shape when its centre (x + 0.5, y + 0.5) is.
"""

import math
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


def parse_grids(text):
    """Several text drawings set side by side, separated by spaces on every
    line: a list of grids as parse_grid makes them, left to right."""
    lines = [line.split() for line in text.strip("\n").splitlines() if line.strip()]
    count = max(len(parts) for parts in lines)
    return [parse_grid("\n".join(parts[k] if k < len(parts) else "." for parts in lines))
            for k in range(count)]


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


def inside_ellipse(x, y, cx, cy, rx, ry):
    """Whether the centre of pixel (x, y) lies inside the ellipse."""
    dx = (x + 0.5 - cx) / rx if rx else 9
    dy = (y + 0.5 - cy) / ry if ry else 9
    return dx * dx + dy * dy <= 1.0


def ellipse_pixels(cx, cy, rx, ry):
    """The set of pixels inside an ellipse (crisp, no smoothing)."""
    return {(x, y)
            for y in range(int(cy - ry) - 1, int(cy + ry) + 2)
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2)
            if inside_ellipse(x, y, cx, cy, rx, ry)}


def ellipse(img, cx, cy, rx, ry, col, cond=None):
    """Filled ellipse. cond(x, y) may veto single pixels (used for dithered
    edges)."""
    for x, y in ellipse_pixels(cx, cy, rx, ry):
        if cond is None or cond(x, y):
            put(img, x, y, col)


def _nearest_on_segment(px, py, a, b):
    """How far along segment a-b (0..1) the point nearest to (px, py) lies,
    and its distance."""
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
    return t, math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def _lengths(points):
    """Distance along a polyline at each of its points."""
    lens = [0.0]
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        lens.append(lens[-1] + math.hypot(bx - ax, by - ay))
    return lens


def stroke_pixels(points, r, r_end=None):
    """The pixels whose centres lie within r of a polyline; the radius may
    taper linearly to r_end at the last point."""
    if r_end is None:
        r_end = r
    lens = _lengths(points)
    total = lens[-1] or 1.0
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    rr = max(r, r_end)
    out = set()
    for y in range(int(min(ys) - rr) - 1, int(max(ys) + rr) + 2):
        for x in range(int(min(xs) - rr) - 1, int(max(xs) + rr) + 2):
            for i in range(len(points) - 1):
                a, b = points[i], points[i + 1]
                t, d = _nearest_on_segment(x + 0.5, y + 0.5, a, b)
                seg = math.hypot(b[0] - a[0], b[1] - a[1]) or 1.0
                along = (lens[i] + t * seg) / total
                if d <= r + (r_end - r) * along:
                    out.add((x, y))
                    break
    return out


def polyline_position(points):
    """A function telling, for a pixel, how far along the polyline its
    nearest point lies; it returns (distance, total length)."""
    lens = _lengths(points)

    def position(x, y):
        best, best_s = 1e9, 0.0
        for i in range(len(points) - 1):
            a, b = points[i], points[i + 1]
            t, d = _nearest_on_segment(x + 0.5, y + 0.5, a, b)
            if d < best:
                best, best_s = d, lens[i] + t * math.hypot(b[0] - a[0], b[1] - a[1])
        return best_s, lens[-1]
    return position


def polygon_pixels(points):
    """The pixels whose centres lie inside a polygon (even-odd rule)."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    out = set()
    n = len(points)
    for y in range(int(min(ys)) - 1, int(max(ys)) + 2):
        for x in range(int(min(xs)) - 1, int(max(xs)) + 2):
            px, py = x + 0.5, y + 0.5
            inside = False
            for i in range(n):
                (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
                if (ay > py) != (by > py):
                    if px < ax + (py - ay) * (bx - ax) / (by - ay):
                        inside = not inside
            if inside:
                out.add((x, y))
    return out


def checker(x, y, phase=0):
    return (x + y + phase) % 2 == 0


def save_png(img, path, level=9):
    """8-bit RGB/RGBA PNG without any metadata chunks (so reruns match),
    deflated at zlib level `level`."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    assert img.mode in ("RGB", "RGBA"), img.mode
    img.save(path, format="PNG", optimize=False, compress_level=level)


def enlarge(img, k):
    return img.resize((img.width * k, img.height * k), Image.NEAREST)
