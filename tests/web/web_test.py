#!/usr/bin/python3
"""The browser build of tavro, played in headless Chromium and checked
against the desktop game.

    web_test.py --web DIR --game BIN --reference TOOL --graphics DIR [unittest args]

DIR is build-web/ after scripts/build-web.sh; the tests serve what its
tavro-web.zip holds, as a player's web server would. BIN is a desktop build
of the same sources and TOOL its tavro_reference: the desktop game runs under
Xvfb (tests/harness/xgame.py) for the pictures and error lines the page must
match, and tavro_reference tells where the game puts things.

Every wait polls for what it expects with a generous limit. The figures the
tests measure (download size, time to the first frame, passes a second) are
printed as "figure:" lines.
"""

import argparse
import os
import shutil
import struct
import sys
import tempfile
import unittest
import zipfile

from PIL import Image, ImageChops

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
import xgame  # noqa: E402
import summary  # noqa: E402
import browser as web  # noqa: E402

MAX_DOWNLOAD_BYTES = 2 * 1000 * 1000
MAX_FIRST_FRAME_MS = 1000.0
PASS_RATE = (58.0, 62.0)
MIN_PASS_GAP_MS = 16.0
PLAYER_FILES = ["index.html", "tavro.js", "tavro.wasm", "tavro.data"]

# Keypad digit -> (dx, dy) in units of the speed, and the walk cycle it shows
# (src/rules/movement.cpp).
KEYPAD = {
    9: (1, -1, 4), 8: (0, -1, 5), 7: (-1, -1, 6), 6: (1, 0, 3),
    4: (-1, 0, 7), 3: (1, 1, 2), 2: (0, 1, 1), 1: (-1, 1, 0),
}
# Each key and then the opposite one, so that the cat stays near its start.
WALK_ORDER = [8, 2, 4, 6, 7, 3, 9, 1]

ARGS = None
FIXTURE = None


def figure(text):
    print(f"figure: {text}", file=sys.stderr, flush=True)


# ---- pictures built from the asset files ---------------------------------------------

class Sprite:
    """A frame as the game draws it: opaque colours, black keyed out."""

    def __init__(self, rgb, label):
        self.rgb = rgb
        self.size = rgb.size
        self.label = label
        r, g, b = rgb.split()
        self.mask = ImageChops.lighter(ImageChops.lighter(r, g), b).point(
            lambda v: 255 if v else 0)

    def shown_at(self, picture, at):
        """Whether `picture` shows this frame's visible pixels at `at`."""
        x, y = at
        if x < 0 or y < 0 or x + self.size[0] > picture.width or y + self.size[1] > picture.height:
            return False
        diff = ImageChops.difference(picture.crop((x, y, x + self.size[0], y + self.size[1])),
                                     self.rgb)
        r, g, b = diff.split()
        misses = ImageChops.multiply(ImageChops.lighter(ImageChops.lighter(r, g), b), self.mask)
        return misses.getbbox() is None


def cut(sheet, grid, column, row, label):
    """One cell (column from 0, row from 1) made opaque on black and enlarged."""
    cw, ch = sheet.width // grid.columns, sheet.height // grid.rows
    cell = sheet.crop((column * cw, (row - 1) * ch, (column + 1) * cw, row * ch))
    opaque = Image.alpha_composite(Image.new("RGBA", cell.size, (0, 0, 0, 255)), cell)
    big = opaque.convert("RGB").resize((cw * grid.scale, ch * grid.scale), Image.NEAREST)
    return Sprite(big, label)


def cat_frames(layout, graphics, sheet):
    """label -> Sprite for every frame of one cat: ("sit", k), ("walk", d, k), ("play", k)."""
    image = Image.open(os.path.join(graphics, sheet)).convert("RGBA")
    frames = {}
    for k, (column, row) in enumerate(layout.cat_sit_cells):
        frames[("sit", k)] = cut(image, layout.cat_cut, column, row, ("sit", k))
    for d, cycle in enumerate(layout.cat_walk_cells):
        for k, (column, row) in enumerate(cycle):
            frames[("walk", d, k)] = cut(image, layout.cat_cut, column, row, ("walk", d, k))
    for k, (column, row) in enumerate(layout.cat_play_cells):
        frames[("play", k)] = cut(image, layout.cat_cut, column, row, ("play", k))
    return frames


