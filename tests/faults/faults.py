#!/usr/bin/env python3
"""The real game against damaged art, and under valgrind.

    faults.py GROUP TAVRO SOURCE_DIR [SUPPRESSIONS]

Every case copies SOURCE_DIR/graphics into a fresh temporary working
directory, damages it as the case says, runs TAVRO there and checks how it
ends. A failing case must end with exit status 1 (never a signal), exactly one
line on stderr that names the damaged file, and the working directory exactly
as it was: nothing created, nothing changed.

Groups (each one CTest test, so they run in parallel):
  startup-missing, startup-empty, startup-truncated, startup-random,
  startup-directory, startup-pixeldata
                 each start-up asset in turn damaged that way, headless
                 (SDL_VIDEODRIVER=dummy); pixeldata: a PNG whose chunks are
                 whole, checksums right, but whose pixel data is random
  startup-order  every asset from the n-th on missing: the n-th is named, so
                 the assets are read in exactly the order of STARTUP_ORDER
  startup-good   an intact copy under Xvfb, closed with SIGTERM once the first
                 screen is drawn: exit status 0, stderr empty
  no-display     no X server to reach (DISPLAY unset, or naming a display with
                 no server): exit status 1, one line about the window
  sheet-creme, sheet-mauschen, sheet-clown
                 the cat's sheet damaged; the game starts, and fails only when
                 the cat's picture is clicked (Xvfb and xdotool)
  small-sheet    sheets smaller than their grid: choosing the cat, walking it
                 and closing the game still ends with exit status 0
  valgrind       a short scripted session under valgrind's memcheck: choose a
                 cat, walk, back, choose another, SIGTERM; exit status 0 means
                 no memory error and no definite or indirect leak
"""

import os
import random
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# The order in which the game reads its assets before the first screen.
STARTUP_ORDER = [
    "Pixeltype.ttf",
    "grass_with_chicken.jpg",
    "forst_for_cats.png",
    "maus_pic.png",
    "tavro_pic.png",
    "clown_pic.png",
    "buttons.png",
    "coin.png",
]

SCREEN_W, SCREEN_H = 1276, 740

# Each cat: its sheet and the centre of its selection picture (each centre lies
# inside its own picture only, so clicking it chooses the cat).
CATS = {
    "creme": ("creme.png", (600, 550)),
    "mauschen": ("mauschen.png", (400, 620)),
    "clown": ("clown.png", (800, 600)),
}
BACK_BUTTON_CENTRE = (20 + 24, 20 + 24)  # 48 x 48 at (20, 20)
CAT_START_CENTRE = (400, 300)
COIN_START_CENTRE = (200, 400)

WAIT_S = 60.0            # any one thing the game should do, normal build
VALGRIND_WAIT_S = 240.0  # the same under valgrind
SHOT_S = 30.0            # one screenshot; a window that goes away can stall it


class CaseFailed(Exception):
    pass


# ---- damage -------------------------------------------------------------------

