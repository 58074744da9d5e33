#!/usr/bin/env python3
"""The real game against damaged art, and under valgrind.

    faults.py GROUP TAVRO SOURCE_DIR --reference TOOL [SUPPRESSIONS]

Every case copies SOURCE_DIR/graphics into a fresh temporary working
directory, damages it as the case says, runs TAVRO there and checks how it
ends (tests/harness/xgame.py runs it; TOOL is tavro_reference, which tells
where the game puts things). A failing case must end with exit status 1
(never a signal), exactly one line on stderr that names the damaged file, and
the working directory exactly as it was: nothing created, nothing changed.

Groups (each one CTest test, so they run in parallel):
  startup-KIND   each start-up asset in turn damaged as DAMAGES[KIND] says,
                 headless (SDL_VIDEODRIVER=dummy); pixeldata: a PNG whose
                 chunks are whole, checksums right, but whose pixel data is
                 random
  startup-order  every asset from the n-th on missing: the n-th is named, so
                 the assets are read in exactly the order of STARTUP_ORDER
  startup-good   an intact copy under Xvfb, closed with SIGTERM once the first
                 screen is drawn: exit status 0, stderr empty
  no-display     no X server to reach (DISPLAY unset, or naming a display with
                 no server): exit status 1, one line about the window
  sheet-creme, sheet-mauschen, sheet-clown
                 the cat's sheet damaged in every way of DAMAGES; the game
                 starts, and fails only when the cat's picture is clicked
  small-sheet    sheets smaller than their grid: choosing the cat, walking it
                 and closing the game still ends with exit status 0
  valgrind       a short scripted session under valgrind's memcheck: choose a
                 cat, walk, back, choose another, SIGTERM; exit status 0 means
                 no memory error and no definite or indirect leak

A new way to damage a file is one entry in DAMAGES: the sheet groups take it
at once; its startup-KIND group needs its name in CMakeLists.txt.
"""

import argparse
import os
import random
import re
import struct
import sys
import time
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import xgame  # noqa: E402
from xgame import Failure, describe_status  # noqa: E402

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


# ---- damage -------------------------------------------------------------------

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
    rows = b"".join(b"\0" + b"\x80\x80\x80\xff" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(rows)) +
            png_chunk(b"IEND", b""))


def noise_for(path):
    """Random bytes that are the same on every run for the same file."""
    return random.Random("tavro " + os.path.basename(path))


def rewrite(path, change):
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(change(data))


def make_empty(path):
    open(path, "wb").close()


def make_directory(path):
    os.remove(path)
    os.mkdir(path)


class Damage:
    """One way to damage an asset: apply(path) changes the file in place;
    fits(name) says which assets it makes sense for; when `says` is given, a
    regular expression, the one error line must match it as well."""

    def __init__(self, apply, fits=lambda name: True, says=None):
        self.apply, self.fits, self.says = apply, fits, says


