#!/usr/bin/python3
"""Plays the real tavro binary as a player would and checks what it shows.

Each run starts its own Xvfb (a free display found with -displayfd) and one
copy of the game in a fresh working directory that holds a copy of
graphics/. Input goes in through xdotool; every check reads a screenshot and
explains it, pixel for pixel, by pictures built here from the asset files:
the selection screen as the stretched forest with the three pictures keyed
on black, the play screen as the meadow with the score text, the back
button, one coin frame and one cat frame. Where the cat and the coin are is
found by matching their pixels, never assumed. Every wait polls the screen
with a generous limit instead of sleeping.

    play_test.py SCENARIO --game BIN --reference TOOL --graphics DIR [--artifacts DIR]
"""

import argparse
import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

WIDTH, HEIGHT = 1276, 740
WAIT_LIMIT = 60.0  # seconds for any one thing to appear on screen
TOOL_LIMIT = 30.0  # seconds for one xdotool/import call

# What the game's layout promises, in window pixels.
PICTURES = [  # drawing order: sheet chosen, picture file, centre of its rectangle
    ("creme", "tavro_pic.png", (600, 550)),
    ("mauschen", "maus_pic.png", (400, 620)),
    ("clown", "clown_pic.png", (800, 600)),
]
CAT_CENTRE = (400, 300)
COIN_CENTRE = (200, 400)
BUTTON_AT = (20, 20)
SCORE_AT = (700, 30)
FONT_SIZE = 90
SPEED = 4
SCORES = range(0, 12)  # score texts the reader knows

# Keypad key -> (dx, dy) signs and the walk direction it shows.
KEYPAD = {
    "KP_1": (-1, 1, 0), "KP_2": (0, 1, 1), "KP_3": (1, 1, 2), "KP_6": (1, 0, 3),
    "KP_9": (1, -1, 4), "KP_8": (0, -1, 5), "KP_7": (-1, -1, 6), "KP_4": (-1, 0, 7),
}
STEER = {(dx, dy): key for key, (dx, dy, _) in KEYPAD.items()}


class Failure(Exception):
    pass


def from_center(size, centre):
    w, h = size
    return (centre[0] - w // 2, centre[1] - h // 2, w, h)


def inside(rect, point):
    x, y, w, h = rect
    return x <= point[0] < x + w and y <= point[1] < y + h


def same(a, b):
    return ImageChops.difference(a, b).getbbox() is None


def changed_mask(a, b):
    """255 where the two RGB pictures differ in any channel, else 0."""
    r, g, b2 = ImageChops.difference(a, b).split()
    return ImageChops.lighter(ImageChops.lighter(r, g), b2).point(lambda v: 255 if v else 0)


# ---- pictures built from the asset files --------------------------------------------

class Sprite:
    """A frame as the game draws it: opaque colours, black keyed out."""

    def __init__(self, rgb, mask, label=None):
        self.rgb = rgb
        self.mask = mask
        self.label = label
        self.size = rgb.size
        self.box = mask.getbbox() or (0, 0, 0, 0)  # the pixels that show

    def draw(self, canvas, at):
        canvas.paste(self.rgb, at, self.mask)


def _non_black(rgb):
    r, g, b = rgb.split()
    return ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 255 if v else 0)


def cut(sheet, columns, rows, column, row, scale, label=None):
    """One cell (column from 0, row from 1) made opaque on black, enlarged, keyed."""
    cw, ch = sheet.width // columns, sheet.height // rows
    cell = sheet.crop((column * cw, (row - 1) * ch, (column + 1) * cw, row * ch))
    opaque = Image.alpha_composite(Image.new("RGBA", cell.size, (0, 0, 0, 255)), cell)
    big = opaque.convert("RGB").resize((cw * scale, ch * scale), Image.NEAREST)
    return Sprite(big, _non_black(big), label)