def damage(path, kind):
    """Damages one file of a graphics copy in place."""
    if kind == "missing":
        os.remove(path)
    elif kind == "empty":
        open(path, "wb").close()
    elif kind == "truncated":
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(data[: len(data) // 2])
    elif kind == "random":
        size = os.path.getsize(path)
        noise = random.Random("tavro " + os.path.basename(path)).randbytes(size)
        with open(path, "wb") as f:
            f.write(noise)
    elif kind == "directory":
        os.remove(path)
        os.mkdir(path)
    elif kind == "pixeldata":
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(scrambled_png(data, random.Random("tavro " + os.path.basename(path))))
    else:
        raise ValueError(kind)


def png_chunk(tag, body):
    return (struct.pack(">I", len(body)) + tag + body +
            struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF))


def scrambled_png(data, noise):
    """The same PNG with random pixel data: every chunk whole and its
    checksum right, so only the decoder can tell."""
    out = data[:8]
    at = 8
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b"IDAT":
            body = noise.randbytes(length)
        out += png_chunk(tag, body)
        at += 12 + length
    return out


def png_bytes(width, height):
    """A valid RGBA PNG, every pixel opaque grey."""
    chunk = png_chunk
    rows = b"".join(b"\0" + b"\x80\x80\x80\xff" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


# ---- working directories ------------------------------------------------------

class Case:
    """A fresh working directory with a copy of the art; logs live outside it."""

    def __init__(self, source_dir):
        self.root = tempfile.mkdtemp(prefix="tavro-faults-")
        self.cwd = os.path.join(self.root, "work")
        os.mkdir(self.cwd)
        shutil.copytree(os.path.join(source_dir, "graphics"),
                        os.path.join(self.cwd, "graphics"))
        self.stderr_path = os.path.join(self.root, "stderr.txt")
        self.before = None

    def graphics(self, name):
        return os.path.join(self.cwd, "graphics", name)

    def listing(self):
        entries = []
        for top, dirs, files in os.walk(self.cwd):
            for n in dirs + files:
                p = os.path.join(top, n)
                kind = "d" if os.path.isdir(p) else "f"
                size = 0 if kind == "d" else os.path.getsize(p)
                entries.append((os.path.relpath(p, self.cwd), kind, size))
        return sorted(entries)

    def snapshot(self):
        self.before = self.listing()

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def check_unchanged(self):
        after = self.listing()
        if after != self.before:
            added = sorted(set(after) - set(self.before))
            gone = sorted(set(self.before) - set(after))
            raise CaseFailed(f"working directory changed: new {added}, gone {gone}")

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def describe_status(rc):
    return f"killed by signal {-rc}" if rc < 0 else f"exit status {rc}"


def check_failure(case, rc, file_name):
    """Exit status 1, one stderr line naming graphics/FILE, nothing written."""
    if rc != 1:
        raise CaseFailed(f"{describe_status(rc)}, wanted exit status 1; "
                         f"stderr: {case.stderr()!r}")
    lines = case.stderr().splitlines()
    if len(lines) != 1:
        raise CaseFailed(f"{len(lines)} lines on stderr, wanted 1: {lines!r}")
    if "graphics/" + file_name not in lines[0]:
        raise CaseFailed(f"stderr does not name graphics/{file_name}: {lines[0]!r}")
    case.check_unchanged()
    return lines[0]


def check_clean_exit(case, rc):
    if rc != 0:
        raise CaseFailed(f"{describe_status(rc)}, wanted 0; stderr: {case.stderr()!r}")
    if case.stderr():
        raise CaseFailed(f"stderr not empty: {case.stderr()!r}")
    case.check_unchanged()


# ---- headless runs --------------------------------------------------------------

def run_headless(case, tavro):
    """Start-up fails before the first pass, so the game must end by itself."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy")
    env.pop("DISPLAY", None)
    case.snapshot()
    with open(case.stderr_path, "wb") as err:
        try:
            return subprocess.run([tavro], cwd=case.cwd, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=err,
                                  timeout=WAIT_S).returncode
        except subprocess.TimeoutExpired:
            raise CaseFailed(f"still running after {WAIT_S:.0f} s: start-up did not fail")


# ---- a real X server -----------------------------------------------------------

class Display:
    """An Xvfb server of our own; -displayfd picks a free display number."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            # -noreset: the server would otherwise reset each time its last
            # client leaves (a poll with xdotool, say) and drop or refuse the
            # game's connection while it does.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x900x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT_S
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(deadline - time.monotonic(), 0))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                self.close()
                raise CaseFailed("Xvfb did not report a display number")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("SDL_VIDEODRIVER", None)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                              text=True, timeout=WAIT_S)

    def close(self):
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()


