#!/usr/bin/python3
"""What a player of the browser build downloads, how soon the game shows on a
slow link, and that the libraries built small for it still draw as the
desktop's do.

    download_test.py --web DIR --reference TOOL --graphics DIR [unittest args]

DIR is build-web/ after scripts/build-web.sh: the site is served as its
tavro-web.zip unpacks, and the browser build's libraries are the ones its
CMake cache names. TOOL is the desktop build's tavro_reference (its font
drawing and the game's layout), DIR of --graphics the game's art.

The figures (bytes, times to the first frame against their targets) are
printed as "figure:" lines; docs/performance.md keeps them. Times are
figures, never checks: the bytes are.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
import xgame  # noqa: E402
import summary  # noqa: E402
import browser as web  # noqa: E402
import slow_link  # noqa: E402

# Everything a player downloads on a first visit: the page, the code, the
# art, the manifest, the icons and the service worker.
MAX_SITE_BYTES = 600_000
# A phone's link: 1.6 Mbit/s, 150 ms from a request to its answer.
LINK_BYTES_PER_SECOND = 1_600_000 // 8
LINK_LATENCY_S = 0.150
# The first frame after navigation on that link, from a server that sends
# the files as they are and from one that gzips them.
FIRST_FRAME_TARGET_MS = {"plain": 3500.0, "gzip": 2000.0}

ARGS = None
SITE = None  # the served root, holding tavro-web/ as the zip unpacks


def figure(text):
    print(f"figure: {text}", file=sys.stderr, flush=True)


def setUpModule():
    global SITE
    xgame.install_signal_handlers()
    SITE = tempfile.mkdtemp(prefix="tavro-download-test-")
    with zipfile.ZipFile(os.path.join(ARGS.web, "tavro-web.zip")) as z:
        z.extractall(SITE)


def tearDownModule():
    if SITE is not None:
        shutil.rmtree(SITE, ignore_errors=True)


def site_files():
    """{name: bytes} of the site as a server serves it."""
    folder = os.path.join(SITE, "tavro-web")
    return {name: os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder)}


class Download(unittest.TestCase):
    def test_the_site_is_at_most_600000_bytes(self):
        files = site_files()
        total = sum(files.values())
        for name, size in sorted(files.items(), key=lambda item: -item[1]):
            figure(f"  {size:9,} {name}")
        figure(f"the site: {total:,} bytes in {len(files)} files (at most {MAX_SITE_BYTES:,})")
        self.assertLessEqual(total, MAX_SITE_BYTES)

    def test_a_first_visit_on_a_slow_link_downloads_each_file_once(self):
        files = site_files()
        for kind in ("plain", "gzip"):
            with self.subTest(server=kind):
                sent, first_ms = self.first_visit(kind == "gzip")
                target = FIRST_FRAME_TARGET_MS[kind]
                figure(f"first frame {first_ms:.0f} ms after navigation on 1.6 Mbit/s and "
                       f"{LINK_LATENCY_S * 1000:.0f} ms, {kind} server, <= {target:.0f} "
                       f"{'met' if first_ms <= target else 'MISSED'}; "
                       f"{sum(sent.bytes.values()):,} bytes sent in all")
                twice = {path: n for path, n in sent.answers.items() if n > 1}
                self.assertEqual(twice, {}, "files sent more than once on a first visit")
                self.assertEqual(sorted(path.rsplit("/", 1)[1] for path in sent.answers),
                                 sorted(files), "the files sent are not the site's")
                self.assertLessEqual(sum(sent.bytes.values()), MAX_SITE_BYTES)

    def first_visit(self, gzip):
        """A player's first visit through the slow link: a fresh browser with
        its HTTP cache and service workers, until the worker has kept the
        game. Returns (what the server sent, the first frame's time in ms
        after navigation)."""
        server = slow_link.SlowServer(SITE, LINK_BYTES_PER_SECOND, LINK_LATENCY_S, gzip=gzip)
        try:
            player = web.Browser(service_workers=True, http_cache=True)
            try:
                player.open(server.url("tavro-web/index.html"))
                player.wait_first_pass()
                first_ms = player.pass_times()[0][1]
                web.poll("the service worker to keep the game", lambda: player.js(
                    "return navigator.serviceWorker.controller ? true : null"))
                self.assertEqual(player.page_errors(), [])
            finally:
                player.close()
        finally:
            server.close()
        return server.counter, first_ms


class Font(unittest.TestCase):
    """The score font of the browser build's FreeType and SDL_ttf against the
    desktop's: every character the font has, alone and in one line."""

    def test_the_browser_build_draws_every_character_as_the_desktop(self):
        texts = [chr(c) for c in range(0x21, 0x7F)]
        texts.append("".join(chr(c) for c in range(0x20, 0x7F)))
        font = os.path.join(ARGS.graphics, "Pixeltype.ttf")
        size = xgame.Layout(ARGS.reference, ARGS.graphics).font_size
        work = tempfile.mkdtemp(prefix="tavro-glyphs-")
        try:
            browser = browser_drawings(work, font, size, texts)
            desktop = desktop_drawings(work, font, size, texts)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        differ = [repr(t) for t, a, b in zip(texts, browser, desktop) if a != b]
        self.assertEqual(len(browser), len(texts))
        self.assertEqual(differ, [], "drawn otherwise in the browser build")


