"""How the three cats are coloured: their palettes, and the marking
functions that say where stripes, patches and the light belly go.

The drawings paint materials ("coat", "belly", "stripe", "orange", "dark",
"eye", ...) in four shades, 0 darkest to 3 lightest; colour() turns a
material and shade into one cat's colour. Markings are placed once for all
three cats and each palette decides how they show: the clown has no stripes
(they stay coat), the tabbies have no patches (they stay coat, or stripe
where a patch lies over a stripe).
"""

import math

from pix import INK, inside_ellipse, polyline_position

# Fixed colours shared by all cats.
FIXED = {
    "out": INK,
    "glint": (255, 255, 255),
    "nose": (226, 118, 140),
    "ear": (236, 150, 164),
    "whisk": (238, 238, 242),
    "yarn0": (128, 30, 62),
    "yarn1": (176, 46, 78),
    "yarn2": (222, 74, 98),
    "yarn3": (250, 140, 150),
}

# Per cat: each material has four shades, darkest first.
CATS = {
    "creme": {
        "coat": [(170, 112, 66), (212, 160, 100), (238, 200, 142), (252, 228, 184)],
        "belly": [(212, 170, 116), (236, 212, 170), (250, 236, 208), (255, 248, 232)],
        "stripe": [(156, 98, 56), (196, 140, 84), (224, 178, 118), (240, 200, 146)],
        "orange": None,      # same as coat
        "dark": None,        # same as coat
        "eye": [(60, 110, 40), (96, 170, 70), (150, 210, 100), (200, 236, 150)],
        "alias": {"ring": "stripe", "tailcoat": "coat", "orange_st": "stripe",
                  "dark_st": "stripe"},
    },
    "mauschen": {
        "coat": [(74, 78, 96), (108, 114, 132), (146, 152, 168), (184, 190, 204)],
        "belly": [(140, 146, 162), (188, 194, 206), (214, 218, 228), (234, 236, 242)],
        "stripe": [(46, 48, 62), (66, 70, 86), (92, 96, 114), (118, 124, 140)],
        "orange": None,
        "dark": None,
        "eye": [(150, 100, 20), (226, 170, 40), (246, 206, 80), (255, 236, 150)],
        "alias": {"ring": "stripe", "tailcoat": "coat", "orange_st": "stripe",
                  "dark_st": "stripe"},
    },
    "clown": {
        "coat": [(146, 146, 164), (198, 200, 212), (238, 238, 240), (255, 255, 255)],
        "belly": [(198, 200, 212), (232, 232, 236), (246, 246, 248), (255, 255, 255)],
        "stripe": None,      # no stripes: same as coat
        "orange": [(138, 62, 24), (192, 96, 34), (234, 136, 54), (252, 178, 100)],
        "dark": [(30, 26, 36), (40, 36, 48), (58, 54, 68), (86, 82, 98)],
        "eye": [(30, 80, 150), (60, 130, 210), (110, 180, 240), (180, 220, 255)],
        "alias": {"ring": "orange", "tailcoat": "orange", "orange_st": "orange",
                  "dark_st": "dark"},
    },
}

# The materials that come in four shades (the FIXED ones have one colour).
SHADED = ("coat", "belly", "stripe", "orange", "dark", "eye", "yarn", "ring", "tailcoat",
          "orange_st", "dark_st")


def colour(cat, mat, shade):
    """The RGB colour of a material and shade on one cat."""
    pal = CATS[cat]
    if mat in FIXED:
        return FIXED[mat]
    if mat == "yarn":
        return FIXED["yarn%d" % shade]
    mat = pal["alias"].get(mat, mat)
    if mat in ("stripe", "orange", "dark") and pal[mat] is None:
        mat = "coat"
    return pal[mat][shade]


# The marking functions: each takes a pixel and answers a material or None.
def tabby(x0, period=3, phase=0, top=None, bottom=None, slant=0.0):
    """Vertical tabby stripes; the stripe material is plain coat on the clown."""
    def f(x, y):
        if top is not None and y < top:
            return None
        if bottom is not None and y > bottom:
            return None
        if int(math.floor(x - x0 + slant * y + phase)) % period == 0:
            return "stripe"
        return None
    return f


def bands(cx, top, bottom, period=3):
    """Stripes across a back seen from behind, bending down at the flanks."""
    def f(x, y):
        if not top <= y <= bottom:
            return None
        if int(y + abs(x + 0.5 - cx) * 0.4) % period == 0:
            return "stripe"
        return None
    return f


def combine(*fs):
    """Layer marking functions.  The first answer wins, except that a patch lying
    over a stripe becomes "patch over stripe": the clown shows the patch, the
    tabbies keep their stripe."""
    def f(x, y):
        res = [m for m in (g(x, y) for g in fs if g is not None) if m]
        if not res:
            return None
        patch = next((m for m in res if m in ("orange", "dark")), None)
        if res[0] in ("orange", "dark") and "stripe" in res:
            return patch + "_st"
        return res[0]
    return f


def blob(cx, cy, rx, ry, mat):
    def f(x, y):
        return mat if inside_ellipse(x, y, cx, cy, rx, ry) else None
    return f


def belly_below(y0, x0=-99, x1=99):
    def f(x, y):
        if y >= y0 and x0 <= x <= x1:
            return "belly"
        return None
    return f


def tail_marks(points):
    """Rings along the tail for the tabby, an orange tail with a dark tip on the clown."""
    pos = polyline_position(points)

    def f(x, y):
        s, total = pos(x, y)
        if s > total - 2.2:
            return "dark"
        if s < 1.5:
            return None
        if int(s) % 3 == 1:
            return "ring"
        return "tailcoat"
    return f
