#!/usr/bin/python3
"""The browser build of tavro, played in headless Chromium and checked
against the desktop game.

    web_test.py --web DIR --game BIN --reference TOOL --graphics DIR [unittest args]

DIR is build-web/ after scripts/build-web.sh; the tests serve what its
tavro-web.zip holds, unpacked as unzip does, as a player's web server would,
and check that it holds exactly the site folder DIR/tavro-web/. BIN is a desktop build
of the same sources and TOOL its tavro_reference: the desktop game runs under
Xvfb (tests/harness/xgame.py) for the pictures and error lines the page must
match, and tavro_reference tells where the game puts things.

Every wait polls for what it expects with a generous limit. The figures the
tests measure (download size, time to the first frame, passes a second) are
printed as "figure:" lines.
"""

import argparse
import contextlib
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import brotli
from PIL import Image, ImageChops

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
import xgame  # noqa: E402
import summary  # noqa: E402
import sprites  # noqa: E402
import browser as web  # noqa: E402
import engines  # noqa: E402

MAX_DOWNLOAD_BYTES = 2 * 1000 * 1000
MAX_FIRST_FRAME_MS = 1000.0
PASS_RATE = (58.0, 62.0)
MIN_PASS_GAP_MS = 16.0
# The site: two files that keep their names, the rest named with a hash of
# their content (web/make_site.py).
SITE_KEPT_NAMES = ["index.html", "sw.js"]
SITE_HASHED = ["tavro.js", "tavro.wasm", "tavro.data", "cats.data", "tavro-192.png",
               "tavro-512.png", "manifest.webmanifest"]
HASHED_NAME = re.compile(r"^(?P<stem>.+)\.(?P<hash>[0-9a-f]{10})(?P<ext>\.[a-z]+)$")
# What the page fetches: the page, the code, the art start-up reads, the cats' sheets.
GAME_FILES = ["index.html", "tavro.js", "tavro.wasm", "tavro.data", "cats.data"]
ART_PACKAGES = ["tavro.data", "cats.data"]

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


# ---- pictures ------------------------------------------------------------------------

def cat_frames(layout, graphics, sheet):
    """label -> Sprite for every frame of one cat: ("sit", k), ("walk", d, k), ("play", k)."""
    return sprites.cat_frames(layout, Image.open(os.path.join(graphics, sheet)).convert("RGBA"))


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


def jpeg_second_half_gone(data):
    """The same JPEG, same size, ending halfway: the rest 0xFF, which a
    decoder reads as fill before a marker that never comes. (Zeros would not
    do: under the file's optimised Huffman tables they are valid data, and
    decode to a picture with no complaint.)"""
    half = len(data) // 2
    return data[:half] + b"\xff" * (len(data) - half)


DAMAGES = {  # case -> (file, damage, failing at start-up)
    "forest": ("forst_for_cats.png", png_with_bad_checksum, True),
    "meadow": ("grass_with_chicken.jpg", jpeg_cut_off, True),
    "meadow-half": ("grass_with_chicken.jpg", jpeg_second_half_gone, True),
    "creme": ("creme.png", png_with_bad_checksum, False),
}


def damage_package(folder, graphics, name, damage):
    """Damages graphics/<name> inside the package of the site in `folder`
    that holds it (the art start-up reads, or the cats' sheets); the size
    stays the same, so the package's table of contents still fits. The site
    keeps the packages gzipped (web/make_site.py), and so does the damaged
    copy."""
    with open(os.path.join(graphics, name), "rb") as f:
        original = f.read()
    found = []
    for package in ART_PACKAGES:
        path = os.path.join(folder, site_names(folder)[package])
        with open(path, "rb") as f:
            packed = gzip.decompress(f.read())
        at = packed.find(original)
        while at >= 0:
            found.append((path, packed, at))
            at = packed.find(original, at + 1)
    if len(found) != 1:
        raise xgame.Failure(f"{name} is not packed exactly once in the site's art")
    data_path, packed, at = found[0]
    damaged = damage(original)
    assert len(damaged) == len(original)
    with open(data_path, "wb") as f:
        f.write(gzip.compress(packed[:at] + damaged + packed[at + len(original):], mtime=0))
    return damaged


# ---- the site ---------------------------------------------------------------------------

def site_names(folder):
    """What each file of a site folder is called there: {"tavro.wasm":
    "tavro.0123456789.wasm", "index.html": "index.html", ...}."""
    names = {}
    for name in os.listdir(folder):
        m = HASHED_NAME.match(name)
        names[m["stem"] + m["ext"] if m else name] = name
    return names


def unzip(package, into):
    """Unpacks a zip as unzip does: each file dated as the zip says."""
    with zipfile.ZipFile(package) as z:
        for info in z.infolist():
            path = z.extract(info, into)
            when = time.mktime(info.date_time + (0, 0, -1))
            os.utime(path, (when, when))


def unpack_site(package, folder):
    """Puts the site of a zip into `folder` as unzip would put it over an
    older copy: each file written, dated as the zip says."""
    os.makedirs(folder, exist_ok=True)
    with zipfile.ZipFile(package) as z:
        for info in z.infolist():
            path = os.path.join(folder, info.filename.split("/", 1)[1])
            with open(path, "wb") as f:
                f.write(z.read(info))
            when = time.mktime(info.date_time + (0, 0, -1))
            os.utime(path, (when, when))