def web_prefix():
    """The prefix of the browser build's libraries, as its CMake cache says."""
    with open(os.path.join(ARGS.web, "CMakeCache.txt"), encoding="utf-8") as f:
        m = re.search(r"^CMAKE_PREFIX_PATH:[A-Z]+=(.+)$", f.read(), re.M)
    if not m:
        raise xgame.Failure(f"{ARGS.web}/CMakeCache.txt names no CMAKE_PREFIX_PATH")
    return m[1]


def run(command, what, env=None):
    try:
        done = subprocess.run(command, capture_output=True, text=True, env=env,
                              timeout=xgame.WAIT_S)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise xgame.Failure(f"{what}: {e}")
    if done.returncode != 0:
        raise xgame.Failure(f"{what} failed: {done.stderr.strip()}")
    return done.stdout


def browser_drawings(work, font, size, texts):
    """tests/web/glyphs.cpp built against the browser build's libraries and
    run under Node.js: each text as rows of '#' and '.'."""
    prefix = web_prefix()
    program = os.path.join(work, "glyphs.js")
    # emcc needs Debian's own Python and Node.js modules (scripts/build-web.sh).
    env = dict(os.environ, EMSDK_PYTHON="/usr/bin/python3", NODE_PATH="/usr/share/nodejs")
    run(["em++", "-std=c++20", "-Oz", "-fexceptions", "-Wall", "-Wextra", "-Wpedantic", "-Werror",
         "-I" + os.path.join(REPO, "src", "platform"),
         "-I" + os.path.join(prefix, "include", "SDL2"), os.path.join(HERE, "glyphs.cpp"),
         "-L" + os.path.join(prefix, "lib"), "-lSDL2_ttf", "-lfreetype", "-lSDL2", "-lz",
         "-sNODERAWFS=1", "-sENVIRONMENT=node", "-o", program], "building glyphs.cpp", env)
    out = run(["/usr/bin/node", "--no-experimental-fetch", program, font, str(size), *texts],
              "glyphs.js").splitlines()
    drawings = []
    while out:
        w, h = (int(v) for v in out[0].split())
        drawings.append((w, h, tuple(out[1:1 + h])))
        out = out[1 + h:]
    return drawings


def desktop_drawings(work, font, size, texts):
    """The desktop's tavro_reference drawing of each text, as rows of '#' and '.'."""
    prefix = os.path.join(work, "desktop-")
    run([ARGS.reference, "text", font, str(size), prefix, *texts], "tavro_reference text")
    drawings = []
    for i in range(len(texts)):
        picture = Image.open(f"{prefix}{i}.png").convert("RGBA")
        w, h = picture.size
        alpha = picture.getchannel("A").tobytes()
        drawings.append((w, h, tuple("".join("#" if alpha[y * w + x] else "." for x in range(w))
                                     for y in range(h))))
    return drawings


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--web", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--graphics", required=True)
    ARGS, rest = parser.parse_known_args()
    sys.exit(summary.run("download", rest))


if __name__ == "__main__":
    main()
