"""The UI button sheet (graphics/buttons.png) and the turning coin
(graphics/coin.png).

buttons.png: 6 x 3 cells of 16 x 16. Every button is the same wooden plate
(light top edge, darker lip at the bottom, rounded corners) with an icon
stamped on it. The game uses the back arrow: column 2 of the middle row.

coin.png: 9 cells of 16 x 16. A gold coin, 14 pixels across, seen as a
short cylinder turning about its vertical axis: frame 0 is face-on with a
paw embossed on it, then it narrows to its edge, shows the star on the
reverse, and comes back round; frame 8 leads smoothly into frame 0.
"""

import math

from PIL import Image

from pix import hexc, stamp, save_png, parse_grid

# ---------------------------------------------------------------- buttons

PLATE = {
    "o": hexc("#46302c"),   # outline
    "h": hexc("#fff2d2"),   # top highlight
    "f": hexc("#f2cf8e"),   # face
    "s": hexc("#dcae6a"),   # face shade (lower part)
    "l": hexc("#a86c3c"),   # lip
}
ICON = {
    "#": hexc("#4a2c26"),   # icon ink
    "+": hexc("#c24a3a"),   # red accent
    "g": hexc("#3f8a4a"),   # green accent
}

PLATE_GRID = """
..oooooooooooo..
.ohhhhhhhhhhhho.
ohfffffffffffffo
ohfffffffffffffo
offffffffffffffo
offffffffffffffo
offffffffffffffo
offffffffffffffo
offffffffffffffo
offffffffffffffo
offffffffffffffo
osssssssssssssso
osssssssssssssso
ollllllllllllllo
.ollllllllllllo.
..oooooooooooo..
"""

# Icons are 10 x 9, stamped at (3, 2) on the plate.
ICONS = [
    # row 0: play, pause, fast forward, stop, settings, menu
    """
    ...#......
    ...##.....
    ...###....
    ...####...
    ...#####..
    ...####...
    ...###....
    ...##.....
    ...#......
    """,
    """
    ..##..##..
    ..##..##..
    ..##..##..
    ..##..##..
    ..##..##..
    ..##..##..
    ..##..##..
    ..##..##..
    ..##..##..
    """,
    """
    ..........
    .#...#....
    .##..##...
    .###.###..
    .########.
    .###.###..
    .##..##...
    .#...#....
    ..........
    """,
    """
    ..........
    .########.
    .########.
    .########.
    .########.
    .########.
    .########.
    .########.
    ..........
    """,
    """
    ....##....
    .##.##.##.
    .########.
    ..##..##..
    ###....###
    ..##..##..
    .########.
    .##.##.##.
    ....##....
    """,
    """
    ..........
    .########.
    .########.
    ..........
    .########.
    .########.
    ..........
    .########.
    .########.
    """,
    # row 1: home, up, BACK, forward, check, close
    """
    ....##....
    ...####...
    ..######..
    .########.
    ##########
    ..######..
    ..##..##..
    ..##..##..
    ..##..##..
    """,
    """
    ....##....
    ...####...
    ..######..
    .########.
    ##########
    ...####...
    ...####...
    ...####...
    ...####...
    """,
    """
    ....#.....
    ...##.....
    ..########
    .#########
    ##########
    .#########
    ..########
    ...##.....
    ....#.....
    """,
    """
    .....#....
    .....##...
    ########..
    #########.
    ##########
    #########.
    ########..
    .....##...
    .....#....
    """,
    """
    .........g
    ........gg
    .......gg.
    ......gg..
    g....gg...
    gg..gg....
    .gggg.....
    ..gg......
    ..........
    """,
    """
    .++....++.
    .+++..+++.
    ..++++++..
    ...++++...
    ...++++...
    ..++++++..
    .+++..+++.
    .++....++.
    ..........
    """,
    # row 2: sound on, sound off, music, plus, minus, paw
    """
    ....#.....
    ...##...#.
    .####.#..#
    #####..#.#
    #####..#.#
    .####.#..#
    ...##...#.
    ....#.....
    ..........
    """,
    """
    ....#.....
    ...##.....
    .####+...+
    #####.+.+.
    #####..+..
    .####.+.+.
    ...##+...+
    ....#.....
    ..........
    """,
    """
    ...#######
    ...#######
    ...#.....#
    ...#.....#
    ...#.....#
    .###...###
    ####..####
    ####..####
    .##....##.
    """,
    """
    ....##....
    ....##....
    ....##....
    ##########
    ##########
    ....##....
    ....##....
    ....##....
    ..........
    """,
    """
    ..........
    ..........
    ..........
    ##########
    ##########
    ..........
    ..........
    ..........
    ..........
    """,
    """
    .##....##.
    .##....##.
    ....##....
    ##.####.##
    ##.####.##
    ..######..
    ..######..
    ...####...
    ..........
    """,
]

BACK_CELL = (2, 1)   # column, row


