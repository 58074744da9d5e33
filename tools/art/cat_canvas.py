"""The cats' canvas: a cell of (material, shade) pixels that a pose paints
part by part, back to front, and then outlines; image() colours it for one
cat with the palettes in cat_coats.py.
"""

from PIL import Image

from cat_coats import SHADED, colour
from cat_heads import HEADS

CELL = 32
GROUND = 28          # lowest row of the paws in every pose


class Canvas:
    """A cell of (material, shade) pixels built from parts drawn back to front."""

    def __init__(self, w=CELL, h=CELL):
        self.w, self.h = w, h
        self.pix = {}        # (x, y) -> [material, shade, part index]
        self.seps = []       # per part: whether it draws a contour over earlier parts
        self.whiskers = []
        self.post = []       # (x, y, material, shade), drawn after the outline

    def add(self, pixels, dim=0, light=True, sep=True, marks=None, ground=GROUND, fixed=None):
        """Paint a part, a set of (x, y) pixels, over what is there and return
        its index. Coat is shaded by position: its lowest pixels darker, its
        top ones lighter (unless light=False), everything dim steps darker.
        marks(x, y) -> material or None turns coat pixels into markings.
        fixed maps every pixel to its own (material, shade) instead.
        Pixels below row ground are cut off (ground=None keeps them all);
        sep=False draws no contour where this part covers earlier ones."""
        idx = len(self.seps)
        pixels = {(x, y) for (x, y) in pixels
                  if 0 <= x < self.w and 0 <= y < self.h and (ground is None or y <= ground)}
        self.seps.append(sep)
        for (x, y) in pixels:
            if fixed is not None:
                m, s = fixed[(x, y)]
            else:
                m, s = "coat", 2
                if (x, y + 1) not in pixels:
                    s = 1
                elif light and (x, y - 1) not in pixels:
                    s = 3
                s = max(0, s - dim)
            if marks is not None and m == "coat":
                mm = marks(x, y)
                if mm:
                    m = mm
            self.pix[(x, y)] = [m, s, idx]
        return idx

    def head(self, name, ox, oy, flipy=False):
        """Stamp one of the head grids with its top left at (ox, oy);
        flipy turns it upside down (the cat on its back)."""
        pixels, whiskers = HEADS[name]
        gh = max(y for _, y in list(pixels) + whiskers) + 1

        def place(x, y):
            return (x + ox, (gh - 1 - y if flipy else y) + oy)
        fixed = {place(x, y): v for (x, y), v in pixels.items()}
        self.add(set(fixed), fixed=fixed, ground=None)
        self.whiskers += [place(x, y) for (x, y) in whiskers]

    def finish(self):
        """Contour lines between parts, the outline around the cat, whiskers."""
        pix = self.pix
        # a shaded pixel next to a later part that draws contours gets darker
        darken = []
        for (x, y), (m, s, i) in pix.items():
            if m not in SHADED or m == "eye":
                continue
            for nb in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                q = pix.get(nb)
                if q and q[2] > i and self.seps[q[2]] and q[0] != "out":
                    darken.append((x, y))
                    break
        for p in darken:
            pix[p][1] = 0 if pix[p][1] <= 1 else 1
        ring = set()
        for (x, y) in pix:
            for nb in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if nb not in pix and 0 <= nb[0] < self.w and 0 <= nb[1] < self.h:
                    ring.add(nb)
        for p in ring:
            pix[p] = ["out", 0, -1]
        for p in self.whiskers:
            if p not in pix and 0 <= p[0] < self.w and 0 <= p[1] < self.h:
                pix[p] = ["whisk", 0, -1]
        for (x, y, m, sh) in self.post:
            if ((x, y) not in pix or pix[(x, y)][0] == "out") and 0 <= x < self.w and 0 <= y < self.h:
                pix[(x, y)] = [m, sh, -1]
        return self

    def image(self, cat):
        """The cell in one cat's colours, RGBA, transparent around the cat."""
        img = Image.new("RGBA", (self.w, self.h), (0, 0, 0, 0))
        px = img.load()
        for (x, y), (m, s, _) in self.pix.items():
            px[x, y] = colour(cat, m, s) + (255,)
        return img


def mirrored(canvas):
    """A finished canvas flipped left to right (the left-facing poses)."""
    out = Canvas(canvas.w, canvas.h)
    out.pix = {(canvas.w - 1 - x, y): list(v) for (x, y), v in canvas.pix.items()}
    return out
