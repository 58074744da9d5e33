#!/usr/bin/python3
"""Plays the real tavro binary as a player would and checks what it shows.

Each run starts the game in a session of its own, under its own Xvfb
(--session x11) or in a Wayland-only session of weston drawing into its own
Xvfb (--session wayland), in a fresh working directory that holds a copy of
graphics/ (tests/harness/xgame.py). Every check reads a
screenshot and explains it, pixel for pixel, by pictures built here from the
asset files: the selection screen as the stretched forest with the three
pictures keyed on black, the play screen as the meadow with the score text,
the back button, one coin frame and one cat frame. Where the cat and the coin
are is found by matching their pixels, never assumed.

    play_test.py SCENARIO --game BIN --reference TOOL --graphics DIR [--artifacts DIR]
                 [--icon PNG] [--session x11|wayland]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import xgame  # noqa: E402
from xgame import Failure, inside  # noqa: E402
from sprites import Sprite, cat_frames, cut, non_black  # noqa: E402

SCORES = range(0, 12)  # score texts the reader knows

# Keypad key -> (dx, dy) signs and the walk direction it shows.
KEYPAD = {
    "KP_1": (-1, 1, 0), "KP_2": (0, 1, 1), "KP_3": (1, 1, 2), "KP_6": (1, 0, 3),
    "KP_9": (1, -1, 4), "KP_8": (0, -1, 5), "KP_7": (-1, -1, 6), "KP_4": (-1, 0, 7),
}
STEER = {(dx, dy): key for key, (dx, dy, _) in KEYPAD.items()}


def resting(layout):
    """The frame a cat rests on, its last sit frame, as Assets labels it."""
    return ("sit", len(layout.cat_sit_cells) - 1)


def same(a, b):
    return ImageChops.difference(a, b).getbbox() is None


def changed_mask(a, b):
    """255 where the two RGB pictures differ in any channel, else 0."""
    r, g, b2 = ImageChops.difference(a, b).split()
    return ImageChops.lighter(ImageChops.lighter(r, g), b2).point(lambda v: 255 if v else 0)


def picture(shot):
    return Image.frombytes("RGB", shot.size, shot.rgb)


# ---- pictures built from the asset files --------------------------------------------

class Assets:
    def __init__(self, layout, graphics, reference, scratch):
        def load(name):
            return Image.open(os.path.join(graphics, name)).convert("RGBA")

        def run_reference(*args):
            done = subprocess.run([reference, *args], capture_output=True, text=True,
                                  timeout=xgame.TOOL_S)
            if done.returncode != 0:
                raise Failure(f"tavro_reference {args[0]} failed: {done.stderr.strip()}")

        self.layout = layout
        self.speed = layout.speed
        size = layout.size
        # Selection screen: the forest stretched without smoothing, the pictures keyed.
        forest = load("forst_for_cats.png").convert("RGB").resize(size, Image.NEAREST)
        self.selection = forest.copy()
        for cat in layout.cats.values():
            pic = load(cat.picture)
            rgb = pic.convert("RGB")
            shown = ImageChops.multiply(non_black(rgb), pic.getchannel("A"))
            self.selection.paste(rgb, cat.picture_rect[:2], shown)

        # Play screen. The meadow is a JPEG: take it as SDL2_image decodes it.
        meadow_png = os.path.join(scratch, "meadow.png")
        run_reference("decode", os.path.join(graphics, "grass_with_chicken.jpg"), meadow_png)
        self.play_base = Image.open(meadow_png).convert("RGB").crop((0, 0, *size))
        button = cut(load(layout.button_sheet), layout.button_cut, *layout.back_button_cell)
        button.draw(self.play_base, layout.button_top_left)

        coin_sheet = load(layout.coin_sheet)
        self.coins = [cut(coin_sheet, layout.coin_cut, column, row, label=k)
                      for k, (column, row) in enumerate(layout.coin_cells)]

        self.cats = {name: list(cat_frames(layout, load(cat.sheet)).values())
                     for name, cat in layout.cats.items()}

        prefix = os.path.join(scratch, "score")
        run_reference("text", os.path.join(graphics, "Pixeltype.ttf"), str(layout.font_size),
                      prefix, *[f"score: {n}" for n in SCORES])
        self.scores = {}
        for i, n in enumerate(SCORES):
            glyphs = Image.open(f"{prefix}{i}.png").convert("RGBA")
            self.scores[n] = Sprite(Image.new("RGB", glyphs.size), glyphs.getchannel("A"))
        widest = max(s.size[0] for s in self.scores.values())
        tallest = max(s.size[1] for s in self.scores.values())
        sx, sy = layout.score_place
        self.score_box = (sx, sy, sx + widest, sy + tallest)
        self._text_bases = {}

    def text_base(self, n):
        """The play screen without coin and cat, showing score n."""
        if n not in self._text_bases:
            base = self.play_base.copy()
            self.scores[n].draw(base, self.layout.score_place)
            self._text_bases[n] = base
        return self._text_bases[n]


# ---- reading the play screen --------------------------------------------------------

class Scene:
    def __init__(self, score, sheet, frame, cat_at, coin_frame, coin_at):
        self.score = score
        self.sheet = sheet
        self.frame = frame  # ("sit", k), ("walk", direction, k) or ("play", k)
        self.cat_at = cat_at
        self.coin_frame = coin_frame
        self.coin_at = coin_at

    def cat_centre(self, size):
        return (self.cat_at[0] + size[0] // 2, self.cat_at[1] + size[1] // 2)

    def __repr__(self):
        return (f"score {self.score}, {self.sheet} {self.frame} at {self.cat_at}, "
                f"coin {self.coin_frame} at {self.coin_at}")


def clusters(mask):
    """Exact boxes of the groups of changed pixels, pixels up to ~8 apart joined."""
    grid = mask.reduce(4)
    gw, gh = grid.size
    data = grid.tobytes()
    seen = set()
    boxes = []
    for start, value in enumerate(data):
        if not value or start in seen:
            continue
        seen.add(start)
        todo = [start]
        x0 = x1 = start % gw
        y0 = y1 = start // gw
        while todo:
            cell = todo.pop()
            cx, cy = cell % gw, cell // gw
            x0, x1, y0, y1 = min(x0, cx), max(x1, cx), min(y0, cy), max(y1, cy)
            for ny in range(max(cy - 2, 0), min(cy + 3, gh)):
                for nx in range(max(cx - 2, 0), min(cx + 3, gw)):
                    n = ny * gw + nx
                    if data[n] and n not in seen:
                        seen.add(n)
                        todo.append(n)
        coarse = (x0 * 4, y0 * 4, x1 * 4 + 4, y1 * 4 + 4)
        inner = mask.crop(coarse).getbbox()
        boxes.append((coarse[0] + inner[0], coarse[1] + inner[1],
                      coarse[0] + inner[2], coarse[1] + inner[3]))
    return boxes


def shows(shot, background, sprite, at):
    """Whether the shot shows `sprite` drawn at `at` over `background` there."""
    box = (at[0], at[1], at[0] + sprite.size[0], at[1] + sprite.size[1])
    want = background.crop(box)
    sprite.draw(want, (0, 0))
    return same(shot.crop(box), want)


def candidates(box, sprite, slack, lattice=1):
    """Places where `sprite` could stand for its visible pixels to fill `box`;
    pixels equal to the background can shrink the box by up to `slack`."""
    bw, bh = box[2] - box[0], box[3] - box[1]
    sw, sh = sprite.box[2] - sprite.box[0], sprite.box[3] - sprite.box[1]
    if not (bw <= sw <= bw + slack and bh <= sh <= bh + slack):
        return []
    places = []
    for dx in range(0, sw - bw + 1):
        for dy in range(0, sh - bh + 1):
            at = (box[0] - sprite.box[0] - dx, box[1] - sprite.box[1] - dy)
            if at[0] % lattice == 0 and at[1] % lattice == 0 or (dx, dy) == (0, 0):
                places.append(at)
    return places


def read_play(assets, shot, sheets, coin_hint=None):
    """The Scene that explains every pixel of `shot`, or None."""
    text_area = shot.crop(assets.score_box)

    def text_misses(n):
        return changed_mask(text_area, assets.text_base(n).crop(assets.score_box)).histogram()[255]

    for score in sorted(SCORES, key=text_misses)[:3]:
        base = assets.text_base(score)
        changed = changed_mask(shot, base)
        coin_places = []
        if coin_hint is not None:
            coin_places += [(c, coin_hint) for c in assets.coins]
        for box in clusters(changed):
            for c in assets.coins:
                coin_places += [(c, at) for at in candidates(box, c, 2)]
        for coin, coin_at in coin_places:
            if not shows(shot, base, coin, coin_at):
                continue
            with_coin = base.copy()
            coin.draw(with_coin, coin_at)
            rest = changed.copy()
            rest.paste(0, (coin_at[0], coin_at[1], coin_at[0] + coin.size[0],
                           coin_at[1] + coin.size[1]))
            box = rest.getbbox()
            if box is None:
                continue
            for sheet in sheets:
                for frame in assets.cats[sheet]:
                    for at in candidates(box, frame, 7, lattice=assets.speed):
                        if shows(shot, with_coin, frame, at):
                            whole = with_coin.copy()
                            frame.draw(whole, at)
                            if same(shot, whole):
                                return Scene(score, sheet, frame.label, at, coin.label, coin_at)
    return None


# ---- the game, seen through those pictures --------------------------------------------

class Player:
    """An xgame.Game with the two screens read as this test knows them."""

    def __init__(self, game, layout, assets, icon_path=None):
        self.game = game
        self.layout = layout
        self.assets = assets
        self.icon_path = icon_path  # the picture the window's icon must be
        self.last_expected = None

    def shot(self):
        found = self.game.shot()
        return None if found is None else picture(found)

    def wait_for(self, what, look):
        """Polls screenshots until look(picture) returns something other than None."""
        return self.game.wait_shot(what, lambda found: look(picture(found)))

    def wait_selection(self, what="the selection screen"):
        self.last_expected = self.assets.selection
        return self.wait_for(what, lambda s: True if same(s, self.assets.selection) else None)

    def wait_play(self, what, test=lambda scene: True, sheets=None, coin_hint=None):
        sheets = sheets or list(self.layout.cats)

        def look(shot):
            scene = read_play(self.assets, shot, sheets, coin_hint)
            return scene if scene is not None and test(scene) else None
        self.last_expected = None
        return self.wait_for(what, look)

    def focus(self):
        # Keys go to the window under the pointer without a window manager;
        # keep the pointer inside the meadow, away from the back button.
        self.game.focus(self.layout.pointer_rest())

    def click(self, point, button=1):
        self.game.click(point, button)

    def save_artifacts(self, directory):
        os.makedirs(directory, exist_ok=True)
        last = None if self.game.last_shot is None else picture(self.game.last_shot)
        if last is not None:
            last.save(os.path.join(directory, "last-shot.png"))
        if self.last_expected is not None:
            self.last_expected.save(os.path.join(directory, "expected.png"))
            if last is not None:
                changed_mask(last, self.last_expected).save(
                    os.path.join(directory, "difference.png"))
        with open(os.path.join(directory, "game-stderr.txt"), "w") as f:
            f.write(self.game.stderr())


# ---- scenarios -------------------------------------------------------------------------

def choose(g, sheet, button=1, point=None):
    """Clicks a picture and waits for the play screen; returns the scene."""
    g.click(point or g.layout.cats[sheet].centre, button)
    scene = g.wait_play(f"the play screen after clicking the {sheet} picture")
    if scene.sheet != sheet:
        raise Failure(f"clicking the {sheet} picture chose {scene.sheet}")
    start = g.layout.cat_start_rect[:2]
    if scene.cat_at != start:
        raise Failure(f"the new cat stands at {scene.cat_at}, not at {start}")
    return scene


def go_back(g):
    g.click(g.layout.button_centre())
    g.wait_selection("the selection screen after the back button")


def wait_sitting(g, sheet, coin_hint=None):
    return g.wait_play(f"the {sheet} cat to sit", lambda s: s.frame == resting(g.layout),
                       sheets=[sheet], coin_hint=coin_hint)


def window_icon(game):
    """The first icon in the window's _NET_WM_ICON, as an RGBA picture, once
    it has one: the game sets it just after the window shows (SDL3 shows it
    before it returns the window)."""
    def icon_property():
        text = game.display.tool("xprop", "-id", game.need_window(), "-notype",
                                 "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON").decode()
        return text if "=" in text else None
    try:
        said = game.poll("the window's icon", icon_property)
    except Failure as e:
        raise Failure(f"the window has no icon: {e}")
    values = [int(v) for v in said.split("=", 1)[1].replace(",", " ").split()]
    if len(values) < 2 or len(values) < 2 + values[0] * values[1]:
        raise Failure(f"_NET_WM_ICON holds {len(values)} numbers, not a whole icon")
    w, h = values[:2]
    argb = b"".join(v.to_bytes(4, "big") for v in values[2:2 + w * h])
    return Image.frombytes("RGBA", (w, h), argb, "raw", "ARGB")


def check_icon(g):
    icon = window_icon(g.game)
    with Image.open(g.icon_path) as packaged:
        want = packaged.convert("RGBA")
    if icon.size != want.size:
        raise Failure(f"the window icon is {icon.size[0]} x {icon.size[1]}, "
                      f"{os.path.basename(g.icon_path)} {want.size[0]} x {want.size[1]}")

    def seen(picture):  # colours where the icon shows, transparent pixels alike
        black = Image.new("RGBA", picture.size, (0, 0, 0, 0))
        return Image.composite(picture, black, picture.getchannel("A"))
    # Each band alone: an RGBA picture's bounding box looks at alpha only.
    boxes = [band.getbbox() for band in ImageChops.difference(seen(icon), seen(want)).split()]
    if any(boxes):
        raise Failure(f"the window icon differs from {g.icon_path} in the (R, G, B, A) boxes "
                      f"{boxes}")


def scenario_window(g):
    # The title and the icon are the window's X properties; on Wayland only
    # the compositor sees them.
    if g.game.display.kind == "x11":
        name = g.game.window_name()
        if name != xgame.GAME_TITLE:
            raise Failure(f'the window is titled "{name}"')
        check_icon(g)
    size = g.game.window_size()
    if size != g.layout.size:
        raise Failure(f"the drawing area is {size[0]} x {size[1]}")

    # Until its first pass the window is empty (black); the first picture
    # it shows must be the selection screen, and it must stay.
    def first_picture(shot):
        if shot.getbbox() is None:
            return None
        if not same(shot, g.assets.selection):
            raise Failure("the first picture in the window is not the selection screen")
        return True
    g.last_expected = g.assets.selection
    g.wait_for("a first picture in the window", first_picture)
    for _ in range(5):
        g.wait_selection()


def choose_scenario(sheet):
    def run(g):
        x, y, w, h = g.layout.cats[sheet].picture_rect
        cases = [  # button, where on the picture's rectangle
            (1, (x + w // 2, y + h // 2)),
            (2, (x, y)),                   # top-left pixel: on the edge, black
            (3, (x + w - 1, y + h - 1)),   # last pixel inside
            (4, (x + w // 2, y + h - 1)),  # wheel up
            (5, (x, y + h // 2)),          # wheel down
        ]
        g.wait_selection()
        for button, point in cases:
            try:
                choose(g, sheet, button, point)
            except Failure as failure:
                raise Failure(f"button {button} at {point}: {failure}")
            go_back(g)
    return run


def scenario_click_outside(g):
    rects = [cat.picture_rect for cat in g.layout.cats.values()]
    w, h = g.layout.size
    points = [g.layout.button_top_left, (w - 1, 0), (0, h - 1)]
    for x, y, rw, rh in rects:  # the pixels just around each picture
        points += [(x - 1, y + rh // 2), (x + rw, y + rh // 2), (x + rw // 2, y - 1),
                   (x + rw // 2, y + rh), (x + rw, y + rh), (x - 1, y - 1)]
    points = [p for p in points if not any(inside(r, p) for r in rects)]
    g.wait_selection()
    for i, point in enumerate(points):
        button = 1 + i % 5
        g.click(point, button)
        # A press is tested where the mouse is once its batch has been taken,
        # so the mouse stays here until the game has run passes past it.
        g.game.wait_passes()
        if not same(g.shot(), g.assets.selection):
            g.last_expected = g.assets.selection
            raise Failure(f"button {button} at {point}, outside every picture, "
                          "changed the selection screen")
    choose(g, "creme")  # and the game did take input all along


def sign(v):
    return (v > 0) - (v < 0)


def scenario_keypad(g):
    g.wait_selection()
    choose(g, "creme")
    g.focus()
    walk_each_way(g, wait_sitting(g, "creme", g.layout.coin_start_rect[:2]))


def walk_each_way(g, scene, name=lambda key: key):
    """From a sitting cat's scene, walks it with each keypad key in turn,
    holding the key named name(key) (another name of the same key, say), until
    it moves, then lets go until it sits; checks the direction it shows and
    how far it went. Returns the last scene."""
    speed = g.layout.speed
    # Rightwards first: the cat stays clear of the coin on the left.
    for key in ["KP_6", "KP_9", "KP_3", "KP_8", "KP_2", "KP_7", "KP_1", "KP_4"]:
        sx, sy, direction = KEYPAD[key]
        start = scene.cat_at
        with g.game.holding(name(key)):
            moving = g.wait_play(f"the cat to move on {name(key)}", lambda s: s.cat_at != start,
                                 sheets=["creme"], coin_hint=scene.coin_at)
        if moving.frame[:2] != ("walk", direction):
            raise Failure(f"{name(key)} shows {moving.frame}, not the walk of direction "
                          f"{direction}")
        scene = wait_sitting(g, "creme", moving.coin_at)
        dx, dy = scene.cat_at[0] - start[0], scene.cat_at[1] - start[1]
        steps = max(abs(dx), abs(dy)) // speed
        if (sign(dx), sign(dy)) != (sx, sy) or dx % speed or dy % speed or \
                (sx and sy and abs(dx) != abs(dy)) or steps < 1:
            raise Failure(f"{name(key)} moved the cat by ({dx}, {dy})")
        print(f"{name(key)}: moved ({dx}, {dy}), then sat")
    return scene


def scenario_other_keys(g):
    g.wait_selection()
    choose(g, "creme")
    g.focus()
    scene = wait_sitting(g, "creme", g.layout.coin_start_rect[:2])
    others = ["Up", "Down", "Left", "Right"] + [str(d) for d in range(1, 10)]
    with g.game.holding(*others):
        # The coin turns one frame per 10 passes: three turns after the keys
        # went down, the game has read them for many passes.
        turns = [scene.coin_frame]

        def still(s):
            if s.cat_at != scene.cat_at or s.frame != resting(g.layout):
                raise Failure(f"with {others} held the cat shows {s.frame} at {s.cat_at}")
            if s.coin_frame != turns[-1]:
                turns.append(s.coin_frame)
            return True if len(turns) > 3 else None
        g.wait_play("the coin to turn three times", still, sheets=["creme"],
                    coin_hint=scene.coin_at)


def collect_coin(g, sheet, scene, start_score):
    """Steers the cat onto the coin until the score text changes; returns the
    scene with the cat sitting again."""
    held = None
    deadline = time.monotonic() + xgame.WAIT_S
    size = g.layout.cat_size
    half_coin = (g.layout.coin_size[0] // 2, g.layout.coin_size[1] // 2)
    near = 2 * g.layout.speed  # close enough on one axis to stop steering along it
    try:
        while scene.score == start_score:
            if time.monotonic() > deadline:
                raise Failure("the cat did not reach the coin")
            cat = scene.cat_centre(size)
            coin = (scene.coin_at[0] + half_coin[0], scene.coin_at[1] + half_coin[1])
            want = tuple(sign(c - p) if abs(c - p) > near else 0 for p, c in zip(cat, coin))
            key = STEER.get(want)
            if key != held:
                if held:
                    g.game.key_up(held)
                held = key
                if key:
                    g.game.key_down(key)
            scene = g.wait_play("the cat on its way to the coin", sheets=[sheet],
                                coin_hint=scene.coin_at)
    finally:
        if held:
            g.game.key_up(held)
    return wait_sitting(g, sheet)


def pick_up(g, sheet, scene):
    after = collect_coin(g, sheet, scene, scene.score)
    print(f"coin collected: score {scene.score} -> {after.score}, "
          f"coin {scene.coin_at} -> {after.coin_at}")
    if after.coin_at == scene.coin_at:
        raise Failure("the coin stayed where it was after the pickup")
    return after


def scored(g, sheet, scene):
    """Collects coins until a pickup raises the score by exactly one. A coin
    that jumps onto the cat is collected again at once; that can make one
    pickup look like two, but never every time."""
    for _ in range(4):
        after = pick_up(g, sheet, scene)
        if after.score == scene.score + 1:
            return after
        if after.score <= scene.score:
            raise Failure(f"the score went from {scene.score} to {after.score}")
        scene = after
    raise Failure("no pickup raised the score by exactly one")


def scenario_coin(g):
    g.wait_selection()
    choose(g, "creme")
    g.focus()
    scene = g.wait_play("the first play screen", sheets=["creme"])
    if scene.score != 0 or scene.coin_at != g.layout.coin_start_rect[:2]:
        raise Failure(f"the play screen starts with {scene}")
    first = pick_up(g, "creme", scene)
    if first.score != 1:
        # Only when the coin jumped onto the cat: then one more pickup has to add one.
        scored(g, "creme", first)


def overlaps(a, b):
    """Two (x, y, w, h) rectangles share at least one pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def scenario_back_keeps_score(g):
    g.wait_selection()
    choose(g, "mauschen")
    g.focus()
    scene = scored(g, "mauschen", g.wait_play("the first play screen", sheets=["mauschen"]))
    # A coin that landed where a new cat starts would be taken by the very
    # first pass after the choice: collect it once more, until it lies clear.
    while overlaps((*scene.coin_at, *g.layout.coin_size), g.layout.cat_start_rect):
        scene = pick_up(g, "mauschen", scene)
    if scene.cat_at == g.layout.cat_start_rect[:2]:
        raise Failure("the cat is back at its start place before going back")
    go_back(g)
    again = choose(g, "clown", button=5)  # wheel step, and another cat
    if (again.score, again.coin_at) != (scene.score, scene.coin_at):
        raise Failure(f"after choosing again: {again}; before going back: {scene}")
    go_back(g)
    again = choose(g, "mauschen")
    if again.score != scene.score:
        raise Failure(f"the score changed from {scene.score} to {again.score}")