def build_buttons(path, grid):
    """The sheet of `grid` (columns, rows) cells, the buttons row after row."""
    columns, rows = grid
    assert len(ICONS) == columns * rows, "one button for each cell of the sheet"
    sheet = Image.new("RGBA", (16 * columns, 16 * rows), (0, 0, 0, 0))
    plate = parse_grid(PLATE_GRID)
    for i, icon in enumerate(ICONS):
        cx, cy = (i % columns) * 16, (i // columns) * 16
        stamp(sheet, plate, PLATE, cx, cy)
        stamp(sheet, icon, ICON, cx + 3, cy + 2)
    save_png(sheet, path)
    return sheet


# ---------------------------------------------------------------- coin

GOLD = {
    "out": hexc("#5a3414"),   # outline
    "dark": hexc("#b8741c"),
    "mid": hexc("#e8a82c"),
    "face": hexc("#eab02e"),
    "emb": hexc("#fff0a0"),
    "light": hexc("#ffe27a"),
    "shine": hexc("#fff8d8"),
    "edge": hexc("#c98a22"),
    "edge2": hexc("#9c5e18"),
}

PAW = parse_grid("""
.#..#.
.#..#.
#....#
..##..
.####.
.####.
""")

STAR = parse_grid("""
...#...
..###..
#######
.#####.
..###..
.##.##.
.#...#.
""")

SIZE = 14            # coin diameter in pixels
THICK = 2.0          # how many pixels of milled edge show at most


def coin_face(emblem):
    """The coin seen face-on: a SIZE x SIZE grid of GOLD keys (None = empty).
    A raised rim lit from the top left around a flat field with the emblem
    embossed on it (light mark, dark shadow one pixel down-right)."""
    r = SIZE / 2
    grid = [[None] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x + 0.5 - r, y + 0.5 - r
            d = math.hypot(dx, dy)
            if d > r + 0.3:
                continue
            lit = -(dx + dy) / max(d, 0.01)        # +1 top left, -1 bottom right
            if d > r - 2.0:                        # the rim
                key = "light" if lit > 0.35 else "dark" if lit < -0.55 else "mid"
            elif d > r - 2.9:                      # inner edge of the rim
                key = "dark" if lit > 0.2 else "light" if lit < -0.5 else "face"
            else:
                key = "face"
            grid[y][x] = key
    ew, eh = len(emblem[0]), len(emblem)
    ox, oy = (SIZE - ew) // 2, (SIZE - eh) // 2
    for j in range(eh):
        for i in range(ew):
            if emblem[j][i] != "#":
                continue
            grid[oy + j][ox + i] = "emb"
            sx, sy = ox + i + 1, oy + j + 1
            if (sy - oy >= eh or sx - ox >= ew or emblem[sy - oy][sx - ox] != "#") \
                    and grid[sy][sx] == "face":
                grid[sy][sx] = "dark"
    return grid


def coin_frame(theta, front_face, back_face):
    """One 16 x 16 frame of the coin turned by theta about its upright axis
    (0 = face-on): the visible face squeezed sideways, plus the milled edge
    on the trailing side."""
    c, s = math.cos(theta), math.sin(theta)
    face = front_face if c >= 0 else back_face
    if c < 0:
        face = [row[::-1] for row in face]      # the reverse comes round mirrored
    wf = max(1, int(round(SIZE * abs(c))))
    we = int(round(THICK * abs(s)))
    total = wf + we
    left = (16 - total) // 2
    edge_left = s * c > 0
    fx0 = left + we if edge_left else left
    keys = [[None] * 16 for _ in range(16)]
    top = (16 - SIZE) // 2
    for y in range(SIZE):
        row = face[y]
        cols = [row[min(SIZE - 1, int((i + 0.5) * SIZE / wf))] for i in range(wf)]
        filled = [i for i, k in enumerate(cols) if k is not None]
        if not filled and wf < 4:
            # very thin: keep the silhouette of the full face
            if any(k is not None for k in row):
                cols = ["mid"] * wf
                filled = list(range(wf))
        for i, k in enumerate(cols):
            if k is not None:
                keys[top + y][fx0 + i] = k
        if filled and we:
            if edge_left:
                for e in range(we):
                    keys[top + y][fx0 + filled[0] - 1 - e] = "edge" if y % 2 else "edge2"
            else:
                for e in range(we):
                    keys[top + y][fx0 + filled[-1] + 1 + e] = "edge" if y % 2 else "edge2"
    img = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    px = img.load()
    for y in range(16):
        for x in range(16):
            k = keys[y][x]
            if k is None:
                continue
            outside = any(not (0 <= x + dx < 16 and 0 <= y + dy < 16)
                          or keys[y + dy][x + dx] is None
                          for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            col = GOLD["out"] if outside else GOLD[k]
            px[x, y] = col + (255,)
    if abs(c) > 0.6:
        # a glint on the rim, top left
        gx = fx0 + int(round(wf * 0.22))
        if px[gx, top + 2][3]:
            px[gx, top + 2] = GOLD["shine"] + (255,)
    return img


def build_coin(path, frames):
    """The coin's turn in `frames` cells side by side."""
    sheet = Image.new("RGBA", (16 * frames, 16), (0, 0, 0, 0))
    front, back = coin_face(PAW), coin_face(STAR)
    for i in range(frames):
        frame = coin_frame(2 * math.pi * i / frames, front, back)
        sheet.paste(frame, (16 * i, 0))
    save_png(sheet, path)
    return sheet


def build(graphics_dir, game):
    """The button sheet and the coin's, as the game's facts `game` name and cut them."""
    button = game["back_button"]
    build_buttons(graphics_dir / button["sheet"], button["grid"])
    coin = game["coin"]
    assert coin["grid"] == [len(coin["cells"]), 1], "the coin's turn is one row"
    build_coin(graphics_dir / coin["sheet"], len(coin["cells"]))
