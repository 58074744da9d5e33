"""The two full-screen pictures, both drawn at 319 x 185 (a quarter of the
1276 x 740 window, which the game fills):

* forst_for_cats.png - the cat selection screen: a sunny clearing in a pine
  and beech forest, a painted sign "PICK A CAT" on two posts, and open grass
  in the lower middle where the three cat portraits stand.
* grass_with_chicken.jpg - the play screen: a meadow under a pale sky, a
  fence and hills far off, and a hen pecking at grain on the right. The top
  strip stays calm for the score and the back button. Saved as a JPEG
  enlarged x4 (nearest neighbour) to exactly 1276 x 740.

All randomness comes from fixed-seed random.Random objects, so the files
are the same on every run.
"""

import math
import random

from PIL import Image

import font
from pix import hexc, stamp, put, rect, ellipse, save_png, enlarge

W, H = 319, 185

# One palette for both scenes, so the game looks like one world.
P = {
    # sky
    "sky0": hexc("#bfe3f2"),
    "sky1": hexc("#d6eef6"),
    "sky2": hexc("#eaf6f2"),
    "cloud": hexc("#fbfdfb"),
    "cloud2": hexc("#e0eef2"),
    # far forest haze
    "haze0": hexc("#9cc8b4"),
    "haze1": hexc("#82b4a0"),
    "haze2": hexc("#6a9e8c"),
    # forest greens
    "pine0": hexc("#4f8a5a"),
    "pine1": hexc("#3c7050"),
    "pine2": hexc("#2c5642"),
    "pine3": hexc("#1f3d34"),
    "leaf0": hexc("#8cc05a"),
    "leaf1": hexc("#6aa24a"),
    "leaf2": hexc("#4a803e"),
    "leaf3": hexc("#335e34"),
    # grass
    "g0": hexc("#cfe89a"),
    "g1": hexc("#b2d872"),
    "g2": hexc("#96c45a"),
    "g3": hexc("#78a84a"),
    "g4": hexc("#5a8a3e"),
    "g5": hexc("#426e34"),
    # wood and bark
    "bark0": hexc("#a07452"),
    "bark1": hexc("#7a5238"),
    "bark2": hexc("#573a2c"),
    "bark3": hexc("#3a2822"),
    "wood0": hexc("#e8b878"),
    "wood1": hexc("#cc9458"),
    "wood2": hexc("#a66e40"),
    "wood3": hexc("#744a2e"),
    "ink": hexc("#2a1e20"),
    "paint": hexc("#fff4d8"),
    # ground, stones
    "dirt0": hexc("#dcbc8a"),
    "dirt1": hexc("#c09a68"),
    "dirt2": hexc("#9a7650"),
    "stone0": hexc("#c8c8c0"),
    "stone1": hexc("#a0a098"),
    "stone2": hexc("#74746e"),
    # flowers
    "white": hexc("#fbf8ee"),
    "yellow": hexc("#f6d04a"),
    "orange": hexc("#ee9a3a"),
    "red": hexc("#e0483e"),
    "red2": hexc("#a63030"),
    "pink": hexc("#f2a0b0"),
    "violet": hexc("#a890e0"),
    "shroom": hexc("#d8503e"),
}


def new_canvas(col):
    return Image.new("RGB", (W, H), col)


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def bands(img, y0, y1, cols, dither_rows=2):
    """Vertical gradient in flat colour bands, with a short checker seam
    between neighbouring bands (the only dithering we use)."""
    n = len(cols)
    for y in range(y0, y1):
        t = (y - y0) / max(1, (y1 - y0))
        i = min(n - 1, int(t * n))
        col = cols[i]
        # rows just before the next band start mix in the next colour
        nxt = int((i + 1) * (y1 - y0) / n) + y0
        for x in range(W):
            c = col
            if i + 1 < n and nxt - y <= dither_rows and (x + y) % 2 == 0:
                c = cols[i + 1]
            put(img, x, y, c)


# ---------------------------------------------------------------- shapes