def around(*boxes):
    """The box (left, top, right, bottom) around boxes."""
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes))


def box_of(rect):
    x, y, w, h = rect
    return (x, y, x + w, y + h)


def scenario_covered(g):
    # The selection screen changes nothing from pass to pass: only the
    # window's being uncovered can make it show the whole of it again. (A
    # Wayland compositor keeps what a covered window showed: X11 only.)
    if g.game.display.kind != "x11":
        raise Failure("covered is a scenario of X11, where a window loses what another covered")
    g.wait_selection()
    box = around(*(box_of(cat.picture_rect) for cat in g.layout.cats.values()))
    with g.game.covered(box):
        g.wait_for("the window over the cats' pictures",
                   lambda shot: None if same(shot, g.assets.selection) else True)
        g.game.wait_passes()
    g.wait_selection("the whole selection screen after the window over it went away")
    # The play screen with the cat sitting: only the coin turns.
    choose(g, "creme")
    g.focus()
    scene = wait_sitting(g, "creme", g.layout.coin_start_rect[:2])
    box = around(box_of(g.layout.button_rect), g.assets.score_box)
    with g.game.covered(box):
        g.wait_for("the window over the button and the score",
                   lambda shot: True if read_play(g.assets, shot, ["creme"], scene.coin_at) is None
                   else None)
        g.game.wait_passes()
    g.wait_play("the whole play screen after the window over it went away", sheets=["creme"],
                coin_hint=scene.coin_at)