def picture_of(shot):
    return Image.frombytes("RGB", shot.size, shot.rgb)


def difference_box(a, b):
    return ImageChops.difference(a, b).getbbox()


def blank_out(picture, rects):
    out = picture.copy()
    for x, y, w, h in rects:
        out.paste((0, 0, 0), (x, y, x + w, y + h))
    return out


# ---- damaged copies of the art ---------------------------------------------------------

def png_with_bad_checksum(data):
    """The same PNG with one byte of its first IDAT chunk's data changed."""
    at = 8
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        if tag == b"IDAT" and length > 0:
            spot = at + 8 + length // 2
            return data[:spot] + bytes([data[spot] ^ 0xFF]) + data[spot + 1:]
        at += 12 + length
    raise xgame.Failure("no IDAT chunk")


def jpeg_cut_off(data):
    """The same JPEG, same size, with its end-of-image marker gone."""
    return data[:-2] + b"\0\0"


def jpeg_second_half_zeroed(data):
    half = len(data) // 2
    return data[:half] + bytes(len(data) - half)


DAMAGES = {  # case -> (file, damage, failing at start-up)
    "forest": ("forst_for_cats.png", png_with_bad_checksum, True),
    "meadow": ("grass_with_chicken.jpg", jpeg_cut_off, True),
    "meadow-half": ("grass_with_chicken.jpg", jpeg_second_half_zeroed, True),
    "creme": ("creme.png", png_with_bad_checksum, False),
}


def damage_package(folder, graphics, name, damage):
    """Damages graphics/<name> inside the packed tavro.data of `folder`; the
    size stays the same, so the package's table of contents still fits."""
    with open(os.path.join(graphics, name), "rb") as f:
        original = f.read()
    data_path = os.path.join(folder, "tavro.data")
    with open(data_path, "rb") as f:
        packed = f.read()
    at = packed.find(original)
    if at < 0 or packed.find(original, at + 1) >= 0:
        raise xgame.Failure(f"{name} is not packed exactly once in {data_path}")
    damaged = damage(original)
    assert len(damaged) == len(original)
    with open(data_path, "wb") as f:
        f.write(packed[:at] + damaged + packed[at + len(original):])
    return damaged


# ---- what the desktop game shows ------------------------------------------------------

class Desktop:
    """Screens and error lines of the desktop game, for the same inputs."""

    def __init__(self, args, layout):
        size = layout.size
        with xgame.session([args.game], size, graphics=args.graphics) as game:
            self.forest = picture_of(game.wait_first_screen())
            game.click(layout.cats["creme"].centre)
            shot = game.wait_change("the play screen after choosing creme", game.last_shot)
            self.meadow_creme = picture_of(shot)
        self.errors = {}
        for case, (name, damage, at_start) in DAMAGES.items():
            work = xgame.Workdir(args.graphics)
            try:
                with open(work.graphics(name), "rb") as f:
                    data = f.read()
                with open(work.graphics(name), "wb") as f:
                    f.write(damage(data))
                if at_start:
                    env = xgame.environment(SDL_VIDEODRIVER="dummy")
                    rc = xgame.run_to_end([args.game], work, env)
                else:
                    with xgame.session([args.game], size, work=work) as game:
                        game.wait_first_screen()
                        game.click(layout.cats["creme"].centre)
                        rc = game.wait_end()
                if rc != 1:
                    raise xgame.Failure(f"the desktop game with a damaged {name} ended with {rc}")
                self.errors[case] = work.stderr().strip()
            finally:
                work.close()


# ---- the fixture: served files, the browser, the references -------------------------------

class Fixture:
    def __init__(self, args):
        self.args = args
        self.layout = xgame.Layout(args.reference, args.graphics)
        self.root = tempfile.mkdtemp(prefix="tavro-web-test-")
        try:
            package = os.path.join(args.web, "tavro-web.zip")
            with zipfile.ZipFile(package) as z:
                z.extractall(self.root)
            self.good = os.path.join(self.root, "tavro-web")
            for case, (name, damage, _) in DAMAGES.items():
                folder = os.path.join(self.root, f"damaged-{case}")
                shutil.copytree(self.good, folder)
                damage_package(folder, args.graphics, name, damage)
            self.frames = {cat.name: cat_frames(self.layout, args.graphics, cat.sheet)
                           for cat in self.layout.cats.values()}
            self.desktop = Desktop(args, self.layout)
            self.server = web.Server(self.root)
            self.browser = web.Browser()
        except BaseException:
            shutil.rmtree(self.root, ignore_errors=True)
            raise

    def url(self, folder="tavro-web"):
        return self.server.url(f"{folder}/index.html")

    def close(self):
        try:
            self.browser.close()
        finally:
            self.server.close()
            shutil.rmtree(self.root, ignore_errors=True)


