"""The cats' big drawings: the seated portrait for the selection screen
(50 x 50, enlarged x4 to 200 x 200) and the launcher icon, its head alone.
Painted on the same material canvas as the sheet poses, so each cat's
palette colours them.
"""

from cat_canvas import Canvas
from cat_coats import SHADED, bands, belly_below, blob, combine, tail_marks
from pix import ellipse_pixels, polygon_pixels, stroke_pixels


def shade_volume(c, idx, cx, cy, rx, ry, strength=1.0):
    """Round shading for a big part: lit from the top left, darker to the bottom right."""
    for (x, y), v in c.pix.items():
        if v[2] != idx or v[0] not in SHADED:
            continue
        d = ((x + 0.5 - cx) / rx * 0.55 + (y + 0.5 - cy) / ry * 0.75) * strength
        if d > 0.62:
            v[1] = min(v[1], 1)
        elif d < -0.55 and v[1] == 2:
            v[1] = 3


def big_head(c, ox, oy, whiskers=True):
    """The portrait head, about 28 x 30 pixels, its top left at (ox, oy)."""
    def P(x, y):
        return (x + ox, y + oy)

    def E(cx, cy, rx, ry):
        return ellipse_pixels(cx + ox, cy + oy, rx, ry)
    head_marks = combine(
        lambda x, y: "orange" if (x - ox) + 0.8 * (y - oy) < 17 and (x - ox) < 16 else None,
        lambda x, y: "dark" if (x - ox) - 0.9 * (y - oy) > 12 and (y - oy) < 12 else None,
        lambda x, y: "stripe" if 6 <= (y - oy) <= 10 and (x - ox) in (11, 14, 17)
        and (y - oy) - abs((x - ox) - 14) * 0.5 < 10 else None,
        lambda x, y: "stripe" if (y - oy) in (19, 22) and ((x - ox) < 5 or (x - ox) > 23) else None,
    )
    ears = (polygon_pixels([P(2.5, 14), P(4, 0.5), P(12.5, 8)]) |
            polygon_pixels([P(25.5, 14), P(24, 0.5), P(15.5, 8)]))
    c.add(ears, marks=head_marks, light=False, ground=None)
    i = c.add(E(14, 16, 12.5, 10.5) | E(14, 20, 13.5, 7.5), marks=head_marks, ground=None,
              sep=False)
    shade_volume(c, i, 14, 17, 13, 11)
    inner = (polygon_pixels([P(4.5, 11), P(5.2, 3.5), P(10.5, 8.5)]) |
             polygon_pixels([P(23.5, 11), P(22.8, 3.5), P(17.5, 8.5)]))
    for p in inner:
        c.pix[p] = ["ear", 0, i]
    # muzzle, chin
    for p in E(11.5, 22.5, 3.3, 2.7) | E(16.5, 22.5, 3.3, 2.7) | E(14, 25.3, 3.0, 1.6):
        sh = 2 if p[1] - oy < 24 else 1
        if p[1] - oy < 21:
            sh = 3
        c.pix[p] = ["belly", sh, i]
    # eyes: iris, slit pupil, glint
    for ex in (8.0, 20.0):
        for p in E(ex, 16.5, 2.7, 2.9):
            c.pix[p] = ["eye", 2 if p[1] - oy < 17 else 1, i]
        for p in E(ex, 16.5, 0.7, 2.6):
            c.pix[p] = ["out", 0, i]
        iris = E(ex, 16.5, 2.7, 2.9)
        for (x, y) in E(ex, 16.5, 3.5, 3.7) - iris:
            if y - oy < 16:
                c.pix[(x, y)] = ["out", 0, i]      # the upper lid
        c.pix[(int(ex - 1.5 + ox), 15 + oy)] = ["glint", 0, i]
    # nose and mouth
    for (x, y) in ((12, 20), (13, 20), (14, 20), (15, 20), (13, 21), (14, 21)):
        c.pix[P(x, y)] = ["nose", 0, i]
    for (x, y) in ((13, 22), (14, 22), (12, 23), (15, 23), (11, 23), (16, 23)):
        c.pix[P(x, y)] = ["out", 0, i]
    if whiskers:
        for (a, b) in (((5, 21), (-3, 19.5)), ((5, 23), (-3, 24)), ((23, 21), (31, 19.5)),
                       ((23, 23), (31, 24))):
            for (x, y) in sorted(stroke_pixels([P(*a), P(*b)], 0.5)):
                if (x - ox) < 1 or (x - ox) > 27:
                    c.post.append((x, y, "whisk", 0))
    return i


def portrait(cat_size=50):
    """A seated cat, front on, for the selection screen (50 x 50 pixels)."""
    c = Canvas(cat_size, cat_size)
    g = 47
    tp = [(33.0, 44.0), (39.0, 43.5), (43.5, 39.0), (44.0, 33.0), (41.5, 29.0)]
    c.add(stroke_pixels(tp, 2.0, 1.6), marks=tail_marks(tp), ground=g)
    for x in (15.0, 35.0):
        i = c.add(ellipse_pixels(x, 41.5, 6.0, 6.5), ground=g,
                  marks=combine(blob(36, 40, 6, 7, "dark"),
                                bands(25, 30, 50)))
        shade_volume(c, i, x, 41.5, 6, 6.5)
    for x in (12.5, 37.5):
        c.add(ellipse_pixels(x, g - 0.5, 3.2, 2.0), ground=g, light=False)
    i = c.add(ellipse_pixels(25, 40, 11.0, 9.5) | ellipse_pixels(25, 32.0, 8.5, 7.5), ground=g,
              marks=combine(blob(25, 36, 5.0, 10, "belly"),
                            blob(17, 33, 4.5, 5.0, "orange"),
                            bands(25, 28, 50)))
    shade_volume(c, i, 25, 36, 11, 11)
    for x in (21.0, 29.0):
        c.add(stroke_pixels([(x, 37.0), (x, g - 1.0)], 2.0), ground=g, light=False,
              marks=belly_below(g - 2))
    big_head(c, 11, 1)
    return c.finish()


def head_icon():
    """The portrait's head alone, without whiskers, on a 32 x 32 cell (the launcher icon)."""
    c = Canvas(32, 32)
    big_head(c, 2, 1, whiskers=False)
    return c.finish()