def scenario_close(g):
    # On the selection screen here; the play screen in the second game below.
    g.wait_selection()


# ---- scenarios that end the game otherwise ---------------------------------------------
# Each gets the Player of a game just started and returns once the game has
# ended as it must: exit status 1 and one line of its own on stderr.

def ends_with_one_line(g, wanted):
    """The game ends by itself with status 1 and `wanted` (a line, or a test
    of the line) as all it wrote on stderr."""
    status = g.game.wait_end()
    said = g.game.stderr()
    lines = said.splitlines()
    fits = wanted(lines[0]) if callable(wanted) and len(lines) == 1 else lines == [wanted]
    if status != 1 or not fits or not said.endswith("\n"):
        raise Failure(f"the game ended with {xgame.describe_status(status)} and wrote {said!r}")
    print(f"ended with status 1: {lines[0]}")


def damage_the_forest(work, layout):
    """The selection screen's picture cut in half: a PNG whose pixels end early."""
    path = work.graphics(layout.forest)
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:len(data) // 2])


def ending_damaged_asset(g):
    forest = g.layout.forest
    ends_with_one_line(g, lambda line: line.startswith("tavro: ") and forest in line)


def ending_display_lost(g):
    # While the cat walks, so that every pass shows a frame: showing one may
    # be the first to meet the lost connection, before the next pass's events.
    g.wait_selection()
    start = choose(g, "creme")
    g.focus()
    g.game.key_down("KP_6")
    g.wait_play("the cat walking", lambda scene: scene.cat_at != start.cat_at, sheets=["creme"],
                coin_hint=start.coin_at)
    g.game.display.kill_server()
    ends_with_one_line(g, g.game.display.lost_line())