def setUpModule():
    global FIXTURE
    xgame.install_signal_handlers()
    FIXTURE = Fixture(ARGS)


def tearDownModule():
    if FIXTURE is not None:
        FIXTURE.close()


class PageTest(unittest.TestCase):
    """Helpers shared by the cases: one browser, a fresh page for each test."""

    def setUp(self):
        self.f = FIXTURE
        self.b = FIXTURE.browser
        self.layout = FIXTURE.layout

    def tearDown(self):
        self.b.release_all()

    def open(self, folder="tavro-web"):
        self.b.open(self.f.url(folder))

    def open_game(self):
        self.open()
        self.b.wait_first_pass()

    def severe_console(self):
        return [m for level, m in self.b.console() if level == "SEVERE"]

    def check_clean_console(self):
        self.assertEqual(self.severe_console(), [])
        self.assertEqual(self.b.page_errors(), [])

    def wait_picture(self, what, test):
        """Polls the canvas until test(picture) gives something other than None;
        returns (passes, picture, that)."""
        def look():
            n, picture = self.b.sample()
            found = test(picture)
            return None if found is None else (n, picture, found)
        return web.poll(what, look)

    def find_cat(self, picture, cat, places, labels=None):
        """(place, frame label) of the first place in `places` where one of the
        cat's frames (those in `labels`, else all) shows, or None."""
        frames = self.f.frames[cat]
        chosen = [frames[k] for k in labels] if labels is not None else list(frames.values())
        for at in places:
            for frame in chosen:
                if frame.shown_at(picture, at):
                    return at, frame.label
        return None

    def choose(self, cat, button=1, point=None):
        """Presses a cat's picture (at its centre unless `point` is given);
        returns the first sample that shows the cat at its start place."""
        self.b.press(point or self.layout.cats[cat].centre, button)
        start = self.layout.cat_start_rect[:2]
        return self.wait_picture(f"{cat} on the meadow at {start}",
                                 lambda p: self.find_cat(p, cat, [start]))

    def wait_forest(self, what):
        forest = self.f.desktop.forest
        return self.wait_picture(what, lambda p: True if difference_box(p, forest) is None
                                 else None)