def make_version(web_build, out, marker):
    """Another version of the site in `out` and `out`.zip, made by the build's
    own tool: the same game, with a page and code that say `marker`."""
    work = tempfile.mkdtemp(prefix="tavro-version-")
    try:
        page, game = os.path.join(work, "page"), os.path.join(work, "game")
        shutil.copytree(os.path.join(REPO, "web"), page)
        with open(os.path.join(page, "index.html"), encoding="utf-8") as f:
            html = f.read()
        html = html.replace('<meta charset="utf-8">',
                            f'<meta charset="utf-8">\n<meta name="tavro-version" content="{marker}">', 1)
        with open(os.path.join(page, "index.html"), "w", encoding="utf-8") as f:
            f.write(html)
        os.makedirs(game)
        for name in ("tavro.wasm", "tavro.data", "cats.data"):
            shutil.copy(os.path.join(web_build, name), game)
        with open(os.path.join(web_build, "tavro.js"), encoding="utf-8") as f:
            code = f.read()
        with open(os.path.join(game, "tavro.js"), "w", encoding="utf-8") as f:
            f.write(code + f'\nwindow.tavroVersion = "{marker}";\n')
        done = subprocess.run(
            [sys.executable, os.path.join(REPO, "web", "make_site.py"), "--game", game,
             "--page", page, "--icons", os.path.join(REPO, "packaging", "icons"), "--out", out,
             "--zip", out + ".zip"], capture_output=True, text=True, timeout=xgame.TOOL_S)
        if done.returncode != 0:
            raise xgame.Failure(f"make_site.py failed: {done.stderr.strip()}")
        return out + ".zip"
    finally:
        shutil.rmtree(work, ignore_errors=True)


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
            unzip(os.path.join(args.web, "tavro-web.zip"), self.root)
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

    def firefox_driver(self):
        """puppeteer-core, installed once a run into the build folder."""
        if not hasattr(self, "_firefox"):
            self._firefox = engines.install_firefox_driver(
                os.path.join(self.args.web, "firefox-driver"))
        return self._firefox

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

    def measure(self, what, passes=150, hz=None, one_a_frame=True):
        """Passes a second over the next `passes` passes, by the frames' times:
        58 to 62, and never two closer than 16 ms by the game's clock. On a
        display that a test emulates (hz), the frames' times are its."""
        first = self.b.passes()
        self.b.wait_passes(passes, since=first)
        times = self.b.pass_times()[first:]
        frame = [t[0] for t in times]
        wall = [t[1] for t in times]
        clock = [t[2] for t in times]
        gaps = [b - a for a, b in zip(frame, frame[1:])]
        wall_gaps = [b - a for a, b in zip(wall, wall[1:])]
        clock_gaps = [b - a for a, b in zip(clock, clock[1:])]
        # By the game's clock, and by the display's frames that showed them
        # (several passes may share a frame on a slow display).
        rate = (len(clock) - 1) * 1000.0 / (clock[-1] - clock[0])
        shown_rate = (len(frame) - 1) * 1000.0 / (frame[-1] - frame[0])
        figure(f"{what}: {rate:.2f} passes/s of the game's clock ({shown_rate:.2f} by frame "
               f"time) over {len(frame)} passes; gap between passes "
               f"{min(clock_gaps):.1f}-{max(clock_gaps):.1f} ms by the game's clock, "
               f"{min(gaps):.1f}-{max(gaps):.1f} ms by frame time "
               f"({min(wall_gaps):.1f}-{max(wall_gaps):.1f} ms by wall clock)")
        for measured in (rate, shown_rate):
            self.assertGreaterEqual(measured, PASS_RATE[0])
            self.assertLessEqual(measured, PASS_RATE[1])
        self.assertGreaterEqual(min(clock_gaps), MIN_PASS_GAP_MS)
        if hz is None and one_a_frame:
            # The browser's own 60 Hz: one pass a frame, at most.
            self.assertGreaterEqual(min(gaps), MIN_PASS_GAP_MS)
        elif hz is not None:
            period = 1000.0 / hz
            off = max(abs(t / period - round(t / period)) for t in frame)
            self.assertLess(off, 1e-3, f"the frames are not those of a {hz} Hz display")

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
        self.assertTrue(self.b.js("return document.getElementById('pad').hidden"),
                        "the keypad shows on a screen without touch")
        self.assertEqual(self.b.js("return document.activeElement.id"), "canvas")

        # What the page fetched to start, uncompressed, as it saw it.
        sizes = self.b.js(
            "const all = performance.getEntriesByType('navigation')"
            ".concat(performance.getEntriesByType('resource'));"
            "return all.map(e => [e.name.split('/').pop(), e.decodedBodySize]);")
        fetched = dict(sizes)
        names = site_names(self.f.good)
        for name in GAME_FILES:
            self.assertIn(names[name], fetched)
        figure(f"the page fetched {sum(fetched.values())} bytes in {len(sizes)} files to start")

        # What a player downloads in all: the whole site, which the service
        # worker keeps.
        total = gzipped = brotli_total = 0
        for name in sorted(os.listdir(self.f.good)):
            with open(os.path.join(self.f.good, name), "rb") as f:
                data = f.read()
            total += len(data)
            gzipped += len(gzip.compress(data, 9))
            brotli_total += len(brotli.compress(data))
        figure(f"download {total} bytes uncompressed, {gzipped} gzipped, "
               f"{brotli_total} with brotli ({len(names)} files)")
        self.assertLessEqual(total, MAX_DOWNLOAD_BYTES)

        first_ms = self.b.pass_times()[0][1]
        figure(f"first frame {first_ms:.0f} ms after navigation")
        self.assertLessEqual(first_ms, MAX_FIRST_FRAME_MS)
        self.check_clean_console()

    def test_progress_bar_while_the_files_load(self):
        # About 0.4 MB/s: the page takes a couple of seconds to arrive, and
        # the bar shows how much of the game has come, whether or not the
        # server compresses it (then Content-Length is the smaller size).
        compressing = web.Server(self.f.root, compress=True)
        try:
            for server in (self.f.server, compressing):
                with self.subTest(compressed=server is compressing):
                    self.load_slowly(server.url("tavro-web/index.html"),
                                     "gzipping server" if server is compressing else "plain server")
        finally:
            compressing.close()

    def load_slowly(self, url, what):
        self.b.cdp("Network.emulateNetworkConditions", offline=False, latency=20,
                   downloadThroughput=400_000, uploadThroughput=400_000)
        try:
            self.b.driver.get("about:blank")
            self.b.js("window.location.href = arguments[0]", url)

            def part_way():
                state = self.b.js(
                    "const p = document.getElementById('progress');"
                    "const l = document.getElementById('loading');"
                    "return p && l ? [l.hidden, p.value] : null;")
                return state if state and not state[0] and 0.05 < state[1] < 0.95 else None
            web.poll("the progress bar part of the way", part_way)
            self.assertEqual(self.b.passes(), 0)
            self.b.wait_first_pass()
        finally:
            self.b.cdp("Network.emulateNetworkConditions", offline=False, latency=0,
                       downloadThroughput=-1, uploadThroughput=-1)
        self.assertTrue(self.b.js("return document.getElementById('loading').hidden"))
        shown = self.b.js("return window.__tavroProbe.progress")
        values = [v for _, v in shown]
        self.assertEqual(values, sorted(values), "the bar went back")
        self.assertAlmostEqual(values[-1], 1.0, places=6)
        # Full only once the script, the code and the art are in, not before.
        arrived = max(self.b.js(
            "return performance.getEntriesByType('resource')"
            ".filter(e => /\\/tavro\\.[0-9a-f]{10}\\.(js|wasm|data)$/.test(e.name))"
            ".map(e => e.responseEnd);"))
        full = min(t for t, v in shown if v >= 1.0 - 1e-9)
        first = self.b.pass_times()[0][1]
        figure(f"progress bar full {full - arrived:+.0f} ms after the last byte came, "
               f"{first - full:.0f} ms before the first frame ({what})")
        self.assertGreaterEqual(full, arrived - 100, "the bar was full before the game had come")
        self.check_clean_console()