class Game:
    """The game running on a Display, watched through screenshots."""

    def __init__(self, display, case, command, wait_s=WAIT_S):
        self.display = display
        self.case = case
        self.wait_s = wait_s
        case.snapshot()
        self.err = open(case.stderr_path, "wb")
        self.proc = subprocess.Popen(command, cwd=case.cwd, env=display.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.err)
        self.window = None

    def wait_for(self, what, test):
        """Polls test() until it gives a true value; the game must not end meanwhile."""
        deadline = time.monotonic() + self.wait_s
        while True:
            value = test()
            if value:
                return value
            rc = self.proc.poll()
            if rc is not None:
                raise CaseFailed(f"ended ({describe_status(rc)}) while waiting for {what}; "
                                 f"stderr: {self.case.stderr()!r}")
            if time.monotonic() > deadline:
                raise CaseFailed(f"no {what} after {self.wait_s:.0f} s")
            time.sleep(0.05)

    def find_window(self):
        """The newest visible window titled tavro, or None. SDL may replace its
        first window by another one while it sets up drawing."""
        r = self.display.xdotool("search", "--onlyvisible", "--name", "^tavro$")
        ids = r.stdout.split()
        return ids[-1] if r.returncode == 0 and ids else None

    def screenshot(self):
        """The drawing area as RGB bytes, or None while it cannot be read."""
        if self.window is None:
            return None
        try:
            r = subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"],
                               env=self.display.env, capture_output=True, timeout=SHOT_S)
        except subprocess.TimeoutExpired:
            return None
        if r.returncode != 0 or len(r.stdout) != SCREEN_W * SCREEN_H * 3:
            return None
        return r.stdout

    @staticmethod
    def region(shot, left, top, right, bottom):
        return b"".join(shot[(y * SCREEN_W + left) * 3:(y * SCREEN_W + right) * 3]
                        for y in range(top, bottom))

    def wait_for_first_screen(self):
        """The window shows its first drawn pass: anything but the black of a new window."""
        seen = {"window": None, "shot": "none taken"}

        def drawn():
            self.window = seen["window"] = self.find_window()
            shot = self.screenshot()
            if shot is None:
                seen["shot"] = "could not be taken"
                return None
            seen["shot"] = f"{shot.count(0) * 100 // len(shot)} % zero bytes"
            return shot if shot.count(0) < len(shot) // 2 else None
        try:
            return self.wait_for("first drawn screen", drawn)
        except CaseFailed as e:
            raise CaseFailed(f"{e} (last window seen: {seen['window']}, "
                             f"last screenshot: {seen['shot']})")

    def wait_for_change(self, what, reference, box=(0, 0, SCREEN_W, SCREEN_H)):
        """The screenshot's box differs from the same box of `reference`."""
        old = self.region(reference, *box)

        def changed():
            shot = self.screenshot()
            return shot if shot and self.region(shot, *box) != old else None
        return self.wait_for(what, changed)

    def wait_for_screen(self, what, expected):
        def same():
            shot = self.screenshot()
            return shot if shot == expected else None
        return self.wait_for(what, same)

    # Input goes through XTEST, as from a real mouse and keyboard: the pointer
    # is moved into the window, and with no window manager the keyboard
    # follows the pointer.
    def click(self, point, button="1"):
        x, y = point
        self.display.xdotool("mousemove", "--window", self.window, str(x), str(y))
        self.display.xdotool("click", button)

    def key(self, action, name):
        self.display.xdotool(action, name)

    def terminate(self):
        self.proc.send_signal(signal.SIGTERM)
        return self.wait_end()

    def wait_end(self):
        try:
            return self.proc.wait(timeout=self.wait_s)
        except subprocess.TimeoutExpired:
            raise CaseFailed(f"still running {self.wait_s:.0f} s later")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.err.close()


# ---- groups ---------------------------------------------------------------------

def startup_cases(kind):
    def make(source_dir, tavro, asset):
        def run():
            case = Case(source_dir)
            try:
                damage(case.graphics(asset), kind)
                return check_failure(case, run_headless(case, tavro), asset)
            finally:
                case.close()
        return run
    # Scrambled pixel data needs a PNG's chunks around it.
    assets = [a for a in STARTUP_ORDER if kind != "pixeldata" or a.endswith(".png")]
    return lambda source_dir, tavro, _: [
        (f"{asset} {kind}", make(source_dir, tavro, asset)) for asset in assets]


def order_cases(source_dir, tavro, _):
    def make(n):
        def run():
            case = Case(source_dir)
            try:
                for asset in STARTUP_ORDER[n:]:
                    damage(case.graphics(asset), "missing")
                return check_failure(case, run_headless(case, tavro), STARTUP_ORDER[n])
            finally:
                case.close()
        return run
    return [(f"{STARTUP_ORDER[n]} and all after it missing", make(n))
            for n in range(len(STARTUP_ORDER))]


def on_display(source_dir, body, command, wait_s=WAIT_S, prepare=None):
    """Runs body(game) with the game on a new Xvfb server; returns what body says."""
    case = Case(source_dir)
    display = None
    game = None
    try:
        if prepare:
            prepare(case)
        display = Display()
        game = Game(display, case, command(case), wait_s)
        return body(game)
    finally:
        if game:
            game.close()
        if display:
            display.close()
        case.close()


def good_cases(source_dir, tavro, _):
    def body(game):
        game.wait_for_first_screen()
        check_clean_exit(game.case, game.terminate())
        return "exit status 0, stderr empty"
    return [("intact art, SIGTERM after the first screen",
             lambda: on_display(source_dir, body, lambda case: [tavro]))]