class Page(PageTest):
    def test_page_loads_and_measures_up(self):
        self.open()
        n = self.b.wait_first_pass()
        self.assertGreaterEqual(n, 1)
        self.assertEqual(self.b.driver.title, "tavro")
        size = self.b.js("const c = document.getElementById('canvas');"
                         "return [c.width, c.height];")
        self.assertEqual(tuple(size), self.layout.size)
        left, top, width, height = self.b.canvas_box()
        self.assertEqual((width, height), self.layout.size, "the canvas is shown scaled")
        viewport = self.b.js("return document.documentElement.clientWidth")
        self.assertAlmostEqual(left, viewport - (left + width), delta=1, msg="not centred")
        controls = self.b.js("const r = document.getElementById('controls')"
                             ".getBoundingClientRect();"
                             "const line = parseFloat(getComputedStyle("
                             "document.getElementById('controls')).lineHeight);"
                             "return [r.top, r.height, line];")
        self.assertGreaterEqual(controls[0], top + height, "the controls are not under the canvas")
        self.assertLessEqual(controls[1], controls[2] * 1.5, "the controls take more than a line")
        self.assertTrue(self.b.js("return document.getElementById('loading').hidden"))
        self.assertEqual(self.b.js("return document.activeElement.id"), "canvas")

        # What a player downloads, uncompressed, as the page itself saw it.
        sizes = self.b.js(
            "const all = performance.getEntriesByType('navigation')"
            ".concat(performance.getEntriesByType('resource'));"
            "return all.map(e => [e.name.split('/').pop(), e.decodedBodySize]);")
        fetched = dict(sizes)
        for name in PLAYER_FILES:
            self.assertIn(name, fetched)
        total = sum(fetched.values())
        figure(f"download {total} bytes in {len(sizes)} files "
               + ", ".join(f"{k} {v}" for k, v in sorted(fetched.items())))
        self.assertLessEqual(total, MAX_DOWNLOAD_BYTES)

        first_ms = self.b.pass_times()[0][1]
        figure(f"first frame {first_ms:.0f} ms after navigation")
        self.assertLessEqual(first_ms, MAX_FIRST_FRAME_MS)
        self.check_clean_console()

    def test_progress_bar_while_the_files_load(self):
        # About 0.8 MB/s: the page takes a couple of seconds to arrive.
        self.b.cdp("Network.emulateNetworkConditions", offline=False, latency=20,
                   downloadThroughput=800_000, uploadThroughput=800_000)
        try:
            self.b.driver.get("about:blank")
            self.b.js("window.location.href = arguments[0]", self.f.url())

            def part_way():
                state = self.b.js(
                    "const p = document.getElementById('progress');"
                    "const l = document.getElementById('loading');"
                    "return p && l ? [l.hidden, p.value] : null;")
                return state if state and not state[0] and 0.05 < state[1] < 0.95 else None
            web.poll("the progress bar part of the way", part_way)
            self.assertEqual(self.b.passes(), 0)
        finally:
            self.b.cdp("Network.emulateNetworkConditions", offline=False, latency=0,
                       downloadThroughput=-1, uploadThroughput=-1)
        self.b.wait_first_pass()
        self.assertTrue(self.b.js("return document.getElementById('loading').hidden"))
        self.check_clean_console()


class Screens(PageTest):
    def test_forest_screen_is_the_desktop_games(self):
        self.open_game()
        forest = self.f.desktop.forest
        self.wait_forest("the forest screen")
        shown = self.b.screenshot_canvas()
        self.assertEqual(shown.size, forest.size)
        self.assertIsNone(difference_box(shown, forest), "the screen shows other pixels")

    def test_a_press_on_each_cat_shows_it_on_the_meadow(self):
        # Buttons 1, 2 and 3, one for each cat.
        for (name, cat), button in zip(self.layout.cats.items(), (1, 3, 2)):
            with self.subTest(cat=name, button=button):
                self.open_game()
                self.wait_forest("the forest screen")
                _, picture, _ = self.choose(name, button)
                start = self.layout.cat_start_rect[:2]
                for other in self.layout.cats:
                    if other != name:
                        self.assertIsNone(self.find_cat(picture, other, [start]),
                                          f"{other} shows instead")
                if name == "creme":
                    # Away from the cat and the coin, which move, the meadow,
                    # the score and the back button are the desktop's pixels.
                    moving = [self.layout.cat_start_rect, self.layout.coin_start_rect]
                    self.assertIsNone(difference_box(
                        blank_out(picture, moving),
                        blank_out(self.f.desktop.meadow_creme, moving)),
                        "the meadow differs from the desktop game's")

    def test_a_wheel_step_is_a_press(self):
        # Browsers give a wheel step as 50 to 120 pixels or so, either way;
        # each is one press: on a cat it chooses it, on the button it goes back.
        self.open_game()
        self.wait_forest("the forest screen")
        centre = self.layout.cats["clown"].centre
        start = self.layout.cat_start_rect[:2]
        # Sideways steps are no presses.
        self.b.wheel(centre, delta_x=120)
        self.b.wait_passes(10)
        self.wait_forest("the forest screen after a sideways wheel step")
        for delta in (120, -120, 100, 53, -50):
            with self.subTest(delta_y=delta):
                self.b.wheel(centre, delta_y=delta)
                self.wait_picture(f"clown on the meadow after a wheel step of {delta}",
                                  lambda p: self.find_cat(p, "clown", [start]))
                self.b.wheel(self.layout.button_centre(), delta_y=delta)
                self.wait_forest(f"the forest screen after a wheel step of {delta} on the button")

    def test_the_back_button_returns_to_the_forest(self):
        self.open_game()
        self.choose("mauschen")
        self.b.press(self.layout.button_centre())
        self.wait_forest("the forest screen after the back button")
        self.check_clean_console()