def no_egl(work):
    """A system whose OpenGL cannot start: libglvnd finds no EGL vendor
    library. SDL's Wayland driver has no framebuffer of its own and needs
    EGL for its window and its renderer."""
    return {"__EGL_VENDOR_LIBRARY_FILENAMES": work.path("no-such-vendor.json")}


def ending_no_renderer(g):
    driver = g.game.display.kind  # SDL's name for the driver of the session

    def names_it(line):
        return line.startswith("tavro: cannot ") and f"the {driver} video driver" in line
    ends_with_one_line(g, names_it)


# name: (what to do to the working directory, given the layout; the environment
# it adds; the check)
ENDINGS = {
    "damaged_asset": (damage_the_forest, None, ending_damaged_asset),
    "display_lost": (None, None, ending_display_lost),
    "no_renderer": (None, no_egl, ending_no_renderer),
}


SCENARIOS = {
    "window": scenario_window,
    "click_outside": scenario_click_outside,
    "keypad": scenario_keypad,
    "other_keys": scenario_other_keys,
    "coin": scenario_coin,
    "back_keeps_score": scenario_back_keeps_score,
    "covered": scenario_covered,
    "close": scenario_close,
}


def play(args, layout, assets, scenario):
    """One game in its own session and working directory: the scenario, then
    SIGTERM, which must end it with status 0, nothing on stderr and no file
    created or changed. A scenario of ENDINGS ends the game itself."""
    damage, extra_env, ending = ENDINGS.get(args.scenario, (None, None, None))
    prepare = None if damage is None else (lambda work: damage(work, layout))
    with xgame.session([args.game], layout.size, graphics=args.graphics, prepare=prepare,
                       kind=args.session, env=extra_env) as game:
        g = Player(game, layout, assets, args.icon)
        try:
            if ending is not None:
                ending(g)
            else:
                scenario(g)
                game.end_cleanly()
            game.work.check_unchanged()
        except Failure:
            if args.artifacts:
                g.save_artifacts(os.path.join(args.artifacts, args.scenario))
            raise


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scenario", help="one of " + ", ".join(sorted([*SCENARIOS, *ENDINGS])) +
                        ", or choose_CAT for any cat of the game's facts")
    parser.add_argument("--game", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--graphics", required=True)
    parser.add_argument("--artifacts")
    parser.add_argument("--icon", help="the window icon's picture (default: "
                        "packaging/tavro.png beside the graphics folder)")
    parser.add_argument("--session", choices=("x11", "wayland"), default="x11",
                        help="an X server of the game's own (default), or a Wayland-only "
                        "session of weston's")
    args = parser.parse_args()
    args.game = os.path.abspath(args.game)
    if args.icon is None:
        args.icon = os.path.join(os.path.dirname(os.path.abspath(args.graphics)), "packaging",
                                 "tavro.png")
    xgame.install_signal_handlers()

    started = time.monotonic()
    try:
        layout = xgame.Layout(args.reference, args.graphics)
        scenarios = {**SCENARIOS, **{f"choose_{name}": choose_scenario(name) for name in layout.cats}}
        if args.scenario not in scenarios and args.scenario not in ENDINGS:
            raise Failure(f"no scenario {args.scenario!r}: the scenarios are "
                          f"{', '.join(sorted([*scenarios, *ENDINGS]))}")
        with tempfile.TemporaryDirectory(prefix="tavro-reference-") as scratch:
            assets = Assets(layout, args.graphics, args.reference, scratch)
            play(args, layout, assets, scenarios.get(args.scenario))
            if args.scenario == "close":
                # The close request from the play screen as well.
                def from_play(g):
                    g.wait_selection()
                    choose(g, "clown")
                play(args, layout, assets, from_play)
    except Failure as failure:
        print(f"FAILED {args.scenario}: {failure}", file=sys.stderr)
        return 1
    print(f"{args.scenario}: passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