class Assets:
    def __init__(self, graphics, reference, scratch):
        def load(name):
            return Image.open(os.path.join(graphics, name)).convert("RGBA")

        def run_reference(*args):
            done = subprocess.run([reference, *args], capture_output=True, text=True,
                                  timeout=TOOL_LIMIT)
            if done.returncode != 0:
                raise Failure(f"tavro_reference {args[0]} failed: {done.stderr.strip()}")

        # Selection screen: the forest stretched without smoothing, the pictures keyed.
        forest = load("forst_for_cats.png").convert("RGB").resize((WIDTH, HEIGHT), Image.NEAREST)
        self.selection = forest.copy()
        self.picture_rects = {}
        for sheet, name, centre in PICTURES:
            pic = load(name)
            rect = from_center(pic.size, centre)
            rgb = pic.convert("RGB")
            shown = ImageChops.multiply(_non_black(rgb), pic.getchannel("A"))
            self.selection.paste(rgb, rect[:2], shown)
            self.picture_rects[sheet] = rect

        # Play screen. The meadow is a JPEG: take it as SDL2_image decodes it.
        meadow_png = os.path.join(scratch, "meadow.png")
        run_reference("decode", os.path.join(graphics, "grass_with_chicken.jpg"), meadow_png)
        self.play_base = Image.open(meadow_png).convert("RGB").crop((0, 0, WIDTH, HEIGHT))
        button = cut(load("buttons.png"), 6, 3, 2, 2, 3)
        self.button_rect = (*BUTTON_AT, *button.size)
        button.draw(self.play_base, BUTTON_AT)

        coin_sheet = load("coin.png")
        self.coins = [cut(coin_sheet, 9, 1, k, 1, 2, label=k) for k in range(9)]
        self.coin_start = from_center(self.coins[0].size, COIN_CENTRE)[:2]

        self.cats = {}
        for sheet, _, _ in PICTURES:
            image = load(sheet + ".png")
            frames = []
            for k in range(6):
                frames.append(cut(image, 4, 21, k % 4, 5 + k // 4, 5, ("sit", k)))
            for d in range(8):
                for k in range(4):
                    frames.append(cut(image, 4, 21, k, 7 + d, 5, ("walk", d, k)))
            for k in range(20):
                frames.append(cut(image, 4, 21, k % 4, 17 + k // 4, 5, ("play", k)))
            self.cats[sheet] = frames
        self.cat_size = self.cats["creme"][0].size
        self.cat_start = from_center(self.cat_size, CAT_CENTRE)[:2]

        prefix = os.path.join(scratch, "score")
        run_reference("text", os.path.join(graphics, "Pixeltype.ttf"), str(FONT_SIZE), prefix,
                      *[f"score: {n}" for n in SCORES])
        self.scores = {}
        for i, n in enumerate(SCORES):
            glyphs = Image.open(f"{prefix}{i}.png").convert("RGBA")
            self.scores[n] = Sprite(Image.new("RGB", glyphs.size), glyphs.getchannel("A"))
        widest = max(s.size[0] for s in self.scores.values())
        tallest = max(s.size[1] for s in self.scores.values())
        self.score_box = (SCORE_AT[0], SCORE_AT[1], SCORE_AT[0] + widest, SCORE_AT[1] + tallest)
        self._text_bases = {}

    def text_base(self, n):
        """The play screen without coin and cat, showing score n."""
        if n not in self._text_bases:
            base = self.play_base.copy()
            self.scores[n].draw(base, SCORE_AT)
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
    x0, y0, x1, y1 = assets.score_box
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
                    for at in candidates(box, frame, 7, lattice=SPEED):
                        if shows(shot, with_coin, frame, at):
                            whole = with_coin.copy()
                            frame.draw(whole, at)
                            if same(shot, whole):
                                return Scene(score, sheet, frame.label, at, coin.label, coin_at)
    return None


# ---- one game under its own X server --------------------------------------------------

def _die_with_parent():
    # A harness killed outright (a CTest timeout) must not leave the X server
    # or the game behind.
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Game:
    def __init__(self, args, assets):
        self.args = args
        self.assets = assets
        self.xvfb = None
        self.game = None
        self.last_shot = None
        self.last_expected = None
        self.stderr_file = None
        self.workdir = tempfile.mkdtemp(prefix="tavro-play-")
        try:
            shutil.copytree(args.graphics, os.path.join(self.workdir, "graphics"))
            self.files_before = self.listing()
            self._start_xvfb()
            self.env = dict(os.environ, DISPLAY=f":{self.display}")
            self.env.pop("SDL_VIDEODRIVER", None)
            self.stderr_file = tempfile.TemporaryFile()  # outside the working directory
            self.game = subprocess.Popen([args.game], cwd=self.workdir, env=self.env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=self.stderr_file, preexec_fn=_die_with_parent)
            self.window = self._find_window()
        except BaseException:
            self.shut_down()
            raise

    def listing(self):
        found = []
        for root, dirs, files in os.walk(self.workdir):
            found += [os.path.relpath(os.path.join(root, f), self.workdir) for f in dirs + files]
        return sorted(found)

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x900x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT_LIMIT
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                raise Failure("Xvfb did not report its display")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure(f"Xvfb ended with status {self.xvfb.wait()} before it was ready")
            number += chunk
        os.close(read_end)
        self.display = int(number)

    def tool(self, *command):
        done = subprocess.run(command, env=self.env, capture_output=True, timeout=TOOL_LIMIT)
        if done.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {done.stderr.decode().strip()}")
        return done.stdout

    def check_running(self):
        if self.game.poll() is not None:
            raise Failure(f"the game ended with status {self.game.returncode}: {self.stderr()}")

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode(errors="replace").strip()

    def _find_window(self):
        deadline = time.monotonic() + WAIT_LIMIT
        while time.monotonic() < deadline:
            self.check_running()
            done = subprocess.run(["xdotool", "search", "--name", "^tavro$"], env=self.env,
                                  capture_output=True, text=True, timeout=TOOL_LIMIT)
            ids = done.stdout.split()
            if done.returncode == 0 and ids:
                return ids[0]
            time.sleep(0.05)
        raise Failure('no window titled "tavro" appeared')

    # ---- looking -------------------------------------------------------------------

    def shot(self):
        raw = subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"],
                             env=self.env, capture_output=True, timeout=TOOL_LIMIT).stdout
        if len(raw) != WIDTH * HEIGHT * 3:
            return None  # not mapped yet, or the wrong size: the callers say which
        self.last_shot = Image.frombytes("RGB", (WIDTH, HEIGHT), raw)
        return self.last_shot

    def wait_for(self, what, look, limit=WAIT_LIMIT):
        """Polls screenshots until look(shot) returns something other than None."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            self.check_running()
            shot = self.shot()
            if shot is not None:
                found = look(shot)
                if found is not None:
                    return found
            time.sleep(0.01)
        raise Failure(f"waited {limit:.0f} s for {what}")

    def wait_selection(self, what="the selection screen"):
        self.last_expected = self.assets.selection
        return self.wait_for(what, lambda s: True if same(s, self.assets.selection) else None)

    def wait_play(self, what, test=lambda scene: True, sheets=None, coin_hint=None):
        sheets = sheets or [p[0] for p in PICTURES]

        def look(shot):
            scene = read_play(self.assets, shot, sheets, coin_hint)
            return scene if scene is not None and test(scene) else None
        self.last_expected = None
        return self.wait_for(what, look)

    def wait_passes(self, switches=40):
        """Waits until the game's main thread has blocked `switches` more times.
        It blocks at least once a pass (the frame clock, presenting the
        window), so this outlasts some passes where the screen shows none."""
        status = f"/proc/{self.game.pid}/task/{self.game.pid}/status"

        def count():
            with open(status) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        return int(line.split()[1])
            raise Failure(f"no voluntary_ctxt_switches in {status}")
        target = count() + switches
        deadline = time.monotonic() + WAIT_LIMIT
        while count() < target:
            self.check_running()
            if time.monotonic() > deadline:
                raise Failure("the game ran no passes")
            time.sleep(0.01)

    # ---- input ---------------------------------------------------------------------

    def click(self, point, button=1):
        self.tool("xdotool", "mousemove", "--window", self.window, str(point[0]), str(point[1]),
                  "click", str(button))

    def point_at(self, point):
        self.tool("xdotool", "mousemove", "--window", self.window, str(point[0]), str(point[1]))

    def keys(self, action, names):
        self.tool("xdotool", action, *names)

    def focus(self):
        # Keys go to the window under the pointer without a window manager;
        # keep the pointer inside the meadow, away from the back button.
        self.point_at((WIDTH - 60, HEIGHT - 40))
        self.tool("xdotool", "windowfocus", self.window)

    # ---- ending --------------------------------------------------------------------

    def close(self, limit=WAIT_LIMIT):
        """Sends SIGTERM, the close request, and returns the exit status."""
        self.game.send_signal(signal.SIGTERM)
        try:
            return self.game.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game did not end within {limit:.0f} s of SIGTERM")

    def save_artifacts(self, directory):
        os.makedirs(directory, exist_ok=True)
        if self.last_shot is not None:
            self.last_shot.save(os.path.join(directory, "last-shot.png"))
        if self.last_expected is not None:
            self.last_expected.save(os.path.join(directory, "expected.png"))
            if self.last_shot is not None:
                changed_mask(self.last_shot, self.last_expected).save(
                    os.path.join(directory, "difference.png"))
        with open(os.path.join(directory, "game-stderr.txt"), "w") as f:
            f.write(self.stderr())

    def shut_down(self):
        for proc in (self.game, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.kill()
                proc.wait()
        if self.stderr_file is not None:
            self.stderr_file.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


# ---- scenarios -------------------------------------------------------------------------

def centre_of(rect):
    return (rect[0] + rect[2] // 2, rect[1] + rect[3] // 2)


def choose(g, sheet, button=1, point=None):
    """Clicks a picture and waits for the play screen; returns the scene."""
    rect = g.assets.picture_rects[sheet]
    g.click(point or centre_of(rect), button)
    scene = g.wait_play(f"the play screen after clicking the {sheet} picture")
    if scene.sheet != sheet:
        raise Failure(f"clicking the {sheet} picture chose {scene.sheet}")
    if scene.cat_at != g.assets.cat_start:
        raise Failure(f"the new cat stands at {scene.cat_at}, not at {g.assets.cat_start}")
    return scene


def go_back(g):
    g.click(centre_of(g.assets.button_rect))
    g.wait_selection("the selection screen after the back button")


def wait_sitting(g, sheet, coin_hint=None):
    return g.wait_play(f"the {sheet} cat to sit", lambda s: s.frame == ("sit", 5),
                       sheets=[sheet], coin_hint=coin_hint)


def scenario_window(g):
    name = g.tool("xdotool", "getwindowname", g.window).decode().strip()
    if name != "tavro":
        raise Failure(f'the window is titled "{name}"')
    info = g.tool("xwininfo", "-id", g.window).decode()
    size = {line.split(":")[0].strip(): line.split(":")[1].strip()
            for line in info.splitlines() if ":" in line}
    if (size.get("Width"), size.get("Height")) != (str(WIDTH), str(HEIGHT)):
        raise Failure(f"the drawing area is {size.get('Width')} x {size.get('Height')}")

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
        x, y, w, h = g.assets.picture_rects[sheet]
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
    rects = g.assets.picture_rects
    points = [BUTTON_AT, (WIDTH - 1, 0), (0, HEIGHT - 1)]
    for x, y, w, h in rects.values():  # the pixels just around each picture
        points += [(x - 1, y + h // 2), (x + w, y + h // 2), (x + w // 2, y - 1),
                   (x + w // 2, y + h), (x + w, y + h), (x - 1, y - 1)]
    points = [p for p in points if not any(inside(r, p) for r in rects.values())]
    g.wait_selection()
    for i, point in enumerate(points):
        button = 1 + i % 5
        g.click(point, button)
        # A press is tested where the mouse is once its batch has been taken,
        # so the mouse stays here until the game has run passes past it.
        g.wait_passes()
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
    scene = wait_sitting(g, "creme", g.assets.coin_start)
    # Rightwards first: the cat stays clear of the coin on the left.
    for key in ["KP_6", "KP_9", "KP_3", "KP_8", "KP_2", "KP_7", "KP_1", "KP_4"]:
        sx, sy, direction = KEYPAD[key]
        start = scene.cat_at
        g.keys("keydown", [key])
        try:
            moving = g.wait_play(f"the cat to move on {key}", lambda s: s.cat_at != start,
                                 sheets=["creme"], coin_hint=scene.coin_at)
        finally:
            g.keys("keyup", [key])
        if moving.frame[:2] != ("walk", direction):
            raise Failure(f"{key} shows {moving.frame}, not the walk of direction {direction}")
        scene = wait_sitting(g, "creme", moving.coin_at)
        dx, dy = scene.cat_at[0] - start[0], scene.cat_at[1] - start[1]
        steps = max(abs(dx), abs(dy)) // SPEED
        if (sign(dx), sign(dy)) != (sx, sy) or dx % SPEED or dy % SPEED or \
                (sx and sy and abs(dx) != abs(dy)) or steps < 1:
            raise Failure(f"{key} moved the cat by ({dx}, {dy})")
        print(f"{key}: moved ({dx}, {dy}), then sat")


def scenario_other_keys(g):
    g.wait_selection()
    choose(g, "creme")
    g.focus()
    scene = wait_sitting(g, "creme", g.assets.coin_start)
    others = ["Up", "Down", "Left", "Right"] + [str(d) for d in range(1, 10)]
    g.keys("keydown", others)
    try:
        # The coin turns one frame per 10 passes: three turns after the keys
        # went down, the game has read them for many passes.
        turns = [scene.coin_frame]

        def still(s):
            if s.cat_at != scene.cat_at or s.frame != ("sit", 5):
                raise Failure(f"with {others} held the cat shows {s.frame} at {s.cat_at}")
            if s.coin_frame != turns[-1]:
                turns.append(s.coin_frame)
            return True if len(turns) > 3 else None
        g.wait_play("the coin to turn three times", still, sheets=["creme"],
                    coin_hint=scene.coin_at)
    finally:
        g.keys("keyup", others)


def collect_coin(g, sheet, scene, start_score):
    """Steers the cat onto the coin until the score text changes; returns the
    scene with the cat sitting again."""
    held = None
    deadline = time.monotonic() + WAIT_LIMIT
    size = g.assets.cat_size
    try:
        while scene.score == start_score:
            if time.monotonic() > deadline:
                raise Failure("the cat did not reach the coin")
            cat = scene.cat_centre(size)
            coin = (scene.coin_at[0] + 16, scene.coin_at[1] + 16)
            want = tuple(sign(c - p) if abs(c - p) > 8 else 0 for p, c in zip(cat, coin))
            key = STEER.get(want)
            if key != held:
                if held:
                    g.keys("keyup", [held])
                held = key
                if key:
                    g.keys("keydown", [key])
            scene = g.wait_play("the cat on its way to the coin", sheets=[sheet],
                                coin_hint=scene.coin_at)
    finally:
        if held:
            g.keys("keyup", [held])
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
    if scene.score != 0 or scene.coin_at != g.assets.coin_start:
        raise Failure(f"the play screen starts with {scene}")
    first = pick_up(g, "creme", scene)
    if first.score != 1:
        # Only when the coin jumped onto the cat: then one more pickup has to add one.
        scored(g, "creme", first)


def scenario_back_keeps_score(g):
    g.wait_selection()
    choose(g, "mauschen")
    g.focus()
    scene = scored(g, "mauschen", g.wait_play("the first play screen", sheets=["mauschen"]))
    if scene.cat_at == g.assets.cat_start:
        raise Failure("the cat is back at its start place before going back")
    go_back(g)
    again = choose(g, "clown", button=5)  # wheel step, and another cat
    if (again.score, again.coin_at) != (scene.score, scene.coin_at):
        raise Failure(f"after choosing again: {again}; before going back: {scene}")
    go_back(g)
    again = choose(g, "mauschen")
    if again.score != scene.score:
        raise Failure(f"the score changed from {scene.score} to {again.score}")


def scenario_close(g):
    # On the selection screen here; the play screen in the second game below.
    g.wait_selection()


SCENARIOS = {
    "window": scenario_window,
    "choose_creme": choose_scenario("creme"),
    "choose_mauschen": choose_scenario("mauschen"),
    "choose_clown": choose_scenario("clown"),
    "click_outside": scenario_click_outside,
    "keypad": scenario_keypad,
    "other_keys": scenario_other_keys,
    "coin": scenario_coin,
    "back_keeps_score": scenario_back_keeps_score,
    "close": scenario_close,
}


def play(args, assets, scenario):
    g = None
    try:
        g = Game(args, assets)
        scenario(g)
        status = g.close()
        if status != 0:
            raise Failure(f"SIGTERM ended the game with status {status}: {g.stderr()}")
        if g.stderr():
            raise Failure(f"the game wrote on stderr: {g.stderr()}")
        if g.listing() != g.files_before:
            raise Failure(f"the game created files: {set(g.listing()) - set(g.files_before)}")
    except Failure:
        if g is not None and args.artifacts:
            g.save_artifacts(os.path.join(args.artifacts, args.scenario))
        raise
    finally:
        if g is not None:
            g.shut_down()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--game", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--graphics", required=True)
    parser.add_argument("--artifacts")
    args = parser.parse_args()
    args.game = os.path.abspath(args.game)

    # A CTest timeout or ^C still runs the clean-up below.
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda number, frame: sys.exit(f"stopped by signal {number}"))

    started = time.monotonic()
    try:
        with tempfile.TemporaryDirectory(prefix="tavro-reference-") as scratch:
            assets = Assets(args.graphics, args.reference, scratch)
            play(args, assets, SCENARIOS[args.scenario])
            if args.scenario == "close":
                # The close request from the play screen as well.
                def from_play(g):
                    g.wait_selection()
                    choose(g, "clown")
                play(args, assets, from_play)
    except Failure as failure:
        print(f"FAILED {args.scenario}: {failure}", file=sys.stderr)
        return 1
    print(f"{args.scenario}: passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