class Keypad(PageTest):
    def line(self, start, dx, dy, count=400):
        speed = self.layout.speed
        return [(start[0] + k * speed * dx, start[1] + k * speed * dy) for k in range(count)]

    def where(self, picture, cat, start, dx, dy, labels):
        found = self.find_cat(picture, cat, self.line(start, dx, dy), labels)
        self.assertIsNotNone(found, f"{cat} is nowhere on its way from {start}")
        return found

    def test_walking_moves_the_cat_a_speed_step_a_pass(self):
        cat = "creme"
        self.open_game()
        self.choose(cat)
        frames = self.f.frames[cat]
        at = self.layout.cat_start_rect[:2]
        speed = self.layout.speed
        for numlock in (True, False):
            for digit in WALK_ORDER:
                dx, dy, cycle = KEYPAD[digit]
                walk = [k for k in frames if k[:2] == ("walk", cycle)]
                resting = walk + [k for k in frames if k[0] == "sit"]
                with self.subTest(key=digit, numlock=numlock):
                    self.b.key_down(digit, numlock)
                    try:
                        self.b.wait_passes(3)
                        n1, first = self.b.sample()
                        at1, _ = self.where(first, cat, at, dx, dy, walk)
                        self.b.wait_passes(12, since=n1)
                        n2, second = self.b.sample()
                        moved = (at1[0] + (n2 - n1) * speed * dx, at1[1] + (n2 - n1) * speed * dy)
                        self.assertIsNotNone(
                            self.find_cat(second, cat, [moved], walk),
                            f"{n2 - n1} passes after {at1} the cat is not at {moved}")
                    finally:
                        self.b.key_up(digit, numlock)
                    # Let go, it stays where it is.
                    n3 = self.b.wait_passes(3)
                    at, _ = self.where(self.b.sample()[1], cat, moved, dx, dy, resting)
                    self.b.wait_passes(10, since=n3)
                    self.assertIsNotNone(self.find_cat(self.b.sample()[1], cat, [at], resting),
                                         "the cat moved with no key held")

    def test_keypad_5_plays(self):
        cat = "clown"
        self.open_game()
        self.choose(cat)
        at = [self.layout.cat_start_rect[:2]]
        frames = self.f.frames[cat]
        sit = [k for k in frames if k[0] == "sit"]
        play = [k for k in frames if k[0] == "play"]
        self.wait_picture("the cat sitting", lambda p: self.find_cat(p, cat, at, sit))
        for numlock in (True, False):
            with self.subTest(numlock=numlock):
                self.b.key_down(5, numlock)
                try:
                    self.wait_picture("the cat playing", lambda p: self.find_cat(p, cat, at, play))
                finally:
                    self.b.key_up(5, numlock)
                self.wait_picture("the cat sitting again after playing",
                                  lambda p: self.find_cat(p, cat, at, sit))

    def test_the_canvas_keeps_the_keyboard_and_a_click_gives_it_back(self):
        cat = "mauschen"
        self.open_game()
        self.choose(cat)
        at = self.layout.cat_start_rect[:2]
        right = [k for k in self.f.frames[cat] if k[0] == "sit" or k[:2] == ("walk", 3)]
        self.assertEqual(self.b.js("return document.activeElement.id"), "canvas")
        self.b.click_element("controls")  # somewhere else on the page
        self.assertNotEqual(self.b.js("return document.activeElement.id"), "canvas")
        self.b.key_down(6)
        n = self.b.wait_passes(15)
        self.b.key_up(6)
        self.assertIsNotNone(self.find_cat(self.b.sample()[1], cat, [at]),
                             "keys reached the game without the focus")
        self.b.wait_passes(1, since=n)
        # A click on the meadow (away from the button) gives the focus back.
        self.b.press((self.layout.width // 2, self.layout.height - 10))
        self.assertEqual(self.b.js("return document.activeElement.id"), "canvas")
        self.b.key_down(6)
        try:
            self.wait_picture("the cat walking right again",
                              lambda p: self.find_cat(p, cat, self.line(at, 1, 0)[1:], right))
        finally:
            self.b.key_up(6)

    def test_neither_keypad_nor_wheel_scrolls_the_page(self):
        self.b.driver.set_window_size(1000, 700)  # the page is larger than the window
        try:
            self.open_game()
            self.assertGreater(self.b.js("return document.scrollingElement.scrollHeight"),
                               self.b.js("return window.innerHeight"))
            self.assertEqual(self.b.js("return [scrollX, scrollY]"), [0, 0])
            # The top of the picture, which this window shows.
            x, y, w, _ = self.layout.cats["creme"].picture_rect
            top = self.b.canvas_box()[1]
            self.assertLess(top + y + 5, self.b.js("return window.innerHeight"))
            self.choose("creme", point=(x + w // 2, y + 5))
            for digit in (2, 3, 1, 6):  # ArrowDown, PageDown, End, ArrowRight
                self.b.key_down(digit, numlock=False)
                self.b.wait_passes(5)
                self.b.key_up(digit, numlock=False)
            self.b.wheel((self.layout.width // 2, 300), delta_y=360)
            self.b.wait_frames(10)
            self.assertEqual(self.b.js("return [scrollX, scrollY]"), [0, 0])
            # The same wheel beside the canvas, on the page, does scroll it.
            left, top, _, _ = self.b.canvas_box()
            self.assertGreater(min(left, top), 4)
            self.b.wheel_at_viewport(2, 2, 120)
            web.poll("the page scrolling under a wheel step outside the canvas",
                     lambda: True if self.b.js("return scrollY") > 0 else None)
        finally:
            self.b.driver.set_window_size(1400, 1000)


class Failures(PageTest):
    def check_stopped_with(self, line):
        shown = web.poll("the error line on the page", lambda: self.b.js(
            "const e = document.getElementById('error'); return e.hidden ? null : e.textContent;"))
        self.assertEqual(shown, line)
        # The loop is cancelled: frames go by, no pass runs.
        n = self.b.passes()
        self.b.wait_frames(30)
        self.assertEqual(self.b.passes(), n, "the game still runs")
        self.assertEqual(self.b.page_errors(), [])
        self.assertEqual(self.severe_console(), [], "the console shows more than the error")
        return n

    def severe_console(self):
        # The error line itself is the one console error expected.
        return [m for m in super().severe_console() if "tavro: " not in m]

    def test_a_damaged_start_up_asset_shows_its_error(self):
        for case in ("forest", "meadow", "meadow-half"):
            with self.subTest(case=case, asset=DAMAGES[case][0]):
                line = self.f.desktop.errors[case]
                self.assertTrue(line.startswith("tavro: ") and "\n" not in line, line)
                self.open(f"damaged-{case}")
                self.assertEqual(self.check_stopped_with(line), 0, "a frame was shown")

    def test_a_damaged_cat_sheet_stops_the_game_when_chosen(self):
        line = self.f.desktop.errors["creme"]
        self.open("damaged-creme")
        self.b.wait_first_pass()
        self.wait_forest("the forest screen")
        self.b.press(self.layout.cats["creme"].centre)
        self.check_stopped_with(line)


class PassRate(PageTest):
    def measure(self, what, passes=180):
        first = self.b.passes()
        self.b.wait_passes(passes, since=first)
        times = self.b.pass_times()[first:]
        frame = [t[0] for t in times]
        wall = [t[1] for t in times]
        gaps = [b - a for a, b in zip(frame, frame[1:])]
        wall_gaps = [b - a for a, b in zip(wall, wall[1:])]
        rate = (len(frame) - 1) * 1000.0 / (frame[-1] - frame[0])
        figure(f"{what}: {rate:.2f} passes/s over {len(frame)} passes; gap between passes "
               f"{min(gaps):.1f}-{max(gaps):.1f} ms by frame time "
               f"({min(wall_gaps):.1f}-{max(wall_gaps):.1f} ms by wall clock)")
        self.assertGreaterEqual(rate, PASS_RATE[0])
        self.assertLessEqual(rate, PASS_RATE[1])
        self.assertGreaterEqual(min(gaps), MIN_PASS_GAP_MS)

    def test_passes_a_second_in_the_page(self):
        self.open_game()
        self.wait_forest("the forest screen")
        self.measure("selection screen")
        self.choose("creme")
        self.b.key_down(6)
        try:
            self.measure("meadow, walking")
        finally:
            self.b.key_up(6)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--web", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--graphics", required=True)
    ARGS, rest = parser.parse_known_args()
    sys.exit(summary.run("web", rest))


if __name__ == "__main__":
    main()