def no_display_cases(source_dir, tavro, _):
    """No X server to reach: SDL would fall back to drawing off screen, and the
    game would run with no window at all; it must fail like any other window."""
    def make(display):
        def run():
            case = Case(source_dir)
            try:
                # A private runtime folder, so that the Wayland probe finds no
                # compositor and stays quiet.
                runtime = os.path.join(case.root, "runtime")
                os.mkdir(runtime, 0o700)
                env = {k: v for k, v in os.environ.items()
                       if k not in ("SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY")}
                env["XDG_RUNTIME_DIR"] = runtime
                if display is not None:
                    env["DISPLAY"] = display
                case.snapshot()
                with open(case.stderr_path, "wb") as err:
                    try:
                        rc = subprocess.run([tavro], cwd=case.cwd, env=env,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=err, timeout=WAIT_S).returncode
                    except subprocess.TimeoutExpired:
                        raise CaseFailed(f"still running after {WAIT_S:.0f} s with no display")
                if rc != 1:
                    raise CaseFailed(f"{describe_status(rc)}, wanted exit status 1; "
                                     f"stderr: {case.stderr()!r}")
                lines = case.stderr().splitlines()
                if len(lines) != 1 or "cannot open the window" not in lines[0]:
                    raise CaseFailed(f"wanted one line about the window, got {lines!r}")
                case.check_unchanged()
                return lines[0]
            finally:
                case.close()
        return run
    # A display number that no server here listens on.
    unused = next(n for n in range(900, 1000) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    return [("DISPLAY unset", make(None)),
            (f"DISPLAY=:{unused}, no server there", make(f":{unused}"))]


def sheet_cases(cat):
    sheet = CATS[cat][0]

    def make(source_dir, tavro, kind):
        def prepare(case):
            damage(case.graphics(sheet), kind)

        def body(game):
            game.wait_for_first_screen()
            game.click(CATS[cat][1])
            return check_failure(game.case, game.wait_end(), sheet)
        return lambda: on_display(source_dir, body, lambda case: [tavro], prepare=prepare)
    kinds = ["missing", "empty", "truncated", "random", "directory", "pixeldata"]
    return lambda source_dir, tavro, _: [
        (f"{sheet} {kind}, picture clicked", make(source_dir, tavro, kind)) for kind in kinds]


# Sheet sizes against the 4 x 21 grid: no pixel per cell, one pixel per cell,
# and cells that do not divide the sheet evenly.
SMALL_SHEETS = [(3, 20), (4, 21), (1, 1), (131, 677)]


def small_sheet_cases(source_dir, tavro, _):
    def make(size, cat):
        sheet = CATS[cat][0]

        def prepare(case):
            with open(case.graphics(sheet), "wb") as f:
                f.write(png_bytes(*size))

        def body(game):
            selection = game.wait_for_first_screen()
            game.click(CATS[cat][1])
            play = game.wait_for_change("play screen", selection)
            # Walk right; the coin spinning at its start place shows the
            # passes going on while the key is held.
            game.key("keydown", "KP_Right")
            cx, cy = COIN_START_CENTRE
            coin_box = (cx - 16, cy - 16, cx + 16, cy + 16)
            shot = play
            for _ in range(3):
                shot = game.wait_for_change("coin turning while the cat walks", shot, coin_box)
            game.key("keyup", "KP_Right")
            check_clean_exit(game.case, game.terminate())
            return "chosen, walked, SIGTERM: exit status 0, stderr empty"
        return lambda: on_display(source_dir, body, lambda case: [tavro], prepare=prepare)
    cats = list(CATS)
    return [(f"{CATS[cats[i % 3]][0]} as a {w} x {h} PNG", make((w, h), cats[i % 3]))
            for i, (w, h) in enumerate(SMALL_SHEETS)]


# ---- valgrind -------------------------------------------------------------------

def valgrind_cases(source_dir, tavro, suppressions):
    def command(case):
        return ["valgrind", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
                "--show-leak-kinds=definite,indirect,possible",
                "--error-exitcode=99", f"--suppressions={suppressions}",
                # Names for libraries unloaded before the leak check, and
                # ready-made suppressions in the log of a failing run; -v
                # lists the suppressions used.
                "--keep-debuginfo=yes", "--gen-suppressions=all", "-v",
                f"--log-file={os.path.join(case.root, 'valgrind.%p.log')}", tavro]

    def body(game):
        case = game.case
        started = time.monotonic()

        def step(what):
            print(f"  {time.monotonic() - started:6.1f} s  {what}")
            sys.stdout.flush()
        selection = game.wait_for_first_screen()
        step("selection screen")
        game.click(CATS["creme"][1])
        play = game.wait_for_change("play screen", selection)
        step("first cat chosen")
        # Hold keypad 6 until the cat has walked into the meadow right of
        # where it sat (it is 160 pixels wide, centred on its start place).
        cx, cy = CAT_START_CENTRE
        game.key("keydown", "KP_Right")
        game.wait_for_change("cat walking right", play, (cx + 100, cy - 40, cx + 200, cy + 40))
        game.key("keyup", "KP_Right")
        step("cat walked")
        game.click(BACK_BUTTON_CENTRE)
        game.wait_for_screen("selection screen again", selection)
        step("back on the selection screen")
        game.click(CATS["clown"][1])
        game.wait_for_change("play screen with the second cat", selection)
        step("second cat chosen")
        rc = game.terminate()
        step(f"ended with {describe_status(rc)}")
        # valgrind names each log by process id: the game's own, and one per
        # child that a library forks.
        with open(os.path.join(case.root, f"valgrind.{game.proc.pid}.log"),
                  encoding="utf-8", errors="replace") as f:
            log = f.read()
        print("valgrind summary of the game:\n" + valgrind_summary(log))
        for name in sorted(os.listdir(case.root)):
            child = re.fullmatch(r"valgrind\.(\d+)\.log", name)
            if child and int(child.group(1)) != game.proc.pid:
                with open(os.path.join(case.root, name), encoding="utf-8",
                          errors="replace") as f:
                    print(f"valgrind summary of process {child.group(1)}, forked by a "
                          f"library (libdbus starting dbus-launch):\n" +
                          valgrind_summary(f.read()))
        if rc != 0:
            errors = "\n".join(line for line in log.splitlines()
                               if "ERROR SUMMARY" in line or "lost" in line)
            raise CaseFailed(f"{describe_status(rc)} under valgrind (99: memcheck errors or "
                             f"leaks)\n{errors}\n--- full log follows ---\n{log}")
        check_clean_exit_valgrind(case)
        return "exit status 0"
    return [("choose, walk, back, choose again, SIGTERM",
             lambda: on_display(source_dir, body, command, wait_s=VALGRIND_WAIT_S))]


def check_clean_exit_valgrind(case):
    # valgrind writes its log outside the working directory; the game says nothing.
    if case.stderr():
        raise CaseFailed(f"stderr not empty: {case.stderr()!r}")
    case.check_unchanged()


def valgrind_summary(log):
    lines = []
    for kind in ("definitely lost", "indirectly lost", "possibly lost", "still reachable",
                 "suppressed"):
        m = re.findall(rf"{kind}: ([\d,]+) bytes in ([\d,]+) blocks", log)
        if m:
            lines.append(f"  {kind}: {m[-1][0]} bytes in {m[-1][1]} blocks")
    m = re.findall(r"ERROR SUMMARY: (\d+) errors from (\d+) contexts "
                   r"\(suppressed: (\d+) from (\d+)\)", log)
    if m:
        lines.append(f"  errors: {m[-1][0]} (suppressed: {m[-1][2]} from {m[-1][3]})")
    for used in re.findall(r"used_suppression:\s+(\d+)\s+(\S+)\s+\S+(.*)", log):
        count, name, rest = used
        lines.append(f"  suppression {name}: {count} times{rest.rstrip()}")
    return "\n".join(lines)


# ---- main -------------------------------------------------------------------------

GROUPS = {
    "startup-missing": startup_cases("missing"),
    "startup-empty": startup_cases("empty"),
    "startup-truncated": startup_cases("truncated"),
    "startup-random": startup_cases("random"),
    "startup-directory": startup_cases("directory"),
    "startup-pixeldata": startup_cases("pixeldata"),
    "startup-order": order_cases,
    "startup-good": good_cases,
    "no-display": no_display_cases,
    "sheet-creme": sheet_cases("creme"),
    "sheet-mauschen": sheet_cases("mauschen"),
    "sheet-clown": sheet_cases("clown"),
    "small-sheet": small_sheet_cases,
    "valgrind": valgrind_cases,
}


def main(argv):
    # CTest ends a test that runs too long with SIGTERM: still stop the game
    # and the X server and remove the temporary directories.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("faults.py: terminated"))
    if len(argv) < 4 or argv[1] not in GROUPS:
        print(__doc__, file=sys.stderr)
        return 2
    group, tavro, source_dir = argv[1], os.path.abspath(argv[2]), os.path.abspath(argv[3])
    suppressions = os.path.abspath(argv[4]) if len(argv) > 4 else None
    failures = 0
    for name, run in GROUPS[group](source_dir, tavro, suppressions):
        try:
            said = run()
            print(f"ok    {name}: {said}")
        except CaseFailed as e:
            failures += 1
            print(f"FAIL  {name}: {e}")
        sys.stdout.flush()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