DAMAGES = {
    "missing": Damage(os.remove),
    "empty": Damage(make_empty),
    "truncated": Damage(lambda p: rewrite(p, lambda data: data[: len(data) // 2])),
    "random": Damage(lambda p: rewrite(p, lambda data: noise_for(p).randbytes(len(data)))),
    "directory": Damage(make_directory),
    # Scrambled pixel data needs a PNG's chunks around it.
    "pixeldata": Damage(lambda p: rewrite(p, lambda data: scrambled_png(data, noise_for(p))),
                        fits=lambda name: name.endswith(".png")),
}


# ---- checks ---------------------------------------------------------------------

def check_failure(work, rc, file_name, says=None):
    """Exit status 1, one stderr line naming graphics/FILE, nothing written."""
    if rc != 1:
        raise Failure(f"{describe_status(rc)}, wanted exit status 1; "
                      f"stderr: {work.stderr()!r}")
    lines = work.stderr().splitlines()
    if len(lines) != 1:
        raise Failure(f"{len(lines)} lines on stderr, wanted 1: {lines!r}")
    if "graphics/" + file_name not in lines[0]:
        raise Failure(f"stderr does not name graphics/{file_name}: {lines[0]!r}")
    if says is not None and not re.search(says, lines[0]):
        raise Failure(f"stderr does not say /{says}/: {lines[0]!r}")
    work.check_unchanged()
    return lines[0]


def check_clean_exit(work, rc):
    if rc != 0:
        raise Failure(f"{describe_status(rc)}, wanted 0; stderr: {work.stderr()!r}")
    if work.stderr():
        raise Failure(f"stderr not empty: {work.stderr()!r}")
    work.check_unchanged()


# ---- ways to run the game --------------------------------------------------------

class Run:
    """What every case needs: the game, the source tree, the layout."""

    def __init__(self, tavro, source_dir, layout, suppressions):
        self.tavro = tavro
        self.graphics = os.path.join(source_dir, "graphics")
        self.layout = layout
        self.suppressions = suppressions

    def headless(self, prepare):
        """Start-up fails before the first pass, so the game must end by
        itself; returns check_failure's verdict through `prepare`'s result."""
        work = xgame.Workdir(self.graphics, prefix="tavro-faults-")
        try:
            expect = prepare(work)
            env = xgame.environment(drop=("DISPLAY",), SDL_VIDEODRIVER="dummy")
            try:
                rc = xgame.run_to_end([self.tavro], work, env)
            except Failure as e:
                raise Failure(f"{e}: start-up did not fail")
            return check_failure(work, rc, *expect)
        finally:
            work.close()

    def on_display(self, body, command=None, prepare=None, wait_s=xgame.WAIT_S):
        """body(game) with the game on a new Xvfb server; returns what body says."""
        with xgame.session(command or [self.tavro], self.layout.size, graphics=self.graphics,
                           prepare=prepare, wait_s=wait_s) as game:
            return body(game)


# ---- groups ---------------------------------------------------------------------

def startup_cases(kind):
    damage = DAMAGES[kind]

    def make(run, asset):
        def prepare(work):
            damage.apply(work.graphics(asset))
            return asset, damage.says
        return lambda: run.headless(prepare)
    return lambda run: [(f"{asset} {kind}", make(run, asset))
                        for asset in STARTUP_ORDER if damage.fits(asset)]


def order_cases(run):
    def make(n):
        def prepare(work):
            for asset in STARTUP_ORDER[n:]:
                DAMAGES["missing"].apply(work.graphics(asset))
            return (STARTUP_ORDER[n],)
        return lambda: run.headless(prepare)
    return [(f"{STARTUP_ORDER[n]} and all after it missing", make(n))
            for n in range(len(STARTUP_ORDER))]


def good_cases(run):
    def body(game):
        game.wait_first_screen()
        check_clean_exit(game.work, game.terminate())
        return "exit status 0, stderr empty"
    return [("intact art, SIGTERM after the first screen", lambda: run.on_display(body))]


def no_display_cases(run):
    """No X server to reach: SDL would fall back to drawing off screen, and the
    game would run with no window at all; it must fail like any other window."""
    def make(display):
        def case():
            work = xgame.Workdir(run.graphics, prefix="tavro-faults-")
            try:
                # A private runtime folder, so that the Wayland probe finds no
                # compositor and stays quiet.
                runtime = work.path("runtime")
                os.mkdir(runtime, 0o700)
                env = xgame.environment(drop=("SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"),
                                        XDG_RUNTIME_DIR=runtime)
                if display is not None:
                    env["DISPLAY"] = display
                try:
                    rc = xgame.run_to_end([run.tavro], work, env)
                except Failure as e:
                    raise Failure(f"{e} with no display")
                if rc != 1:
                    raise Failure(f"{describe_status(rc)}, wanted exit status 1; "
                                  f"stderr: {work.stderr()!r}")
                lines = work.stderr().splitlines()
                if len(lines) != 1 or "cannot open the window" not in lines[0]:
                    raise Failure(f"wanted one line about the window, got {lines!r}")
                work.check_unchanged()
                return lines[0]
            finally:
                work.close()
        return case
    # A display number that no server here listens on.
    unused = next(n for n in range(900, 1000) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    return [("DISPLAY unset", make(None)),
            (f"DISPLAY=:{unused}, no server there", make(f":{unused}"))]


def sheet_cases(name):
    def make(run, kind):
        cat = run.layout.cats[name]
        damage = DAMAGES[kind]

        def body(game):
            game.wait_first_screen()
            game.click(cat.centre)
            return check_failure(game.work, game.wait_end(), cat.sheet, damage.says)
        return lambda: run.on_display(
            body, prepare=lambda work: damage.apply(work.graphics(cat.sheet)))
    return lambda run: [(f"{run.layout.cats[name].sheet} {kind}, picture clicked", make(run, kind))
                        for kind, damage in DAMAGES.items()
                        if damage.fits(run.layout.cats[name].sheet)]


# Sheet sizes against the cats' grid (4 x 21 cells): no pixel per cell, one
# pixel per cell, one pixel in all, and cells of 32 pixels that leave 3 columns
# and 5 rows over.
_columns, _rows = xgame.CAT_CUT.columns, xgame.CAT_CUT.rows
SMALL_SHEETS = [(_columns - 1, _rows - 1), (_columns, _rows), (1, 1),
                (_columns * 32 + 3, _rows * 32 + 5)]


def small_sheet_cases(run):
    def make(size, cat):
        def prepare(work):
            with open(work.graphics(cat.sheet), "wb") as f:
                f.write(png_bytes(*size))

        def body(game):
            selection = game.wait_first_screen()
            game.click(cat.centre)
            play = game.wait_change("the play screen", selection)
            # Walk right; the coin spinning at its start place shows the
            # passes going on while the key is held.
            x, y, w, h = run.layout.coin_start_rect
            shot = play
            with game.holding("KP_Right"):
                for _ in range(3):
                    shot = game.wait_change("the coin turning while the cat walks", shot,
                                            (x, y, x + w, y + h))
            check_clean_exit(game.work, game.terminate())
            return "chosen, walked, SIGTERM: exit status 0, stderr empty"
        return lambda: run.on_display(body, prepare=prepare)
    cats = list(run.layout.cats.values())
    return [(f"{cats[i % 3].sheet} as a {w} x {h} PNG", make((w, h), cats[i % 3]))
            for i, (w, h) in enumerate(SMALL_SHEETS)]


# ---- valgrind -------------------------------------------------------------------

def valgrind_cases(run):
    layout = run.layout

    def command(work):
        return ["valgrind", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
                "--show-leak-kinds=definite,indirect,possible",
                "--error-exitcode=99", f"--suppressions={run.suppressions}",
                # Names for libraries unloaded before the leak check, and
                # ready-made suppressions in the log of a failing run; -v
                # lists the suppressions used.
                "--keep-debuginfo=yes", "--gen-suppressions=all", "-v",
                f"--log-file={work.path('valgrind.%p.log')}", run.tavro]

    def body(game):
        work = game.work
        started = time.monotonic()

        def step(what):
            print(f"  {time.monotonic() - started:6.1f} s  {what}")
            sys.stdout.flush()
        selection = game.wait_first_screen()
        step("selection screen")
        game.click(layout.cats["creme"].centre)
        play = game.wait_change("the play screen", selection)
        step("first cat chosen")
        # Hold keypad 6 until the cat has walked into the meadow right of
        # where it sat.
        with game.holding("KP_Right"):
            game.wait_change("the cat walking right", play, layout.beside_cat_start())
        step("cat walked")
        game.click(layout.button_centre())
        game.wait_screen("the selection screen again", selection)
        step("back on the selection screen")
        game.click(layout.cats["clown"].centre)
        game.wait_change("the play screen with the second cat", selection)
        step("second cat chosen")
        rc = game.terminate()
        step(f"ended with {describe_status(rc)}")
        # valgrind names each log by process id: the game's own, and one per
        # child that a library forks.
        with open(work.path(f"valgrind.{game.pid}.log"), encoding="utf-8",
                  errors="replace") as f:
            log = f.read()
        print("valgrind summary of the game:\n" + valgrind_summary(log))
        for name in sorted(os.listdir(work.root)):
            child = re.fullmatch(r"valgrind\.(\d+)\.log", name)
            if child and int(child.group(1)) != game.pid:
                with open(work.path(name), encoding="utf-8", errors="replace") as f:
                    print(f"valgrind summary of process {child.group(1)}, forked by a "
                          f"library (libdbus starting dbus-launch):\n" +
                          valgrind_summary(f.read()))
        if rc != 0:
            errors = "\n".join(line for line in log.splitlines()
                               if "ERROR SUMMARY" in line or "lost" in line)
            raise Failure(f"{describe_status(rc)} under valgrind (99: memcheck errors or "
                          f"leaks)\n{errors}\n--- full log follows ---\n{log}")
        # valgrind writes its log outside the working directory; the game says nothing.
        if work.stderr():
            raise Failure(f"stderr not empty: {work.stderr()!r}")
        work.check_unchanged()
        return "exit status 0"
    return [("choose, walk, back, choose again, SIGTERM",
             lambda: run.on_display(body, command=command, wait_s=xgame.VALGRIND_WAIT_S))]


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
    **{f"startup-{kind}": startup_cases(kind) for kind in DAMAGES},
    "startup-order": order_cases,
    "startup-good": good_cases,
    "no-display": no_display_cases,
    "sheet-creme": sheet_cases("creme"),
    "sheet-mauschen": sheet_cases("mauschen"),
    "sheet-clown": sheet_cases("clown"),
    "small-sheet": small_sheet_cases,
    "valgrind": valgrind_cases,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("group", choices=list(GROUPS))
    parser.add_argument("tavro")
    parser.add_argument("source_dir")
    parser.add_argument("suppressions", nargs="?")
    parser.add_argument("--reference", required=True)
    args = parser.parse_args()
    xgame.install_signal_handlers()
    source_dir = os.path.abspath(args.source_dir)
    layout = xgame.Layout(args.reference, os.path.join(source_dir, "graphics"))
    run = Run(os.path.abspath(args.tavro), source_dir, layout,
              args.suppressions and os.path.abspath(args.suppressions))
    failures = 0
    for name, case in GROUPS[args.group](run):
        try:
            said = case()
            print(f"ok    {name}: {said}")
        except Failure as e:
            failures += 1
            print(f"FAIL  {name}: {e}")
        sys.stdout.flush()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