def pine(img, cx, base, height, half, cols, rng, trunk=None):
    """A layered pine: tiers that widen downwards, lit from the left.
    cols = (light, mid, dark)."""
    light, mid, dark = cols
    tiers = max(3, height // 9)
    top = base - height
    for y in range(top, base):
        t = (y - top) / height
        # each tier flares out and then pulls back in
        tier_t = (t * tiers) % 1.0
        w = half * (0.25 + 0.75 * t) * (0.55 + 0.45 * tier_t)
        w = max(0.6, w)
        x0 = int(round(cx - w))
        x1 = int(round(cx + w))
        for x in range(x0, x1 + 1):
            rel = (x - cx) / max(w, 0.5)
            if rel < -0.35:
                c = light
            elif rel < 0.3:
                c = mid
            else:
                c = dark
            # bottom edge of every tier is shaded
            if tier_t > 0.82 and rel > -0.6:
                c = dark
            put(img, x, y, c)
    if trunk:
        rect(img, cx - 1, base, cx + 1, base + 3, trunk)


def blob_tree(img, cx, cy, r, cols, rng, lumps=7):
    """A round broadleaf crown built from overlapping lumps, light on top-left."""
    light, mid, dark, deep = cols
    pts = [(cx, cy, r)]
    for i in range(lumps):
        a = 2 * math.pi * i / lumps + rng.uniform(-0.3, 0.3)
        d = r * rng.uniform(0.45, 0.7)
        pts.append((cx + math.cos(a) * d, cy + math.sin(a) * d * 0.8, r * rng.uniform(0.45, 0.6)))
    # dark base pass, then each lump gets a lit cap
    for (x, y, rr) in pts:
        ellipse(img, x, y + 1, rr, rr * 0.9, deep)
    for (x, y, rr) in pts:
        ellipse(img, x, y, rr * 0.92, rr * 0.82, dark)
    for (x, y, rr) in sorted(pts, key=lambda p: p[1]):
        ellipse(img, x - rr * 0.12, y - rr * 0.15, rr * 0.7, rr * 0.58, mid)
    for (x, y, rr) in pts:
        if y < cy + r * 0.1:
            ellipse(img, x - rr * 0.3, y - rr * 0.35, rr * 0.35, rr * 0.28, light)


def tuft(img, x, y, col, tall=3):
    """A little three-blade tuft of grass standing on (x, y)."""
    for i in range(tall):
        put(img, x, y - i, col)
    put(img, x - 1, y - 1, col)
    put(img, x - 2, y - 2, col)
    put(img, x + 1, y - 1, col)
    put(img, x + 2, y - 2, col)


def flower(img, x, y, petal, centre, stem):
    put(img, x, y + 1, stem)
    put(img, x, y + 2, stem)
    for dx, dy in ((0, -1), (-1, 0), (1, 0), (0, 1)):
        put(img, x + dx, y + dy, petal)
    put(img, x, y, centre)


# ---------------------------------------------------------------- forest

# Each colour's next step towards the light, for sunbeams: stays inside the palette.
RAMPS = [
    ["g5", "g4", "g3", "g2", "g1", "g0"],
    ["leaf3", "leaf2", "leaf1", "leaf0", "g0"],
    ["pine3", "pine2", "pine1", "pine0", "leaf1"],
    ["haze2", "haze1", "haze0", "sky2"],
    ["bark3", "bark2", "bark1", "bark0", "wood1"],
    ["stone2", "stone1", "stone0", "white"],
]
LIGHTER = {P[r[i]]: P[r[i + 1]] for r in RAMPS for i in range(len(r) - 1)}


def sunbeam(img, x_top, width, slope, y0, y1):
    """Lighten a slanted band by one palette step; its edges are dithered."""
    px = img.load()
    for y in range(y0, y1):
        centre = x_top + (y - y0) * slope
        for x in range(int(centre - width), int(centre + width) + 1):
            if not (0 <= x < W):
                continue
            d = abs(x - centre) / width
            if d > 1.0:
                continue
            # dithered edges, and the last rows thin out to nothing
            if (d > 0.7 or y > y1 - 24 or y < y0 + 12) and (x + y) % 2:
                continue
            if y < y0 + 5 and (x // 2 + y // 2) % 2:
                continue
            if y > y1 - 10 and (x // 2 + y // 2) % 2:
                continue
            c = px[x, y]
            if c in LIGHTER:
                px[x, y] = LIGHTER[c]

def forest_trunk(img, x0, x1, top, bottom, rng):
    """A big foreground trunk with bark grooves and flared roots."""
    for y in range(top, bottom + 1):
        flare = 0
        if y > bottom - 10:
            flare = int(((y - (bottom - 10)) / 10.0) ** 2 * 7)
        a, b = x0 - flare, x1 + flare
        for x in range(a, b + 1):
            rel = (x - a) / max(1, b - a)
            if rel < 0.18:
                c = P["bark0"]
            elif rel < 0.55:
                c = P["bark1"]
            elif rel < 0.85:
                c = P["bark2"]
            else:
                c = P["bark3"]
            put(img, x, y, c)
    # grooves: short vertical dark strokes
    for _ in range((x1 - x0) * (bottom - top) // 40):
        gx = rng.randint(x0 + 2, x1 - 2)
        gy = rng.randint(top, bottom - 12)
        ln = rng.randint(4, 9)
        for k in range(ln):
            c = P["bark2"] if (gx - x0) / max(1, x1 - x0) < 0.55 else P["bark3"]
            put(img, gx, gy + k, c)
        put(img, gx - 1, gy + ln // 2, P["bark0"] if (gx - x0) < (x1 - x0) * 0.4 else P["bark1"])


def draw_sign(img, cx, top):
    """A wooden board on two posts with the invitation painted on it."""
    title = "PICK A CAT"
    scale = 2
    tw = font.text_width(title, scale)
    bw = tw + 16
    bh = 30
    x0 = cx - bw // 2
    x1 = x0 + bw - 1
    y0, y1 = top, top + bh - 1
    ground = 101
    # posts
    for px_ in (x0 + 14, x1 - 16):
        rect(img, px_, y1 - 2, px_ + 3, ground, P["wood2"])
        rect(img, px_, y1 - 2, px_, ground, P["wood1"])
        rect(img, px_ + 3, y1 - 2, px_ + 3, ground, P["wood3"])
        rect(img, px_ - 1, y1 + 1, px_ - 1, ground, P["ink"])
        rect(img, px_ + 4, y1 + 1, px_ + 4, ground, P["ink"])
        # the posts go into the grass
        for k in range(-2, 7):
            put(img, px_ + k, ground + 1, P["g4"])
        tuft(img, px_ - 1, ground + 1, P["g3"])
        tuft(img, px_ + 5, ground + 1, P["g2"])
    # board: three planks
    rect(img, x0, y0, x1, y1, P["ink"])
    rect(img, x0 + 1, y0 + 1, x1 - 1, y1 - 1, P["wood1"])
    for y in (y0 + 10, y0 + 20):
        rect(img, x0 + 1, y, x1 - 1, y, P["wood3"])
        rect(img, x0 + 1, y + 1, x1 - 1, y + 1, P["wood0"])
    rect(img, x0 + 1, y0 + 1, x1 - 1, y0 + 1, P["wood0"])
    rect(img, x0 + 1, y1 - 1, x1 - 1, y1 - 1, P["wood2"])
    rect(img, x1 - 1, y0 + 1, x1 - 1, y1 - 1, P["wood2"])
    # wood grain
    rng = random.Random(7)
    for _ in range(26):
        gx = rng.randint(x0 + 3, x1 - 10)
        gy = rng.choice([y0 + 4, y0 + 6, y0 + 14, y0 + 16, y0 + 24, y0 + 26])
        rect(img, gx, gy, gx + rng.randint(3, 8), gy, P["wood2"])
    # nails
    for nx in (x0 + 3, x1 - 3):
        for ny in (y0 + 5, y0 + 15, y0 + 25):
            put(img, nx, ny, P["bark3"])
    # lettering, centred, cream paint with a dark shadow
    font.draw_text(img, title, cx - tw // 2, y0 + 8, scale, P["paint"], shadow=P["wood3"])
    # two painted paws beside the words
    paw = """
    .x.x.
    x...x
    .xxx.
    .xxx.
    """
    stamp(img, paw, {"x": P["wood3"]}, x0 + 5, y0 + 3)
    stamp(img, paw, {"x": P["wood3"]}, x1 - 9, y0 + 22)


def build_forest(path):
    rng = random.Random(2026)
    img = new_canvas(P["sky1"])

    # sky seen through the canopy
    bands(img, 0, 60, [P["sky0"], P["sky1"], P["sky2"]])

    # far hazy pines on the hills
    far = random.Random(11)
    for i in range(34):
        x = i * 10 + far.randint(-3, 3)
        h = far.randint(26, 42)
        pine(img, x, 82, h, far.randint(7, 10),
             (P["haze0"], P["haze1"], P["haze2"]), far)
    # deep shade between the trunks further in
    rect(img, 0, 80, W - 1, 84, P["haze2"])
    rect(img, 0, 85, W - 1, 100, P["pine3"])
    for x in range(0, W, 2):
        put(img, x, 84, P["pine3"])

    # middle row of darker pines and round trees
    mid = random.Random(12)
    for i in range(20):
        x = i * 17 + mid.randint(-4, 4)
        if 120 < x < 200 and i % 2:
            continue   # keep the middle a little lower and more open
        if i % 3 == 1:
            blob_tree(img, x, 80 + mid.randint(-4, 2), mid.randint(11, 15),
                      (P["leaf1"], P["leaf2"], P["leaf3"], P["pine3"]), mid)
        else:
            pine(img, x, 100, mid.randint(40, 58), mid.randint(10, 13),
                 (P["pine0"], P["pine1"], P["pine2"]), mid)

    # bushes along the edge of the clearing
    bush = random.Random(13)
    for i in range(28):
        x = i * 12 + bush.randint(-3, 3)
        ellipse(img, x, 100, bush.randint(7, 10), bush.randint(5, 7), P["leaf3"])
    for i in range(28):
        x = i * 12 + bush.randint(-3, 3)
        r = bush.randint(5, 8)
        ellipse(img, x, 98, r, r * 0.7, P["leaf2"])
        ellipse(img, x - 2, 96, r * 0.5, r * 0.35, P["leaf1"])

    # the clearing: grass, lighter where the sun falls
    for y in range(100, H):
        for x in range(W):
            put(img, x, y, P["g3"])
    for y in range(102, H):
        for x in range(W):
            dx = (x - 160) / 150.0
            dy = (y - 150) / 48.0
            d = dx * dx + dy * dy
            if d < 0.45:
                c = P["g1"]
            elif d < 0.62:
                c = P["g1"] if (x + y) % 2 == 0 else P["g2"]
            elif d < 0.95:
                c = P["g2"]
            elif d < 1.1:
                c = P["g2"] if (x + y) % 2 == 0 else P["g3"]
            else:
                continue
            put(img, x, y, c)
    # grass edge under the bushes, in little spikes
    for x in range(W):
        for k in range(rng.randint(0, 3)):
            put(img, x, 102 + k, P["g4"])
    # shadows of the big trees on the grass
    for y in range(140, H):
        for x in range(0, 70):
            if (x - 10) ** 2 / 60.0 ** 2 + (y - 185) ** 2 / 34.0 ** 2 < 1:
                put(img, x, y, P["g4"] if (x - 10) ** 2 / 50.0 ** 2 + (y - 185) ** 2 / 26.0 ** 2 < 1 else P["g3"])
        for x in range(250, W):
            if (x - 312) ** 2 / 62.0 ** 2 + (y - 185) ** 2 / 34.0 ** 2 < 1:
                put(img, x, y, P["g4"] if (x - 312) ** 2 / 52.0 ** 2 + (y - 185) ** 2 / 26.0 ** 2 < 1 else P["g3"])

    # tufts and flowers, fewer where the cats stand
    for _ in range(170):
        x = rng.randint(0, W - 1)
        y = rng.randint(106, H - 1)
        in_stage = 60 < x < 245 and y > 118
        if in_stage and rng.random() < 0.6:
            continue
        col = P["g0"] if rng.random() < 0.45 else P["g3"]
        tuft(img, x, y, col, tall=rng.randint(2, 3))
    flowers = [P["white"], P["yellow"], P["pink"], P["violet"]]
    for _ in range(46):
        x = rng.randint(6, W - 7)
        y = rng.randint(108, H - 4)
        if 70 < x < 235 and y > 120 and rng.random() < 0.75:
            continue
        flower(img, x, y, rng.choice(flowers), P["yellow"] if rng.random() < 0.5 else P["orange"], P["g4"])

    # big trees framing the clearing
    forest_trunk(img, 8, 30, 0, 150, random.Random(21))
    forest_trunk(img, 290, 312, 0, 146, random.Random(22))
    forest_trunk(img, 52, 58, 30, 108, random.Random(23))
    forest_trunk(img, 262, 267, 34, 106, random.Random(24))
    crowns = random.Random(25)
    blob_tree(img, 56, 30, 17, (P["leaf0"], P["leaf1"], P["leaf2"], P["leaf3"]), crowns)
    blob_tree(img, 264, 34, 16, (P["leaf0"], P["leaf1"], P["leaf2"], P["leaf3"]), crowns)

    # the canopy overhead, hanging into the corners
    canopy = random.Random(31)
    for (cx, cy, r) in [(-6, 6, 30), (30, -6, 28), (66, -10, 22), (16, 30, 20),
                        (330, 4, 30), (292, -8, 28), (256, -12, 22), (306, 30, 20),
                        (110, -16, 16), (212, -16, 16), (160, -20, 14)]:
        blob_tree(img, cx, cy, r, (P["leaf0"], P["leaf1"], P["leaf2"], P["leaf3"]), canopy)

    # ferns and bushes in the bottom corners
    fern = random.Random(41)
    for (cx, cy, r) in [(-4, 182, 22), (22, 188, 16), (324, 180, 22), (298, 188, 16)]:
        blob_tree(img, cx, cy, r, (P["leaf0"], P["leaf1"], P["leaf2"], P["leaf3"]), fern, lumps=6)

    # mushrooms by the roots
    def mushroom(x, y):
        rect(img, x - 1, y - 2, x + 1, y, P["white"])
        rect(img, x - 3, y - 4, x + 3, y - 3, P["shroom"])
        rect(img, x - 2, y - 5, x + 2, y - 5, P["shroom"])
        put(img, x - 1, y - 4, P["white"])
        put(img, x + 2, y - 3, P["white"])

    mushroom(40, 152)
    mushroom(46, 156)
    mushroom(280, 150)

    # a few stones
    for (sx, sy, r) in [(70, 170, 4), (252, 176, 5), (238, 112, 3)]:
        ellipse(img, sx, sy + 1, r + 1, r * 0.6, P["g4"])
        ellipse(img, sx, sy, r, r * 0.6, P["stone1"])
        ellipse(img, sx - 1, sy - 1, r * 0.5, r * 0.3, P["stone0"])

    # two soft sunbeams falling into the clearing from the top left
    sunbeam(img, 87, 11, 0.62, 56, 176)
    sunbeam(img, 133, 6, 0.62, 56, 160)

    # birds far off
    for (bx, by) in [(120, 14), (131, 10), (196, 18)]:
        for dx, dy in ((-2, -1), (-1, 0), (1, 0), (2, -1)):
            put(img, bx + dx, by + dy, P["haze2"])
        put(img, bx, by + 1, P["haze2"])

    draw_sign(img, 160, 34)

    save_png(img, path)
    return img


# ---------------------------------------------------------------- meadow

HEN = """
.......r.r..............
......rrrrr.............
.....orrrrro............
....owwwwwwwo...........
...owwwwwwwwwo......ooo.
...owwewwwwwwo.....owwwo
.yyowwwwwwwwwo....owwwgo
yyYYowwwwwwwwo...owwwggo
.yY.Rowwwwwwwwo.owwwwggo
....RRowwwwwwwwowwwwgggo
.....Rowwwwwwwwwwwwwwggo
.....owwwwwwwwwwwwwwwggo
.....owwwwgggggggwwwggo.
.....owwwggwwwwwwgwwggo.
.....owwwwggwwwwwgwwggo.
......owwwwggggggwwggo..
......owwwwwwwwwwwwgGo..
.......oGwwwwwwwwwGGo...
........ooGGGGGGGGoo....
..........oooooooo......
...........l...l........
...........l...l........
..........ll..ll........
"""

HEN_PAL = {
    "o": hexc("#4a3434"),
    "w": hexc("#fbfaf2"),
    "g": hexc("#dcd8c8"),
    "G": hexc("#bcb6a4"),
    "r": hexc("#e0443a"),
    "R": hexc("#b8302c"),
    "y": hexc("#f4be40"),
    "Y": hexc("#d48e24"),
    "e": hexc("#2a1e20"),
    "l": hexc("#ea9a30"),
}


def hen_house(img, x0, ground):
    """The hen's little wooden house by the fence, red roof and a ramp."""
    x1 = x0 + 30
    top = ground - 20
    ink = P["ink"]
    # shadow on the grass
    ellipse(img, (x0 + x1) / 2 + 2, ground + 1, 19, 3, P["g3"])
    # walls: vertical planks
    rect(img, x0, top, x1, ground, ink)
    for x in range(x0 + 1, x1):
        col = P["wood1"] if (x - x0) % 5 else P["wood2"]
        if x > x1 - 4:
            col = P["wood2"]
        rect(img, x, top + 1, x, ground - 1, col)
    # the gable end: a wooden triangle edged by the red roof
    peak = top - 12
    cx = (x0 + x1) // 2
    for y in range(peak, top + 3):
        half = (y - peak) * 1.45 + 1
        a, b = int(cx - half), int(cx + half)
        a, b = max(a, x0 - 4), min(b, x1 + 4)
        rect(img, a, y, b, y, ink)
        if y > peak:
            rect(img, a + 1, y, b - 1, y, P["red"])
        inner = half - 4
        if y > peak + 3 and y <= top and inner > 0:
            rect(img, int(cx - inner), y, int(cx + inner), y, P["wood0"] if y < top - 4 else P["wood1"])
    rect(img, x0 - 4, top + 2, x1 + 4, top + 2, P["red2"])
    rect(img, x0 - 4, top + 3, x1 + 4, top + 3, ink)
    # a round window in the gable
    ellipse(img, cx, top - 4, 2.6, 2.6, ink)
    ellipse(img, cx, top - 4, 1.5, 1.5, P["bark3"])
    # door, straw on the sill, and the ramp with its slats
    rect(img, cx - 4, ground - 10, cx + 2, ground - 1, ink)
    rect(img, cx - 3, ground - 9, cx + 1, ground - 2, P["bark3"])
    rect(img, cx - 3, ground - 2, cx + 1, ground - 2, P["dirt0"])
    for i in range(10):
        x = cx - 4 - i * 2
        y = ground - 2 + i // 2
        rect(img, x - 1, y, x, y + 1, P["wood1"])
        put(img, x - 1, y + 2, P["wood3"])
        put(img, x, y + 2, P["wood3"])
        if i % 2 == 0:
            put(img, x, y, P["wood3"])


def build_meadow(path):
    rng = random.Random(1987)
    img = new_canvas(P["g1"])

    # pale sky: calm, so black score text reads on it
    bands(img, 0, 32, [P["sky1"], P["sky2"]])
    # two soft clouds, low contrast
    for (cx, cy, s) in [(250, 10, 1.0), (70, 16, 0.8)]:
        for (dx, dy, rx, ry) in [(0, 0, 14, 5), (-10, 2, 9, 4), (11, 2, 10, 4), (3, -3, 8, 4)]:
            ellipse(img, cx + dx * s, cy + dy * s + 1, rx * s, ry * s, P["cloud2"])
        for (dx, dy, rx, ry) in [(0, 0, 14, 5), (-10, 2, 9, 4), (11, 2, 10, 4), (3, -3, 8, 4)]:
            ellipse(img, cx + dx * s, cy + dy * s, rx * s, ry * s - 0.6, P["cloud"])

    # distant hills
    for x in range(W):
        h1 = 30 + 4 * math.sin(x / 37.0) + 2 * math.sin(x / 13.0 + 1)
        h2 = 36 + 3 * math.sin(x / 29.0 + 2)
        for y in range(int(h1), 44):
            put(img, x, y, P["haze0"])
        for y in range(int(h2), 48):
            put(img, x, y, P["g2"] if y > h2 + 1 else P["g1"])
    # tiny far trees on the hills
    for x in (22, 30, 118, 196, 204, 211, 300):
        base = int(36 + 3 * math.sin(x / 29.0 + 2))
        ellipse(img, x, base - 3, 3, 3, P["g3"])
        ellipse(img, x - 1, base - 4, 1.6, 1.6, P["g2"])
        put(img, x, base, P["bark1"])

    # the meadow
    for y in range(44, H):
        for x in range(W):
            put(img, x, y, P["g1"])
    # broad patches of deeper grass, a little dither at their edge
    patch = random.Random(5)
    for _ in range(11):
        cx, cy = patch.randint(0, W), patch.randint(60, H + 6)
        rx = patch.randint(22, 46)
        ry = int(rx * (0.16 + 0.12 * (cy - 44) / (H - 44)))   # flatter far away
        for y in range(cy - ry - 1, cy + ry + 2):
            for x in range(cx - rx - 1, cx + rx + 2):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if d < 0.8 or (d < 1.0 and (x + y) % 2 == 0):
                    if 44 <= y:
                        put(img, x, y, P["g2"])

    # the fence across the back
    fy = 46
    for x in range(W):
        put(img, x, fy, P["wood1"])
        put(img, x, fy + 1, P["wood2"])
        put(img, x, fy + 4, P["wood1"])
        put(img, x, fy + 5, P["wood2"])
    for x in range(4, W, 14):
        rect(img, x, fy - 3, x + 1, fy + 8, P["wood1"])
        put(img, x + 1, fy - 3, P["wood2"])
        rect(img, x + 1, fy - 2, x + 1, fy + 8, P["wood2"])
        put(img, x, fy + 9, P["g3"])
        put(img, x + 1, fy + 9, P["g3"])
    for x in range(W):
        if rng.random() < 0.5:
            put(img, x, fy + 9, P["g2"])

    hen_house(img, 270, 60)

    # tufts and flowers, sparse so the cat and the coin stand out
    for _ in range(140):
        x = rng.randint(0, W - 1)
        y = rng.randint(60, H - 1)
        tuft(img, x, y, P["g3"] if rng.random() < 0.5 else P["g0"], tall=rng.randint(2, 3))
    hx, hy = 250, 118     # where the hen stands
    for _ in range(60):
        x = rng.randint(3, W - 4)
        y = rng.randint(62, H - 4)
        if hx - 12 < x < hx + 34 and hy - 4 < y < hy + 30:
            continue
        col = rng.choice([P["white"], P["white"], P["yellow"], P["yellow"], P["red"]])
        flower(img, x, y, col, P["orange"] if col != P["yellow"] else P["orange"], P["g3"])

    # two butterflies
    for (bx, by, col) in [(120, 150, P["yellow"]), (196, 96, P["white"])]:
        for dx, dy in ((-1, 0), (1, 0), (-1, -1), (1, -1)):
            put(img, bx + dx, by + dy, col)
        put(img, bx, by, P["ink"])

    # a little bare patch where the hen scratches, with grains
    ellipse(img, hx + 9, hy + 22, 20, 5.5, P["dirt1"])
    ellipse(img, hx + 8, hy + 21, 17, 4, P["dirt0"])
    for _ in range(16):
        put(img, hx - 8 + rng.randint(0, 34), hy + 18 + rng.randint(0, 6), P["yellow"])
    ellipse(img, hx + 13, hy + 22, 8, 1.8, P["dirt2"])   # her shadow
    stamp(img, HEN, HEN_PAL, hx, hy)

    # a stone and a bush near the right edge for depth
    ellipse(img, 304, 170, 8, 5, P["leaf3"])
    ellipse(img, 303, 168, 7, 4, P["leaf2"])
    ellipse(img, 301, 166, 3.5, 2, P["leaf1"])
    ellipse(img, 22, 178, 5, 3, P["stone2"])
    ellipse(img, 21, 177, 4, 2.4, P["stone1"])
    ellipse(img, 20, 176, 2, 1.2, P["stone0"])

    big = enlarge(img, 4)
    path.parent.mkdir(parents=True, exist_ok=True)
    big.save(path, format="JPEG", quality=93, subsampling=0, optimize=True,
             progressive=False)
    return img


def build(graphics_dir, game):
    """The forest and the meadow, as the game's facts `game` name them."""
    build_forest(graphics_dir / game["forest"])
    build_meadow(graphics_dir / game["meadow"])