class Site(PageTest):
    """The folder a server serves, its zip, and the page opened as a file."""

    def test_the_folder_holds_the_site_and_the_zip_exactly_it(self):
        folder = os.path.join(self.f.args.web, "tavro-web")
        names = site_names(folder)
        self.assertEqual(sorted(names), sorted(SITE_KEPT_NAMES + SITE_HASHED),
                         f"{folder} holds {sorted(os.listdir(folder))}")
        for plain, name in names.items():
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            if plain in SITE_HASHED:
                self.assertEqual(HASHED_NAME.match(name)["hash"],
                                 hashlib.sha256(data).hexdigest()[:10], f"{name}: another hash")
        with zipfile.ZipFile(os.path.join(self.f.args.web, "tavro-web.zip")) as z:
            infos = z.infolist()
            self.assertEqual(sorted(i.filename for i in infos),
                             sorted(f"tavro-web/{n}" for n in os.listdir(folder)))
            for info in infos:
                path = os.path.join(folder, info.filename.split("/", 1)[1])
                with open(path, "rb") as f:
                    self.assertEqual(z.read(info), f.read(), info.filename)
                # Real dates, the files' own: a server answers "not modified"
                # only for what did not change.
                dated = time.mktime(info.date_time + (0, 0, -1))
                self.assertLess(abs(dated - os.stat(path).st_mtime), 2.5, info.filename)

    def test_the_readmes_serve_command_serves_it(self):
        with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        m = re.search(r"^python3 -m http\.server --bind 127\.0\.0\.1 (\d+) --directory (\S+)$",
                      readme, re.M)
        self.assertIsNotNone(m, "README.md has no serve command")
        self.assertTrue(os.path.samefile(os.path.join(REPO, m[2]),
                                         os.path.join(self.f.args.web, "tavro-web")),
                        f"the README serves {m[2]}, not the site folder")
        # The same command on a free port.
        port = web.free_port()
        command = ["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", str(port),
                   "--directory", m[2]]
        server = xgame.start(command, cwd=REPO, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        try:
            url = f"http://127.0.0.1:{port}/"
            web.poll("the README's server to answer", lambda: True if web.answers(url) else None)
            self.b.open(url)
            self.b.wait_first_pass()
            self.wait_forest("the forest screen from the README's server")
        finally:
            xgame.stop(server)

    def test_opened_as_a_file_the_page_says_to_serve_it(self):
        self.b.open("file://" + os.path.join(self.f.good, "index.html"))
        text = web.poll("the page's message", lambda: self.b.js(
            "const e = document.getElementById('served');"
            "return e.hidden ? null : e.textContent.replace(/\\s+/g, ' ');"))
        self.assertIn("python3 -m http.server --bind 127.0.0.1 8000", text)
        self.assertIn("http://127.0.0.1:8000/", text)
        self.assertTrue(self.b.js("return document.getElementById('loading').hidden"))
        self.assertTrue(self.b.js("return document.getElementById('error').hidden"))
        fetched = self.b.js("return performance.getEntriesByType('resource')"
                            ".map(e => e.name.split('/').pop())")
        names = site_names(self.f.good)
        for name in GAME_FILES[1:]:
            self.assertNotIn(names[name], fetched)
        self.check_clean_console()

    def test_an_update_reaches_a_returning_player(self):
        # A player's browser with its HTTP cache (and no service worker): the
        # site served from its zip, then a new version unpacked over it, as
        # unzip does. Reloading shows the new page and runs the new code.
        folder = os.path.join(self.f.root, "returning")
        unpack_site(os.path.join(self.f.args.web, "tavro-web.zip"), folder)
        self.b.open("about:blank")  # no game running in the other browser meanwhile
        player = web.Browser(http_cache=True)
        try:
            player.open(self.f.server.url("returning/index.html"))
            player.wait_first_pass()
            self.assertIsNone(player.js("return window.tavroVersion || null"))
            made = tempfile.mkdtemp(prefix="tavro-update-")
            try:
                unpack_site(make_version(self.f.args.web, os.path.join(made, "site"), "2"), folder)
            finally:
                shutil.rmtree(made, ignore_errors=True)
            player.driver.refresh()
            player.wait_first_pass()
            self.assertEqual(player.js("return window.tavroVersion || null"), "2",
                             "the returning player runs the old code")
            self.assertEqual(player.js(
                "const m = document.querySelector('meta[name=tavro-version]');"
                "return m ? m.content : null"), "2", "the returning player sees the old page")
        finally:
            player.close()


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

        def keys_stay_out():
            # The keyboard taken elsewhere on the page (as the Tab key does).
            self.b.js("document.getElementById('fullscreen').focus()")
            self.assertEqual(self.b.js("return document.activeElement.id"), "fullscreen")
            self.b.key_down(6)
            n = self.b.wait_passes(15)
            self.b.key_up(6)
            self.assertIsNotNone(self.find_cat(self.b.sample()[1], cat, [at]),
                                 "keys reached the game without the focus")
            self.b.wait_passes(1, since=n)

        def keys_come_back(what):
            web.poll(f"the keyboard back with the game after a click {what}", lambda: True
                     if self.b.js("return document.activeElement.id") == "canvas" else None)
            self.b.key_down(6)
            try:
                return self.wait_picture(f"the cat walking right after a click {what}", lambda p:
                                         self.find_cat(p, cat, self.line(at, 1, 0)[1:], right))
            finally:
                self.b.key_up(6)

        # A click on the page around the game gives the focus back,
        keys_stay_out()
        left, top, _, _ = self.b.canvas_box()
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.b.cdp("Input.dispatchMouseEvent", type=kind, x=left / 2, y=top / 2,
                       button="none" if kind == "mouseMoved" else "left", clickCount=1)
        at = keys_come_back("beside the game")[2][0]
        at = self.wait_picture("the cat sitting", lambda p: self.find_cat(
            p, cat, self.line(at, 1, 0), [k for k in right if k[0] == "sit"]))[2][0]
        # and so does one on the meadow (away from the button).
        keys_stay_out()
        self.b.press((self.layout.width // 2, self.layout.height - 10))
        keys_come_back("on the meadow")

    def test_neither_keypad_nor_wheel_scrolls_the_page(self):
        self.b.driver.set_window_size(1000, 700)
        try:
            self.open_game()
            # The page fits any window; put it in a longer one, as a site
            # that shows the game with more below it does.
            self.b.js("const more = document.createElement('div');"
                      "more.style.height = '3000px'; document.body.append(more);")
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


# The refresh rates of the displays players have: battery savers and iPhones
# in Low Power Mode at 30 Hz, film and PAL rates, and the usual ones up to 240.
REFRESH_RATES = [30, 48, 50, 60, 75, 90, 120, 144, 165, 240]
# Walking: the cat's speed in pixels a second of the display's frames.
WALK_SPEED = (232.0, 248.0)


class Displays(PageTest):
    """The page on emulated displays: the browser's animation frames replaced
    by a clock at the display's rate (browser.display_script)."""

    @contextlib.contextmanager
    def on_display(self, hz):
        """Pages loaded inside the block see a display of `hz` Hz."""
        script = self.b.add_page_script(web.display_script(hz))
        try:
            yield
        finally:
            self.b.remove_page_script(script)

    def test_sixty_passes_a_second_and_full_speed_at_every_refresh_rate(self):
        cat = "creme"
        start = self.layout.cat_start_rect[:2]
        right = [k for k in self.f.frames[cat] if k[:2] == ("walk", 3)]
        speed = self.layout.speed
        along = [(start[0] + k * speed, start[1]) for k in range(400)]
        for hz in REFRESH_RATES:
            with self.subTest(hz=hz), self.on_display(hz):
                self.open_game()
                self.wait_forest("the forest screen")
                self.measure(f"{hz} Hz display, selection screen", hz=hz)
                self.choose(cat)
                self.b.key_down(6)
                try:
                    self.b.wait_passes(5)
                    counts = "return [window.__tavroProbe.frames, window.__tavroProbe.puts]"
                    frames_before, puts_before = self.b.js(counts)
                    seen = []
                    for _ in range(2):
                        n, picture = self.b.sample()
                        found = self.find_cat(picture, cat, along, right)
                        self.assertIsNotNone(found, f"{cat} is not walking right at {hz} Hz")
                        seen.append((found[0][0], self.b.pass_times()[n - 1][0]))
                        self.b.wait_passes(60)
                    frames_after, puts_after = self.b.js(counts)
                finally:
                    self.b.key_up(6)
                # A frame that runs two passes shows the last: only that one
                # is drawn and put on the canvas.
                self.assertLessEqual(puts_after - puts_before, frames_after - frames_before + 1,
                                     f"more pictures put on the canvas than frames at {hz} Hz")
                (x1, t1), (x2, t2) = seen
                walked = (x2 - x1) * 1000.0 / (t2 - t1)
                figure(f"{hz} Hz display, walking: {walked:.1f} px/s by frame time")
                self.assertGreaterEqual(walked, WALK_SPEED[0])
                self.assertLessEqual(walked, WALK_SPEED[1])

    def test_paused_while_hidden_and_no_catch_up_after(self):
        # At 144 Hz, where a game that made up for lost time would run two
        # passes a frame's time apart.
        self.enterContext(self.on_display(144))
        self.open_game()
        self.choose("creme")
        self.b.wait_passes(30)
        page = self.b.hide_page()
        try:
            # Time goes by in the tab in front: 60 of its frames.
            self.b.driver.execute_async_script(
                "const done = arguments[0]; let n = 0;"
                "const f = () => (++n >= 60 ? done() : requestAnimationFrame(f));"
                "requestAnimationFrame(f);")
        finally:
            self.b.show_page(page)
        web.poll("the page shown again", lambda: True if self.b.js(
            "return document.visibilityState") == "visible" else None)
        self.b.wait_passes(90)
        visibility = self.b.js("return window.__tavroProbe.visibility")
        hidden_at = [t for state, t in visibility if state == "hidden"][-1]
        shown_at = [t for state, t in visibility if state == "visible"][-1]
        times = self.b.pass_times()
        self.assertEqual([p for p in times if hidden_at < p[1] < shown_at], [],
                         "passes ran while the page was hidden")
        after = [p for p in times if p[1] > shown_at]
        frame = [p[0] for p in after]
        clock = [p[2] for p in after]
        gaps = [b - a for a, b in zip(clock, clock[1:])]
        self.assertGreaterEqual(min(gaps), MIN_PASS_GAP_MS, "passes closer than the clock allows")
        second = [t for t in frame if t < frame[0] + 1000]
        figure(f"{len(second)} passes in the first second after the page was shown again "
               f"(144 Hz display, {shown_at - hidden_at:.0f} ms hidden)")
        self.assertLessEqual(len(second), PASS_RATE[1] + 1, "the game caught up on lost time")


# Viewports players have: laptops with a short browser window, phones both
# ways round, a tablet upright. (width, height, device pixels to one, phone
# or tablet).
VIEWPORTS = [(1366, 625, 1, False), (1280, 577, 1, False), (390, 844, 3, True),
             (844, 390, 3, True), (820, 1180, 2, True)]


class Fit(PageTest):
    """The game as large as the window lets it be, with the keypad and the
    controls line in view, and every tap on the game pixel under it."""

    def tearDown(self):
        super().tearDown()
        self.b.stop_emulation()

    def boxes(self):
        """Boxes of the game, the keypad and the controls line, and the viewport."""
        return (self.b.canvas_box(), self.b.box("#pad"), self.b.box("#controls"),
                tuple(self.b.js("const e = document.documentElement;"
                                "return [e.clientWidth, e.clientHeight, e.scrollWidth,"
                                " e.scrollHeight];")))

    def tap_and_wait(self, point, what, test):
        self.b.tap(point)
        return self.wait_picture(what, test)

    def test_game_pad_and_controls_in_view_and_taps_land_right(self):
        bx, by, bw, bh = self.layout.button_rect
        start = self.layout.cat_start_rect[:2]
        forest = self.f.desktop.forest
        # How each round trip goes back, and the taps next to the button
        # before it that must miss it: its top-left pixel, its bottom-right
        # pixel, its middle.
        back = [((bx, by), [(bx - 1, by), (bx, by - 1)]),
                ((bx + bw - 1, by + bh - 1), [(bx + bw, by + bh - 1), (bx + bw - 1, by + bh)]),
                (self.layout.button_centre(), [])]
        for width, height, scale, mobile in VIEWPORTS:
            with self.subTest(viewport=f"{width}x{height}"):
                self.b.emulate(width, height, scale, mobile=mobile, touch=True)
                self.open_game()
                self.assertFalse(self.b.js("return document.getElementById('pad').hidden"),
                                 "no keypad on a touch screen")
                game, pad, controls, (vw, vh, sw, sh) = self.boxes()
                figure(f"{width}x{height}: game {game[2]:.0f}x{game[3]:.0f} at "
                       f"({game[0]:.0f}, {game[1]:.0f}), scale {game[2] / self.layout.width:.3f}")
                self.assertEqual((vw, vh), (width, height))
                self.assertLessEqual((sw, sh), (vw, vh), "the page scrolls")
                for name, (x, y, w, h) in (("game", game), ("keypad", pad),
                                           ("controls", controls)):
                    self.assertTrue(0 <= x and x + w <= vw and 0 <= y and y + h <= vh,
                                    f"the {name} at {(x, y, w, h)} is not all in view")
                self.assertAlmostEqual(game[2] / game[3], self.layout.width / self.layout.height,
                                       delta=2 / game[3], msg="the game has another shape")
                self.assertTrue(not overlapping(game, pad) and not overlapping(game, controls)
                                and not overlapping(pad, controls), "they overlap")
                self.wait_forest("the forest screen")
                for (cat, (hit, misses)) in zip(self.layout.cats, back):
                    self.tap_and_wait(self.layout.cats[cat].centre, f"{cat} chosen with a tap",
                                      lambda p: self.find_cat(p, cat, [start]))
                    for miss in misses:
                        self.b.tap(miss)
                    self.b.wait_passes(5)
                    self.assertIsNotNone(difference_box(self.b.sample()[1], forest),
                                         f"a tap beside the button at {misses} went back")
                    self.tap_and_wait(hit, f"the forest after a tap on the button at {hit}",
                                      lambda p: True if difference_box(p, forest) is None
                                      else None)

    def test_whole_factors_where_they_fit_and_crisp_pixels_at_any(self):
        forest = self.f.desktop.forest
        colours = {c for _, c in forest.getcolors(forest.width * forest.height)}
        w, h = self.layout.size
        # A window with room for twice the game, and one with room for 1.3 times.
        for width, height, factor in ((2 * w + 40, 2 * h + 80, 2), (1920, 1040, None)):
            with self.subTest(window=f"{width}x{height}"):
                self.b.emulate(width, height)
                self.open_game()
                self.wait_forest("the forest screen")
                _, _, shown_w, shown_h = self.b.canvas_box()
                shot = self.b.screenshot_canvas()
                if factor:
                    self.assertEqual((shown_w, shown_h), (w * factor, h * factor))
                    self.assertIsNone(difference_box(
                        shot, forest.resize((w * factor, h * factor), Image.NEAREST)),
                        f"the screen at {factor} times is not the game's pixels enlarged")
                else:
                    self.assertGreater(shown_w, w * 1.25, "the game does not use the room")
                    blended = {c for _, c in shot.getcolors(shot.width * shot.height)} - colours
                    self.assertEqual(len(blended), 0, f"{len(blended)} colours made by smoothing")

    def test_the_fullscreen_button(self):
        self.open_game()
        self.b.click_element("fullscreen")
        # The browser sets fullscreenElement first and tells the page (the
        # event that relabels the button and lays the page out) a frame later.
        web.poll("the page in fullscreen, its button saying how to leave", lambda: True if self.b.js(
            "return document.fullscreenElement !== null"
            " && document.getElementById('fullscreen').textContent === 'leave fullscreen'")
            else None)
        game, pad, controls, (vw, vh, sw, sh) = self.boxes()
        self.assertTrue(game[0] >= 0 and game[1] >= 0 and game[0] + game[2] <= vw
                        and controls[1] + controls[3] <= vh)
        web.poll("the keyboard back with the game after the click", lambda: True if self.b.js(
            "return document.activeElement.id") == "canvas" else None)
        self.b.click_element("fullscreen")
        web.poll("the page out of fullscreen", lambda: True if self.b.js(
            "return document.fullscreenElement === null") else None)


def overlapping(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


class TouchPad(PageTest):
    """The keypad on the page, held with fingers and the mouse."""

    def tearDown(self):
        super().tearDown()
        self.b.stop_emulation()

    def phone(self):
        self.b.emulate(390, 844, 3, mobile=True, touch=True)
        self.open_game()

    def key_centre(self, digit):
        return self.b.centre(f'#pad .key[data-digit="{digit}"]')

    def hold(self, finger, digit):
        self.b.finger_down(finger, *self.key_centre(digit))

    def line(self, start, dx, dy, count=400):
        speed = self.layout.speed
        return [(start[0] + k * speed * dx, start[1] + k * speed * dy) for k in range(count)]

    def walking(self, cat, direction):
        return [k for k in self.f.frames[cat] if k[:2] == ("walk", direction)]

    def resting(self, cat, direction):
        return self.walking(cat, direction) + [k for k in self.f.frames[cat] if k[0] == "sit"]

    def moves(self, cat, at, dx, dy, labels):
        """Where the cat is after it moved at least 3 steps from `at` along
        (dx, dy), showing one of `labels`; waits for that."""
        return self.wait_picture(f"{cat} walking {dx, dy} from {at}", lambda p: self.find_cat(
            p, cat, self.line(at, dx, dy)[3:], labels))[2][0]

    def stays(self, cat, at, dx, dy, labels):
        """Where the cat stands still, once it does, on its way from `at`
        along (dx, dy)."""
        n = self.b.wait_passes(3)
        found = self.find_cat(self.b.sample()[1], cat, self.line(at, dx, dy), labels)
        self.assertIsNotNone(found, f"{cat} is nowhere on its way from {at}")
        self.b.wait_passes(10, since=n)
        self.assertIsNotNone(self.find_cat(self.b.sample()[1], cat, [found[0]], labels),
                             f"{cat} moved with no key held")
        return found[0]

    def test_the_keypad_shows_by_itself_on_touch_screens_and_on_request_elsewhere(self):
        self.phone()
        self.assertFalse(self.b.js("return document.getElementById('pad').hidden"))
        self.assertEqual(self.b.js("return document.getElementById('pad-toggle').textContent"),
                         "hide keypad")
        self.b.stop_emulation()
        self.open_game()
        self.assertTrue(self.b.js("return document.getElementById('pad').hidden"))
        # A laptop without a keypad: one click shows it, and the mouse holds its keys.
        self.b.click_element("pad-toggle")
        self.assertFalse(self.b.js("return document.getElementById('pad').hidden"))
        # The keyboard goes back to the game once the click is handled.
        web.poll("the keyboard back with the game after the click", lambda: True if self.b.js(
            "return document.activeElement.id") == "canvas" else None)
        cat = "mauschen"
        self.choose(cat)
        at = self.layout.cat_start_rect[:2]
        x, y = self.key_centre(4)
        self.b.cdp("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y, button="none")
        self.b.cdp("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left",
                   clickCount=1)
        try:
            self.moves(cat, at, -1, 0, self.walking(cat, 7))
        finally:
            self.b.cdp("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y,
                       button="left", clickCount=1)
        self.stays(cat, at, -1, 0, self.resting(cat, 7))
        self.b.click_element("pad-toggle")
        self.assertTrue(self.b.js("return document.getElementById('pad').hidden"))

    def test_holding_each_key_walks_and_5_plays(self):
        cat = "creme"
        self.phone()
        self.b.tap(self.layout.cats[cat].centre)
        at = self.layout.cat_start_rect[:2]
        self.wait_picture(f"{cat} chosen", lambda p: self.find_cat(p, cat, [at]))
        for digit in WALK_ORDER:
            dx, dy, cycle = KEYPAD[digit]
            with self.subTest(key=digit):
                self.hold(0, digit)
                try:
                    moved = self.moves(cat, at, dx, dy, self.walking(cat, cycle))
                finally:
                    self.b.finger_up(0)
                at = self.stays(cat, moved, dx, dy, self.resting(cat, cycle))
        sit = [k for k in self.f.frames[cat] if k[0] == "sit"]
        play = [k for k in self.f.frames[cat] if k[0] == "play"]
        # Keypad 5 plays only once the walk cycle has ended and the cat sits
        # (held during a walk cycle, it keeps the cycle going).
        self.wait_picture("the cat sitting", lambda p: self.find_cat(p, cat, [at], sit))
        self.hold(0, 5)
        try:
            self.wait_picture("the cat playing", lambda p: self.find_cat(p, cat, [at], play))
        finally:
            self.b.finger_up(0)
        self.wait_picture("the cat sitting after playing", lambda p: self.find_cat(p, cat, [at], sit))

    def test_two_fingers_hold_two_keys_and_sliding_off_lets_go(self):
        cat = "clown"
        speed = self.layout.speed
        self.phone()
        self.b.tap(self.layout.cats[cat].centre)
        at = self.layout.cat_start_rect[:2]
        self.wait_picture(f"{cat} chosen", lambda p: self.find_cat(p, cat, [at]))
        # One finger on 8 walks up; a second one on 6 as well: as on a
        # keypad, 8 acts and the cat keeps walking up.
        self.hold(0, 8)
        at = self.moves(cat, at, 0, -1, self.walking(cat, 5))
        self.hold(1, 6)
        self.b.wait_passes(3)
        n, _, (at, _) = self.wait_picture(
            f"{cat} still walking up from {at} with 8 and 6 held", lambda p: self.find_cat(
                p, cat, self.line(at, 0, -1)[3:], self.walking(cat, 5)))
        # Lifting the finger on 8, 6 acts: the cat turns right, somewhere
        # above the place it was last seen.
        self.b.finger_up(0)
        up = self.b.passes() - n + 2
        turned = [(at[0] + m * speed, at[1] - k * speed) for k in range(up) for m in range(3, 60)]
        _, _, (turn, _) = self.wait_picture(f"{cat} turned right", lambda p: self.find_cat(
            p, cat, turned, self.walking(cat, 3)))
        # The finger on 6 slides off the keypad, to the page above it: the
        # key lets go and the cat stops.
        _, pad_top, _, _ = self.b.box("#pad")
        x, _ = self.key_centre(6)
        self.b.finger_move(1, x, pad_top - 4)
        self.stays(cat, turn, 1, 0, self.resting(cat, 3))
        self.assertEqual(self.b.js("return document.querySelectorAll('#pad .key.down').length"), 0)
        self.b.finger_up(1)

    def test_a_phone_player_walks_to_the_coin_and_goes_back(self):
        cat = "mauschen"
        self.phone()
        self.wait_forest("the forest screen")
        self.b.tap(self.layout.cats[cat].centre)
        start = self.layout.cat_start_rect[:2]
        self.wait_picture(f"{cat} chosen", lambda p: self.find_cat(p, cat, [start]))
        # The score, as the desktop game shows it before any coin.
        sx, sy = self.layout.score_place
        score_box = (sx, sy, self.layout.width, sy + self.layout.font_size)
        no_coin_yet = self.f.desktop.meadow_creme.crop(score_box)
        self.assertIsNone(difference_box(self.b.sample()[1].crop(score_box), no_coin_yet))
        # Down and left (keypad 1) to the coin's height, then left (4) into it.
        cat_y = self.layout.cat_start[1]
        coin_y = self.layout.coin_start[1]
        steps = max(0, (coin_y - cat_y) // self.layout.speed)
        self.hold(0, 1)
        self.b.wait_passes(steps)
        self.b.finger_up(0)
        self.hold(0, 4)
        try:
            self.wait_picture("the coin collected: the score changes", lambda p: True if
                              difference_box(p.crop(score_box), no_coin_yet) else None)
        finally:
            self.b.finger_up(0)
        self.b.tap(self.layout.button_centre())
        self.wait_forest("the forest screen after the back button")
        self.check_clean_console()


class OwnSite:
    """The site unpacked into a folder of its own and served on a port of its
    own, to a browser `self.b` of its own; the server may stop and start again
    at the same origin."""

    def open_site(self, prefix):
        FIXTURE.browser.open("about:blank")  # no game running in the other browser meanwhile
        self.folder = tempfile.mkdtemp(prefix=prefix)
        unpack_site(os.path.join(FIXTURE.args.web, "tavro-web.zip"), self.folder)
        self.port = web.free_port()
        self.server = web.Server(self.folder, port=self.port)

    def tearDown(self):
        try:
            self.b.close()
        finally:
            if self.server is not None:
                self.server.close()
            shutil.rmtree(self.folder, ignore_errors=True)

    def url(self):
        return f"http://127.0.0.1:{self.port}/"

    def serving(self, on):
        if on and self.server is None:
            self.server = web.Server(self.folder, port=self.port)
        elif not on and self.server is not None:
            self.server.close()
            self.server = None


class Installed(OwnSite, unittest.TestCase):
    """The site installed as an app and played offline, in a browser of its
    own that keeps what it is given (service workers and all)."""

    def setUp(self):
        self.f = FIXTURE
        self.open_site("tavro-offline-")
        self.b = web.Browser(service_workers=True)

    def kept(self):
        """Waits until a service worker controls the page and has kept the files."""
        return web.poll("the game kept for offline play", lambda: self.b.driver.execute_async_script(
            "const done = arguments[0];"
            "navigator.serviceWorker.ready.then(async () => {"
            "  if (!navigator.serviceWorker.controller) return done(null);"
            "  const names = await caches.keys();"
            "  const all = [];"
            "  for (const n of names) for (const r of await (await caches.open(n)).keys())"
            "    all.push(r.url.split('/').pop());"
            "  done([names, all]);"
            "}).catch((e) => done(null));"))

    def version(self):
        return self.b.js("const m = document.querySelector('meta[name=tavro-version]');"
                         "return m ? m.content : null")

    def test_installable(self):
        self.b.open(self.url())
        self.b.wait_first_pass()
        self.kept()
        errors = web.poll("Chromium's installability check", lambda: self.b.cdp(
            "Page.getInstallabilityErrors").get("installabilityErrors"))
        self.assertEqual(errors, [])
        manifest = self.b.cdp("Page.getAppManifest")
        self.assertEqual(manifest.get("errors"), [])
        data = json.loads(manifest["data"])
        self.assertEqual((data["name"], data["display"], data["orientation"]),
                         ("tavro", "standalone", "landscape"))
        icons = {icon["sizes"]: icon["src"] for icon in data["icons"]}
        self.assertEqual(sorted(icons), ["192x192", "512x512"])
        for size, src in icons.items():
            with open(os.path.join(REPO, "packaging", "icons",
                                   f"tavro-{size.split('x')[0]}.png"), "rb") as f:
                made = f.read()
            with open(os.path.join(self.folder, src), "rb") as f:
                self.assertEqual(f.read(), made, f"the {size} icon is not the art tool's")

    def test_offline_after_one_visit_and_a_new_version_when_served(self):
        self.b.open(self.url())
        self.b.wait_first_pass()
        names, files = self.kept()
        self.assertEqual(len(names), 1)
        self.assertEqual(sorted(set(files)), sorted(n for n in os.listdir(self.folder)
                                                    if n != "sw.js"))
        # No server: the game starts all the same.
        self.serving(False)
        self.b.open(self.url())
        self.b.wait_first_pass()
        self.assertIsNone(self.version())
        # A new version on the server: the next visit shows it, and keeps it.
        made = tempfile.mkdtemp(prefix="tavro-version-")
        try:
            unpack_site(make_version(self.f.args.web, os.path.join(made, "site"), "2"),
                        self.folder)
        finally:
            shutil.rmtree(made, ignore_errors=True)
        self.serving(True)
        self.b.open(self.url())
        self.b.wait_first_pass()
        self.assertEqual((self.version(), self.b.js("return window.tavroVersion || null")),
                         ("2", "2"))
        # The browser installs the new worker when it gets round to it, which
        # a page asking it questions all the time can put off on a busy
        # machine: this asks once a second.
        def renewed():
            kept = self.kept()
            if len(kept[0]) == 1 and kept[0] != names:
                return True
            time.sleep(1)
            return None
        web.poll("the new version kept, the old one dropped", renewed)
        self.serving(False)
        self.b.open(self.url())
        self.b.wait_first_pass()
        self.assertEqual((self.version(), self.b.js("return window.tavroVersion || null")),
                         ("2", "2"), "offline, the old version starts")


# ---- the keys the page leaves to the browser -----------------------------------------------

# Keys a player uses in the browser, not in the game: (name, key, code,
# Windows key code, modifiers).
BROWSER_KEYS = [("Tab", "Tab", "Tab", 9, 0), ("F5", "F5", "F5", 116, 0),
                ("Ctrl+R", "r", "KeyR", 82, 2), ("F11", "F11", "F11", 122, 0),
                ("Esc", "Escape", "Escape", 27, 0), ("a letter", "a", "KeyA", 65, 0),
                ("NumLock", "NumLock", "NumLock", 144, 0), ("Ctrl+keypad 6", "6", "Numpad6", 102, 2)]


class Keys(PageTest):
    def key_log(self):
        return [tuple(k) for k in self.b.js("return window.__tavroProbe.keyLog()")]

    def test_only_the_keypad_goes_to_the_game(self):
        self.open_game()
        for name, key, code, key_code, modifiers in BROWSER_KEYS:
            if name in ("Tab", "F5", "Ctrl+R", "F11"):
                continue  # they leave the game (below)
            with self.subTest(key=name):
                self.b.js("document.getElementById('canvas').focus()")
                self.b.key(key, code, key_code, modifiers)
                log = [k for k in self.key_log() if k[1] == code]
                self.assertTrue(log and not any(prevented for _, _, prevented in log),
                                f"{name}: the page kept it from the browser ({log})")
        for numlock in (True, False):
            for digit in range(1, 10):
                self.b.key_down(digit, numlock)
                self.b.key_up(digit, numlock)
            log = [k for k in self.key_log()[-18:]]
            self.assertEqual([k[2] for k in log], [True] * 18,
                             f"keypad keys that scroll the page (NumLock {numlock}): {log}")

    def test_f5_and_ctrl_r_reload_f11_and_esc_do_what_the_browser_does(self):
        for name, key, code, key_code, modifiers in BROWSER_KEYS[1:3]:
            with self.subTest(key=name):
                self.open_game()
                self.b.js("window.tavroBeforeReload = true")
                self.b.key(key, code, key_code, modifiers)
                web.poll(f"the page reloaded by {name}", lambda: True if self.b.js(
                    "return window.tavroBeforeReload === undefined") else None)
                self.b.wait_first_pass()
        # F11 and Esc change the browser's window: in a browser of its own,
        # which no later test shares.
        self.b.open("about:blank")  # no game running in the other browser meanwhile
        own = web.Browser()
        try:
            own.open(self.f.url())
            own.wait_first_pass()
            # Esc: out of the page's own fullscreen.
            own.click_element("fullscreen")
            web.poll("the page in fullscreen", lambda: True if own.js(
                "return document.fullscreenElement !== null") else None)
            own.js("document.getElementById('canvas').focus()")
            own.key("Escape", "Escape", 27)
            web.poll("the page out of fullscreen after Esc", lambda: True if own.js(
                "return document.fullscreenElement === null") else None)
            # F11: the browser's window fills the screen, and a second F11
            # puts it back.
            size = "return [outerWidth, outerHeight]"
            before = own.js(size)
            own.key("F11", "F11", 122)
            web.poll("the browser in fullscreen after F11", lambda: True if own.js(size) != before
                     else None)
            own.key("F11", "F11", 122)
            web.poll("the browser back from fullscreen after F11", lambda: True
                     if own.js(size) == before else None)
        finally:
            own.close()

    def test_tab_reaches_every_control_and_comes_back(self):
        self.open_game()
        self.b.click_element("pad-toggle")  # every control on the page shown
        web.poll("the keyboard back with the game after the click", lambda: True if self.b.js(
            "return document.activeElement.id") == "canvas" else None)
        controls = self.b.js(
            "return [...document.querySelectorAll('button, .key, #canvas')]"
            ".filter((e) => e.offsetParent !== null || e.id === 'canvas')"
            ".map((e) => e.id || 'key ' + e.dataset.digit)")
        # Tab goes through every control, then out of the page to the
        # browser's own (the page's body has the focus then, headless), and
        # from there back into the game: no trap.
        focused = ("const e = document.activeElement;"
                   "return e.id || (e.dataset.digit ? 'key ' + e.dataset.digit : e.tagName)")
        reached = []
        for _ in range(2 * len(controls)):
            self.b.key("Tab", "Tab", 9)
            reached.append(self.b.js(focused))
            if reached[-1] == "canvas":
                break
        self.assertEqual(reached[-1], "canvas", f"Tab does not come back to the game: {reached}")
        self.assertEqual(sorted(set(reached) - {"BODY"}), sorted(controls), "Tab misses a control")
        self.assertIn("BODY", reached, "Tab never leaves the page")
        # Backwards too: Shift+Tab takes the keyboard out of the game.
        self.b.key("Tab", "Tab", 9, modifiers=8)
        self.assertNotEqual(self.b.js(focused), "canvas")

    def test_a_key_held_as_the_focus_leaves_lets_go(self):
        cat = "mauschen"
        self.open_game()
        self.choose(cat)
        start = self.layout.cat_start_rect[:2]
        right = [k for k in self.f.frames[cat] if k[0] == "sit" or k[:2] == ("walk", 3)]
        line = [(start[0] + k * self.layout.speed, start[1]) for k in range(400)]
        self.b.key_down(6)
        self.wait_picture("the cat walking", lambda p: self.find_cat(p, cat, line[3:], right))
        self.b.key("Tab", "Tab", 9)  # to the controls, with keypad 6 still down
        self.assertNotEqual(self.b.js("return document.activeElement.id"), "canvas")
        n = self.b.wait_passes(5)
        at = self.find_cat(self.b.sample()[1], cat, line, right)
        self.b.wait_passes(20, since=n)
        self.assertEqual(self.find_cat(self.b.sample()[1], cat, line, right)[0], at[0],
                         "the cat walks on after the game lost the keyboard")
        self.b.key_up(6)

    def test_the_pad_keys_hold_with_space(self):
        cat = "creme"
        self.open_game()
        self.b.click_element("pad-toggle")
        self.choose(cat)
        start = self.layout.cat_start_rect[:2]
        self.b.js("document.querySelector('#pad .key[data-digit=\"4\"]').focus()")
        self.b.cdp("Input.dispatchKeyEvent", type="keyDown", key=" ", code="Space",
                   windowsVirtualKeyCode=32, text=" ")
        try:
            self.wait_picture(f"{cat} walking left", lambda p: self.find_cat(
                p, cat, [(start[0] - k * self.layout.speed, start[1]) for k in range(3, 200)]))
        finally:
            self.b.cdp("Input.dispatchKeyEvent", type="keyUp", key=" ", code="Space",
                       windowsVirtualKeyCode=32)
        self.assertEqual(self.b.js("return document.querySelectorAll('#pad .key.down').length"), 0)


# ---- phones: controls a finger can hit, the help line, the page's back control ---------------

PHONES = [(390, 844, 3), (844, 390, 3)]
TOUCH_TARGET_PX = 44


def contrast(a, b):
    """WCAG's contrast ratio of two sRGB colours (0-255 each)."""
    def luminance(colour):
        lin = [v / 255 / 12.92 if v / 255 <= 0.03928 else ((v / 255 + 0.055) / 1.055) ** 2.4
               for v in colour]
        return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def rgb(css):
    return tuple(int(v) for v in re.findall(r"[\d.]+", css)[:3])


class Phone(PageTest):
    def tearDown(self):
        super().tearDown()
        self.b.stop_emulation()

    def controls(self):
        """[(name, width, height)] of every control the page shows."""
        return self.b.js(
            "return [...document.querySelectorAll('button, .key')]"
            ".filter((e) => e.offsetParent !== null)"
            ".map((e) => { const r = e.getBoundingClientRect();"
            " return [e.id || 'key ' + e.dataset.digit, r.width, r.height]; })")

    def help_line(self):
        return self.b.js("return document.getElementById('help').textContent")

    def test_controls_a_finger_can_hit_and_a_back_control(self):
        for width, height, scale in PHONES:
            with self.subTest(phone=f"{width}x{height}"):
                self.b.emulate(width, height, scale, mobile=True, touch=True)
                self.open_game()
                shown = self.controls()
                self.assertIn("back", [name for name, _, _ in shown])
                small = [c for c in shown if min(c[1], c[2]) < TOUCH_TARGET_PX]
                figure(f"{width}x{height}: smallest control "
                       f"{min(min(w, h) for _, w, h in shown):.0f} CSS px")
                self.assertEqual(small, [], f"controls under {TOUCH_TARGET_PX} px")
                text = self.help_line()
                self.assertIn("tap a cat", text)
                self.assertNotIn("click", text)
                self.assertNotIn("NumLock", text)
                # The page's control presses the game's own button.
                self.b.tap(self.layout.cats["creme"].centre)
                start = self.layout.cat_start_rect[:2]
                self.wait_picture("creme chosen", lambda p: self.find_cat(p, "creme", [start]))
                x, y = self.b.centre("#back")
                self.b.finger_down(0, x, y)
                self.b.finger_up(0)
                self.wait_forest("the forest after the page's back control")
                self.check_clean_console()

    def test_the_help_line_on_a_desktop(self):
        self.open_game()
        text = self.help_line()
        self.assertIn("click a cat", text)
        self.assertIn("NumLock", text)
        self.assertNotIn("tap", text)
        self.assertTrue(self.b.js("return document.getElementById('back').hidden"))


class Accessible(PageTest):
    def test_names_focus_ring_expanded_state_and_contrast(self):
        self.open_game()
        name = self.b.js("return document.getElementById('canvas').getAttribute('aria-label')")
        self.assertIn("tavro", name)
        self.assertIn("keypad", name)
        labelled = self.b.js("const p = document.getElementById('progress');"
                             "const by = p.getAttribute('aria-labelledby');"
                             "return by ? document.getElementById(by).textContent : p.getAttribute('aria-label')")
        self.assertIn("loading", labelled)
        toggle = "return document.getElementById('pad-toggle').getAttribute('aria-expanded')"
        self.assertEqual(self.b.js(toggle), "false")
        self.b.click_element("pad-toggle")
        self.assertEqual(self.b.js(toggle), "true")
        # The ring shows where Tab puts the keyboard, the game included.
        web.poll("the keyboard with the game", lambda: True if self.b.js(
            "return document.activeElement.id") == "canvas" else None)
        for modifiers in (0, 8):
            self.b.key("Tab", "Tab", 9, modifiers=modifiers)
            ring = self.b.js("const e = document.activeElement; const s = getComputedStyle(e);"
                             "return [e.id || e.className, s.outlineStyle, parseFloat(s.outlineWidth),"
                             " e.matches(':focus-visible')]")
            self.assertTrue(ring[3] and ring[1] != "none" and ring[2] >= 2,
                            f"no focus ring on {ring[0]}: {ring}")
        self.assertEqual(ring[0], "canvas")
        # Each control's edge stands out from the page at 3:1 or more.
        page = rgb(self.b.js("return getComputedStyle(document.documentElement).backgroundColor"))
        for control, colour in self.b.js(
                "return [...document.querySelectorAll('button, .key')]"
                ".filter((e) => e.offsetParent !== null)"
                ".map((e) => [e.id || 'key ' + e.dataset.digit, getComputedStyle(e).borderTopColor])"):
            ratio = contrast(rgb(colour), page)
            self.assertGreaterEqual(ratio, 3.0, f"{control}: border {colour} at {ratio:.2f}:1")


# ---- loading faults, and what a first visit and an update download ------------------------------

class Loading(PageTest):
    """The page against a server that stalls, drops the connection or fails."""

    def setUp(self):
        super().setUp()
        self.server = web.Server(self.f.root)

    def tearDown(self):
        super().tearDown()
        self.server.close()

    def url(self):
        return self.server.url("tavro-web/index.html")

    def wait_shown(self, element_id):
        return web.poll(f"#{element_id} shown", lambda: self.b.js(
            "const e = document.getElementById(arguments[0]);"
            "return e.hidden ? null : e.textContent;", element_id))

    def test_a_stalled_download_says_so(self):
        names = site_names(self.f.good)
        self.server.faults = {names["tavro.wasm"]: "stall"}
        self.server.stall_s = 9.0
        self.b.open(self.url())
        text = self.wait_shown("stalled")
        self.assertIn("stalled", text)
        self.assertEqual(self.b.passes(), 0)
        # The rest comes: the message goes and the game starts.
        self.b.wait_first_pass()
        self.assertTrue(self.b.js("return document.getElementById('stalled').hidden"))
        self.check_clean_console()

    def test_a_failed_download_can_be_tried_again(self):
        names = site_names(self.f.good)
        for fault, name in (("drop", "tavro.data"), ("fail", "tavro.wasm"), ("drop", "tavro.js")):
            with self.subTest(fault=fault, file=name):
                self.server.faults = {names[name]: fault}
                self.b.open(self.url())
                line = self.wait_shown("error")
                self.assertIn("cannot load the game", line)
                self.assertIn(names[name], line)
                self.assertFalse(self.b.js("return document.getElementById('retry').hidden"))
                self.assertEqual(self.b.passes(), 0)
                # The network is back.
                self.server.faults = {}
                self.server.take_sent()
                self.b.click_element("retry")
                self.b.wait_first_pass()
                self.wait_forest("the forest screen after trying again")
                again = [path for path, status, _ in self.server.take_sent() if status == 200]
                self.assertIn(f"/tavro-web/{names[name]}", again)
                self.assertTrue(self.b.js("return document.getElementById('error').hidden"))
                self.assertTrue(self.b.js("return document.getElementById('retry').hidden"))
                # Only the console's word of the failed fetch itself.
                errors = [m for m in self.severe_console() if names[name] not in m]
                self.assertEqual(errors, [])

    def test_a_press_before_the_cats_sheets_come_waits_for_them(self):
        # The sheets come after the start: a press on a cat before they are
        # in waits, the game running on, and chooses the cat once they are,
        # by the mouse, a finger or the wheel, and on a display whose frames
        # do not each run a pass (the press and the pointer leaving the game
        # for "try again" each need a pass of their own); when their download
        # stalls it says so under the game, and when it fails the press
        # waits for "try again".
        sheets = site_names(self.f.good)["cats.data"]
        cat = "mauschen"
        centre = self.layout.cats[cat].centre
        press = {"mouse": lambda: self.b.press(centre), "finger": lambda: self.b.tap(centre),
                 "wheel": lambda: self.b.wheel(centre, delta_y=120)}
        for fault, how, hz in (("stall", "mouse", None), ("drop", "finger", None),
                               ("drop", "wheel", 240)):
            with self.subTest(fault=fault, press=how, hz=hz):
                if how == "finger":
                    self.b.emulate(1400, 1000, touch=True)
                display = self.b.add_page_script(web.display_script(hz)) if hz else None
                try:
                    self.server.faults = {sheets: fault}
                    self.server.stall_s = 9.0
                    self.b.open(self.url())
                    self.b.wait_first_pass()
                    self.wait_forest("the forest screen")
                    press[how]()
                    if fault == "stall":
                        self.assertIn("stalled", self.wait_shown("stalled"))
                        self.assertTrue(self.b.js(
                            "return document.getElementById('controls')"
                            ".contains(document.getElementById('stalled'))"),
                            "the message is not under the game")
                    else:
                        line = self.wait_shown("error")
                        self.assertIn("cannot load the game", line)
                        self.assertIn(sheets, line)
                    n = self.b.passes()
                    self.wait_forest("the forest screen while the sheets do not come")
                    self.b.wait_passes(10, since=n)
                    self.wait_forest("the forest screen while the sheets do not come")
                    if fault == "drop":
                        self.server.faults = {}
                        self.b.click_element("retry")
                    start = self.layout.cat_start_rect[:2]
                    self.wait_picture(f"{cat} on the meadow once the sheets came",
                                      lambda p: self.find_cat(p, cat, [start]))
                    for element in ("stalled", "error", "retry"):
                        self.assertTrue(self.b.js(
                            "return document.getElementById(arguments[0]).hidden", element),
                            f"#{element} still shows")
                    self.assertEqual([m for m in self.severe_console() if sheets not in m], [])
                    self.assertEqual(self.b.page_errors(), [])
                finally:
                    if display is not None:
                        self.b.remove_page_script(display)
                    if how == "finger":
                        self.b.stop_emulation()


class Downloads(unittest.TestCase):
    """What the test's own server sends a player whose browser keeps what it
    is given (HTTP cache, service worker): a first visit, and an update."""

    def setUp(self):
        self.f = FIXTURE
        FIXTURE.browser.open("about:blank")
        self.folder = tempfile.mkdtemp(prefix="tavro-downloads-")
        unpack_site(os.path.join(self.f.args.web, "tavro-web.zip"), self.folder)
        self.servers, self.browsers = [], []

    def tearDown(self):
        for b in self.browsers:
            b.close()
        for s in self.servers:
            s.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def player(self, **server_args):
        server = web.Server(self.folder, **server_args)
        self.servers.append(server)
        b = web.Browser(service_workers=True, http_cache=True)
        self.browsers.append(b)
        return server, b

    def kept(self, b):
        """The names of the files the worker keeps, once it controls the page."""
        return web.poll("the game kept for offline play", lambda: b.driver.execute_async_script(
            "const done = arguments[0];"
            "navigator.serviceWorker.ready.then(async () => {"
            "  if (!navigator.serviceWorker.controller) return done(null);"
            "  const names = (await caches.keys()).filter((n) => !n.endsWith(' from the page'));"
            "  if (names.length !== 1) return done(null);"
            "  done([names[0], (await (await caches.open(names[0])).keys())"
            "    .map((r) => r.url.split('/').pop())]);"
            "}).catch(() => done(null));"))

    def sent_bodies(self, sent):
        """{file: [body bytes of each 200 answer]} and the total."""
        bodies = {}
        for path, status, size in sent:
            if status == 200:
                bodies.setdefault(path.rsplit("/", 1)[-1] or "index.html", []).append(size)
        return bodies, sum(sum(v) for v in bodies.values())

    def test_each_file_once_on_a_first_visit_and_only_changes_on_an_update(self):
        server, b = self.player()
        sizes = {n: os.path.getsize(os.path.join(self.folder, n)) for n in os.listdir(self.folder)}
        b.open(server.url(""))
        b.wait_first_pass()
        cache, files = self.kept(b)
        self.assertEqual(sorted(files), sorted(n for n in sizes if n != "sw.js"))
        bodies, total = self.sent_bodies(server.take_sent())
        figure(f"first visit: {total} bytes sent in {sum(map(len, bodies.values()))} answers "
               f"(the site is {sum(sizes.values())} bytes)")
        twice = {n: v for n, v in bodies.items() if len(v) > 1}
        self.assertEqual(twice, {}, "files sent more than once")
        self.assertLessEqual(total, sum(sizes.values()))
        # An update: a new page and script, the same WebAssembly and art.
        made = tempfile.mkdtemp(prefix="tavro-version-")
        try:
            unpack_site(make_version(self.f.args.web, os.path.join(made, "site"), "2"), self.folder)
        finally:
            shutil.rmtree(made, ignore_errors=True)
        new_sizes = {n: os.path.getsize(os.path.join(self.folder, n)) for n in os.listdir(self.folder)}
        changed = {n for n in new_sizes if n not in sizes} | {"index.html", "sw.js"}
        b.open(server.url(""))
        b.wait_first_pass()
        self.assertEqual(b.js("return window.tavroVersion || null"), "2")

        def renewed():
            kept = self.kept(b)
            if kept[0] != cache:
                return kept
            time.sleep(1)  # the browser installs the new worker when it gets round to it
            return None
        _, files = web.poll("the new version kept", renewed)
        self.assertEqual(sorted(files), sorted(self.site_of_version()))
        bodies, total = self.sent_bodies(server.take_sent())
        figure(f"update: {total} bytes sent in {sum(map(len, bodies.values()))} answers "
               f"({', '.join(sorted(bodies))})")
        self.assertEqual(sorted(n for n in bodies if n not in changed), [],
                         "unchanged files sent again")
        twice = {n: v for n, v in bodies.items() if len(v) > 1}
        self.assertEqual(twice, {}, "files sent more than once")

    def site_of_version(self):
        """The names the site's service worker keeps now."""
        with open(os.path.join(self.folder, "sw.js"), encoding="utf-8") as f:
            return json.loads(re.search(r"^const FILES = (\[.*\]);", f.read(), re.M)[1])

    def test_a_first_visit_on_a_slow_link(self):
        # 200 KB/s with 150 ms for each request, throttled at the server
        # (DevTools' network emulation does not slow a worker's fetches).
        for keeping in (True, False):
            with self.subTest(service_worker=keeping):
                server = web.Server(self.folder, rate=200_000, latency_ms=150)
                self.servers.append(server)
                b = web.Browser(service_workers=keeping, http_cache=True)
                self.browsers.append(b)
                b.open(server.url(""))
                b.wait_first_pass()
                first_ms = b.pass_times()[0][1]
                if keeping:
                    self.kept(b)
                bodies, total = self.sent_bodies(server.take_sent())
                figure(f"slow link, {'with' if keeping else 'without'} the service worker: "
                       f"first frame {first_ms / 1000:.1f} s after navigation, "
                       f"{total} bytes sent")
                self.assertEqual({n: v for n, v in bodies.items() if len(v) > 1}, {})



# ---- the other engines: Firefox ESR and WebKitGTK --------------------------------------------

class OtherEngine(OwnSite):
    """The page played in another engine (engines.py) as in Chromium: the
    selection screen pixel for pixel, a click chooses a cat (before the
    cats' sheets have come too), keypad keys and the page's keypad walk it,
    the pass rate at the display rate the engine gives, offline after one
    visit, no console error."""
    engine = None

    def setUp(self):
        super().setUp()
        self.open_site(f"tavro-{self.engine}-")
        self.b = self.start_engine()

    def start_engine(self):
        if self.engine == "firefox":
            return engines.FirefoxPage(FIXTURE.firefox_driver())
        return engines.WebKitPage()

    def check_no_errors(self):
        self.assertEqual(self.b.errors(), [])

    def test_plays_as_in_chromium(self):
        # The cats' sheets held back until the cat has been pressed: the
        # press waits for them, and is given to the game once they are in.
        self.server.faults = {site_names(self.folder)["cats.data"]: "hold"}
        self.b.open(self.url())
        self.wait_forest("the forest screen")  # the canvas's pixels, read back
        self.assertEqual(self.b.canvas_box()[2:], self.layout.size, "the canvas is shown scaled")
        if self.engine == "firefox":
            # As shown on screen too. WebKitWebDriver's element screenshot of
            # MiniBrowser is taken with the window's toolbar over its top
            # rows, so there the canvas's own pixels are what is compared.
            shown = self.b.screenshot_canvas()
            self.assertIsNone(difference_box(shown, self.f.desktop.forest),
                              "the screen shows other pixels")
        cat = "creme"
        start = self.layout.cat_start_rect[:2]
        self.b.press(self.layout.cats[cat].centre)
        self.b.wait_passes(10)
        self.wait_forest("the forest screen while the sheets do not come")
        self.server.released.set()
        self.wait_picture(f"{cat} on the meadow", lambda p: self.find_cat(p, cat, [start]))
        frames = self.f.frames[cat]
        speed = self.layout.speed

        def walks(dx, what):
            line = [(start[0] + k * speed * dx, start[1]) for k in range(3, 200)]
            cycle = 3 if dx > 0 else 7
            walking = [k for k in frames if k[:2] == ("walk", cycle)]
            return self.wait_picture(what, lambda p: self.find_cat(p, cat, line, walking))[2][0]

        # The cat must sit down wholly inside the window again, before the
        # right edge where it would wrap: the passes it may walk for, of
        # which the search for its walking frames may take some (more on a
        # slow machine, where every read-back of the canvas lets the game run
        # on meanwhile), 30 go by before the count and the rest are counted.
        width = max(frame.size[0] for frame in frames.values())
        room = (self.layout.size[0] - width - start[0]) // speed
        counted = min(150, room - 30 - 60)
        self.b.key_down(6)
        try:
            walks(1, "the cat walking right with keypad 6")
            # Reading the canvas back holds the page up for a while (in
            # WebKit for 80 ms or so): measured from some passes later.
            self.b.wait_passes(30)
            # By the game's clock: these engines' frame times wander by a
            # millisecond or two around the display's period.
            self.measure(f"{self.engine}, walking", passes=counted, one_a_frame=False)
        finally:
            self.b.key_up(6)
        # The page's keypad, held with the mouse (no touch screen here).
        self.b.click_element("pad-toggle")
        self.wait_picture("the cat sitting", lambda p: self.find_cat(
            p, cat, [(start[0] + k * speed, start[1]) for k in range(400)],
            [k for k in frames if k[0] == "sit"]))
        start = self.find_cat(self.b.sample()[1], cat,
                              [(start[0] + k * speed, start[1]) for k in range(400)])[0]
        x, y = self.b.centre('#pad .key[data-digit="4"]')
        self.b.mouse_down(x, y)
        try:
            walks(-1, "the cat walking left with the page's keypad 4")
        finally:
            self.b.mouse_up(x, y)
        self.check_no_errors()

    def test_offline_after_one_visit(self):
        self.b.open(self.url())
        names = sorted(n for n in os.listdir(self.folder) if n != "sw.js")
        kept = web.poll(f"the game kept for offline play in {self.engine}", lambda: self.b.driver
                        .execute_async_script(KEPT_FILES) if self.engine == "webkit" else
                        self.b.js("return (" + KEPT_FILES_FUNCTION + ")()"))
        self.assertEqual(sorted(kept), names)
        if self.engine == "webkit":
            # WebKitGTK's MiniBrowser under WebKitWebDriver gives the
            # worker the page's own fetches but not its navigations (checked:
            # with the worker in control and every file kept, a reload with
            # no server shows "Could not connect"), so the start with no
            # network is played in Chromium and Firefox only.
            self.check_no_errors()
            return
        self.serving(False)
        try:
            self.b.open(self.url())
        except xgame.Failure:
            raise xgame.Failure(f"{self.engine} offline shows: " + str(self.b.js(
                "return [location.href, document.title, document.body.innerText.slice(0, 300)]")))
        self.wait_forest("the forest screen with no server")
        self.check_no_errors()


# The files the service worker keeps, once it controls the page; else null.
KEPT_FILES_FUNCTION = """async () => {
  if (!navigator.serviceWorker.controller) return null;
  const names = (await caches.keys()).filter((n) => !n.endsWith(" from the page"));
  if (names.length !== 1) return null;
  return (await (await caches.open(names[0])).keys()).map((r) => r.url.split("/").pop());
}"""
KEPT_FILES = ("const done = arguments[0]; (" + KEPT_FILES_FUNCTION + ")().then(done, () => done(null));")


class Firefox(OtherEngine, PageTest):
    engine = "firefox"


class WebKit(OtherEngine, PageTest):
    engine = "webkit"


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
