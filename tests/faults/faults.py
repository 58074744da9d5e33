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
  hostile-KIND   the files of HOSTILE[KIND] (made by hostile.py: bombs that
                 claim huge pictures, other formats, cut JPEGs, sparse files
                 of gigabytes, PNGs that libpng refuses, damaged fonts) in
                 place of start-up assets, headless; the error line must be
                 exactly the expected one, within ERROR_S, with the game's
                 peak memory (wait4's ru_maxrss) under PEAK_MB
  hostile-KIND-sheets
                 the same files as a cat's sheet, the picture clicked
  hostile-good   files that must keep working (a meadow with bytes after its
                 end, the forest in other PNG layouts): the selection screen,
                 the intact art's pixel for pixel where the pixels are the same
  lost-display   the game's own Xvfb killed under it: exit status 1 and one
                 line of the game's own
  budget-startup files each legal alone that add up past the budget of all
                 pictures, and every start-up file at its bound at once: the
                 one that does not fit refused, within ERROR_S and PEAK_MB
  budget-pictures
                 two cat pictures as 4096 x 4096 checkerboards, which fit
                 without their runs: drawn, and a cat chosen; every start-up
                 file but the font and the cat pictures at its bound: the
                 game plays
  budget-sheets  a cat's sheet of the largest frames chosen twice (two sets
                 at the peak): it fits, and with the largest meadow the
                 second choice is refused

A new way to damage a file is one entry in DAMAGES: the sheet groups take it
at once; its startup-KIND group needs its name in CMakeLists.txt. A new
hostile file is one entry in HOSTILE.
"""

import argparse
import os
import random
import re
import signal
import struct
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import xgame  # noqa: E402
from xgame import Failure, describe_status  # noqa: E402
import hostile  # noqa: E402
from hostile import png_bytes, png_chunk  # noqa: E402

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
    game would run with no window at all; it must fail like any other window.
    Without XDG_RUNTIME_DIR (over ssh, after su -) the Wayland library would
    say so on stderr too: the one line is still the game's, and names it."""
    def make(display, runtime_dir):
        def case():
            work = xgame.Workdir(run.graphics, prefix="tavro-faults-")
            try:
                drop = ("SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")
                env = xgame.environment(drop=drop)
                if runtime_dir:
                    # A private runtime folder, where the Wayland probe finds no
                    # compositor.
                    env["XDG_RUNTIME_DIR"] = work.path("runtime")
                    os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
                if display is not None:
                    env["DISPLAY"] = display
                try:
                    ending = xgame.run_measured([run.tavro], work, env, limit=ERROR_S)
                except Failure as e:
                    raise Failure(f"{e} with no display")
                lines = work.stderr().splitlines()
                wanted = ("tavro: cannot open the window: no display to show it on "
                          f"(DISPLAY{'=' + display if display else ' unset'}, XDG_RUNTIME_DIR"
                          f"{'=' + env['XDG_RUNTIME_DIR'] if runtime_dir else ' unset'})")
                if ending.status != 1 or len(lines) != 1 or not lines[0].startswith(wanted):
                    raise Failure(f"{describe_status(ending.status)}, stderr {lines!r}; wanted "
                                  f"exit status 1 and one line starting {wanted!r}")
                if ending.seconds > ERROR_S or ending.peak_kb * 1024 > PEAK_MB * 1000 * 1000:
                    raise Failure(f"it ended after {ending.seconds:.1f} s at a peak of "
                                  f"{ending.peak_kb * 1024 / 1e6:.0f} MB")
                work.check_unchanged()
                return f"{lines[0]} ({ending})"
            finally:
                work.close()
        return case
    # A display number that no server here listens on.
    unused = next(n for n in range(900, 1000) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    return [("DISPLAY unset", make(None, True)),
            (f"DISPLAY=:{unused}, no server there", make(f":{unused}", True)),
            ("DISPLAY and XDG_RUNTIME_DIR unset", make(None, False)),
            (f"DISPLAY=:{unused}, XDG_RUNTIME_DIR unset", make(f":{unused}", False))]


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


def small_sheets(cut):
    """Sheet sizes against the cats' grid (4 x 21 cells): no pixel per cell,
    one pixel per cell, one pixel in all, and cells of 32 pixels that leave 3
    columns and 5 rows over."""
    columns, rows = cut.columns, cut.rows
    return [(columns - 1, rows - 1), (columns, rows), (1, 1), (columns * 32 + 3, rows * 32 + 5)]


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
            for i, (w, h) in enumerate(small_sheets(run.layout.cat_cut))]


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


# ---- hostile files --------------------------------------------------------------
# Files made to cost the game time or memory, each put in place of a start-up
# asset (headless) or of a cat's sheet (clicked). Every refusal must come
# within ERROR_S of the start (or the click) with the game's peak memory under
# PEAK_MB, as one line that names the file and gives the reason in full.

ERROR_S = 10.0
PEAK_MB = 256  # megabytes of 10^6 bytes

MEADOW = "grass_with_chicken.jpg"
FOREST = "forst_for_cats.png"
FONT = "Pixeltype.ttf"
BOMB_SIDE = 30000

# The game's own table of where things stand and how its sheets are cut
# (xgame.Layout), which some expected lines are worked out from: read in
# main() before any case runs.
LAYOUT = None

# The game's bounds, as its error lines give them.
PICTURE_LIMITS = "at most 16384 a side and 16777216 in all"
FILE_LIMIT = "at most 32 MiB"
FRAMES_LIMIT_MIB = 64
SCANS_LIMIT = 100
LARGEST_SIDE = 4096  # of a square picture at the bound of pixels
SCAN_BLOCKS_LIMIT = SCANS_LIMIT * LARGEST_SIDE * LARGEST_SIDE // 64
ARITHMETIC_LIMIT = "8 MiB"
BUDGET_MIB = 192  # of all pictures together


class Hostile:
    """One hostile file. write(path, graphics) puts it at `path`, where the
    original asset lies, from the intact art in `graphics`; reason(name) is
    a regular expression for the whole error line after "tavro: ", given the
    asset's name. `startup` lists the start-up assets it replaces, `sheet`
    whether it replaces a cat's sheet too."""

    def __init__(self, label, write, reason, startup=(), sheet=True):
        self.label, self.write, self.reason = label, write, reason
        self.startup, self.sheet = startup, sheet


def put(make):
    """A writer of the bytes make(path, graphics) returns."""
    def write(path, graphics):
        data = make(path, graphics)
        with open(path, "wb") as f:
            f.write(data)
    return write


def original(path, _graphics):
    with open(path, "rb") as f:
        return f.read()


def intact(graphics, name):
    with open(os.path.join(graphics, name), "rb") as f:
        return f.read()


def decode_refusal(reason):
    return lambda name: rf"cannot decode graphics/{re.escape(name)}: {reason}"


def too_large_picture(w, h):
    return decode_refusal(re.escape(f"the picture is too large ({w} x {h} pixels; "
                                    f"{PICTURE_LIMITS})"))


def frames_refusal(frames, sheet_size):
    """The refusal of a sheet whose frames would be too large; frames(layout)
    gives the sheet's grid and how many frames the game cuts from it."""
    def reason(name):
        cut, count = frames(LAYOUT)
        fw, fh = cut.frame_size(sheet_size)
        mib = fw * fh * 4 * count // (1024 * 1024)
        return re.escape(f"cannot cut graphics/{name}: its {count} frames of {fw} x {fh} "
                         f"pixels would take {mib} MiB (at most {FRAMES_LIMIT_MIB} MiB)")
    return reason


def sparse(size, keep=True):
    """Pads the file at the path (or, with keep=False, a file of zeros) to
    `size` bytes without writing them."""
    def write(path, _graphics):
        if not keep:
            os.truncate(path, 0)
        hostile.pad_sparse(path, size)
    return write


def too_large_file(size, verb="cannot read"):
    return lambda name: re.escape(f"{verb} graphics/{name}: the file is too large ({size} bytes; "
                                  f"{FILE_LIMIT})")


def font_refusal(reason):
    return lambda name: rf"cannot open font graphics/{re.escape(name)}: {reason}"


def changed_font(*patches):
    """The intact font with `patches`, (table, byte offset, struct format,
    values...), written over it."""
    def make(_path, graphics):
        data = intact(graphics, FONT)
        for tag, at, fmt, *values in patches:
            data = hostile.patch_table(data, tag, at, fmt, *values)
        return data
    return put(make)


CUT_JPEG = r"(Corrupt JPEG data: premature end of data segment|Premature end of JPEG file)"
G = BOMB_SIDE

HOSTILE = {
    "big-pictures": [
        Hostile(f"a one-colour RGB PNG of {G} x {G}",
                put(lambda p, g: hostile.uniform_png(G, G, hostile.RGB)),
                too_large_picture(G, G), startup=(FOREST,)),
        Hostile(f"a palette PNG of {G} x {G}",
                put(lambda p, g: hostile.uniform_png(G, G, hostile.PALETTE)),
                too_large_picture(G, G), startup=("maus_pic.png",)),
        Hostile("a PNG of 20000 x 20000",
                put(lambda p, g: hostile.uniform_png(20000, 20000, hostile.RGB)),
                too_large_picture(20000, 20000), startup=("buttons.png",)),
        Hostile("a JPEG header of 16000 x 16000",
                put(lambda p, g: hostile.jpeg_header_claiming(intact(g, MEADOW), 16000, 16000)),
                too_large_picture(16000, 16000), startup=(MEADOW,)),
    ],
    "other-formats": [
        Hostile(f"a {len(make(G, G))}-byte {kind} claiming {G} x {G}",
                put(lambda p, g, make=make: make(G, G)),
                decode_refusal("not a PNG or JPEG picture"), startup=(FOREST, MEADOW))
        for kind, make in hostile.OTHER_FORMATS.items()
    ],
    "frames": [
        Hostile("a 4000 x 8400 sheet",
                put(lambda p, g: hostile.uniform_png(4000, 8400, hostile.RGBA)),
                too_large_picture(4000, 8400)),
        Hostile("a 1024 x 4200 sheet",
                put(lambda p, g: hostile.uniform_png(1024, 4200, hostile.RGBA)),
                frames_refusal(lambda layout: (layout.cat_cut, layout.cat_frame_count),
                               (1024, 4200))),
        Hostile("a 2048 x 4200 coin sheet",
                put(lambda p, g: hostile.uniform_png(2048, 4200, hostile.RGBA)),
                frames_refusal(lambda layout: (layout.coin_cut, len(layout.coin_cells)),
                               (2048, 4200)),
                startup=("coin.png",), sheet=False),
    ],
    "cut-jpeg": [
        Hostile("the meadow cut in half, FF D9 after it",
                put(lambda p, g: (lambda m: m[:len(m) // 2] + b"\xff\xd9")(intact(g, MEADOW))),
                decode_refusal(CUT_JPEG), startup=(MEADOW,)),
        Hostile("the meadow as a progressive JPEG cut after a third",
                put(lambda p, g: (lambda m: m[:len(m) // 3])(
                    hostile.progressive_jpeg(os.path.join(g, MEADOW)))),
                decode_refusal(CUT_JPEG), startup=(MEADOW,)),
        Hostile(f"a header-only JPEG claiming {G} x {G}",
                put(lambda p, g: hostile.jpeg_header_claiming(intact(g, MEADOW), G, G)),
                too_large_picture(G, G), startup=(MEADOW,)),
    ],
    "large-files": [
        Hostile("2.5 GiB of zeros", sparse(5 << 29, keep=False), too_large_file(5 << 29),
                startup=(FOREST,)),
        Hostile("the PNG padded to 2^32 + 7 bytes", sparse((1 << 32) + 7),
                too_large_file((1 << 32) + 7), startup=(FOREST,)),
        Hostile("the font padded to 2.5 GiB", sparse(5 << 29), too_large_file(5 << 29),
                startup=(FONT,), sheet=False),
    ],
    "png-chunks": [
        Hostile("an unknown critical chunk",
                put(lambda p, g: hostile.with_chunk_after_header(original(p, g), b"ABCD")),
                decode_refusal("ABCD: unhandled critical chunk"), startup=(FOREST,)),
        Hostile("a chunk name with a NUL byte",
                put(lambda p, g: hostile.with_chunk_after_header(original(p, g), b"ab\0d")),
                decode_refusal(r"ab\[00\]d: invalid chunk type"), startup=(FOREST,)),
        Hostile("a 4-byte palette", put(lambda p, g: hostile.small_palette_png([b"\0" * 4])),
                decode_refusal("PLTE: invalid"), startup=(FOREST,)),
        Hostile("a second palette",
                put(lambda p, g: hostile.small_palette_png([b"\0\0\0\xff\xff\xff"] * 2)),
                decode_refusal("PLTE: duplicate"), startup=(FOREST,)),
        Hostile("a zlib header announcing a 256-byte window",
                put(lambda p, g: hostile.with_narrow_window(original(p, g))),
                decode_refusal("IDAT: invalid distance too far back"), startup=(FOREST,)),
    ],
    "fonts": [
        Hostile("the font with its loca table zeroed",
                put(lambda p, g: hostile.zero_table(intact(g, FONT), b"loca")),
                font_refusal("its glyph for '.' has no ink"), startup=(FONT,), sheet=False),
        Hostile("the font with its hhea table zeroed",
                put(lambda p, g: hostile.zero_table(intact(g, FONT), b"hhea")),
                font_refusal("its glyph for '.' does not advance"), startup=(FONT,), sheet=False),
        Hostile("the font with 1 unit per em", changed_font((b"head", 18, ">H", 1)),
                font_refusal(".+"), startup=(FONT,), sheet=False),
    ],
}

# JPEGs that would keep the decoder busy: a scan repeated (each copy is one
# more pass over the picture), scans of all three components, a legal file
# one scan past the bound of work, and arithmetic-coded data, which decodes
# about twenty times slower than Huffman-coded data.
S = LARGEST_SIDE
TOO_MANY_SCANS = decode_refusal(re.escape(f"the picture has more than {SCANS_LIMIT} scans "
                                          "(a progressive JPEG has about 10)"))
TOO_MUCH_SCAN_WORK = decode_refusal(re.escape(
    f"its scans go over more than {SCAN_BLOCKS_LIMIT} blocks of 8 x 8 pixels (as many as "
    f"{SCANS_LIMIT} scans over a component of the largest picture)"))
HOSTILE["scans"] = [
    Hostile(f"a {S} x {S} grey progressive JPEG with its AC scan repeated to 20000 scans",
            put(lambda p, g: hostile.grey_scan_bomb(S, 20000)), TOO_MANY_SCANS,
            startup=(MEADOW,)),
    Hostile("the same, arithmetic-coded",
            put(lambda p, g: hostile.grey_scan_bomb(S, 20000, "-arithmetic")), TOO_MANY_SCANS,
            startup=(MEADOW,)),
    Hostile(f"a {S} x {S} one-colour arithmetic-coded JPEG with its DC scan of three components "
            f"repeated to {SCANS_LIMIT} scans",
            put(lambda p, g: hostile.colour_dc_bomb(S, SCANS_LIMIT, "-arithmetic")),
            TOO_MUCH_SCAN_WORK, startup=(MEADOW,)),
    Hostile(f"{S} x {S} noise in {SCANS_LIMIT - 1} legal scans, one more than the work allows",
            put(lambda p, g: hostile.progressive_noise_jpeg(S, SCANS_LIMIT - 1)),
            TOO_MUCH_SCAN_WORK, startup=(MEADOW,), sheet=False),
    # As a cat's sheet, with every start-up picture kept, its coefficients do
    # not fit in what is left of the budget of all pictures.
    Hostile(f"{S} x {S} noise in {SCANS_LIMIT - 1} legal scans",
            put(lambda p, g: hostile.progressive_noise_jpeg(S, SCANS_LIMIT - 1)),
            lambda name: budget_refusal("decode", "decoding it")(name)),
    Hostile("2600 x 2600 noise in an arithmetic-coded JPEG of 10 MB",
            put(lambda p, g: hostile.progressive_noise_jpeg(2600, 10, "-arithmetic")),
            decode_refusal(re.escape(f"an arithmetic-coded JPEG of more than {ARITHMETIC_LIMIT}, "
                                     "which would take too long to decode")),
            startup=(MEADOW,)),
]

# Fonts whose glyphs, lines or score text would be far larger than the
# window: drawing them would take memory out of all proportion.
HOSTILE["fonts-extreme"] = [
    Hostile("the font with 16 units per em", changed_font((b"head", 18, ">H", 16)),
            font_refusal(r"its lines would be \d+ pixels high \(at most 740\)"),
            startup=(FONT,), sheet=False),
    Hostile("the font with every advance 65535",
            put(lambda p, g: hostile.with_advances(intact(g, FONT), 65535)),
            font_refusal(r"its glyph for 's' would take \d+ x \d+ pixels \(at most 1276 x 740\)"),
            startup=(FONT,), sheet=False),
    Hostile("the font with 16 units per em and every advance 65535",
            put(lambda p, g: hostile.patch_table(hostile.with_advances(intact(g, FONT), 65535),
                                                 b"head", 18, ">H", 16)),
            font_refusal(r"its lines would be \d+ pixels high \(at most 740\)"), startup=(FONT,), sheet=False),
    Hostile("the font with 16 units per em and the largest ascender and descender",
            changed_font((b"head", 18, ">H", 16), (b"hhea", 4, ">hh", 32767, -32768),
                         (b"OS/2", 68, ">hh", 32767, -32768), (b"OS/2", 74, ">HH", 65535, 65535)),
            font_refusal(r"its lines would be \d+ pixels high \(at most 740\)"), startup=(FONT,), sheet=False),
    Hostile("the font with the largest ascender and descender",
            changed_font((b"hhea", 4, ">hh", 32767, -32768), (b"OS/2", 68, ">hh", 32767, -32768),
                         (b"OS/2", 74, ">HH", 65535, 65535)),
            font_refusal(r"its lines would be \d+ pixels high \(at most 740\)"), startup=(FONT,), sheet=False),
]


def check_refusal(work, ending, name, reason):
    """Exit status 1, within ERROR_S and PEAK_MB, exactly one stderr line
    "tavro: " + reason(name), nothing written; returns the line and figures."""
    lines = work.stderr().splitlines()
    wrong = []
    if ending.status != 1:
        wrong.append(f"{describe_status(ending.status)}, wanted exit status 1")
    if len(lines) != 1:
        wrong.append(f"{len(lines)} lines on stderr, wanted 1")
    elif not re.fullmatch("tavro: " + reason(name), lines[0]):
        wrong.append(f"the line is not /tavro: {reason(name)}/")
    if ending.seconds > ERROR_S:
        wrong.append(f"it ended after {ending.seconds:.1f} s (at most {ERROR_S:.0f})")
    if ending.peak_kb * 1024 > PEAK_MB * 1000 * 1000:
        wrong.append(f"it took {ending.peak_kb * 1024 / 1e6:.0f} MB at its peak "
                     f"(at most {PEAK_MB})")
    if wrong:
        raise Failure(f"{'; '.join(wrong)}; stderr: {lines!r}")
    work.check_unchanged()
    return f"{lines[0]} ({ending})"


def hostile_startup_cases(kind):
    def make(run, item, asset):
        def case():
            work = xgame.Workdir(run.graphics, prefix="tavro-faults-")
            try:
                item.write(work.graphics(asset), run.graphics)
                env = xgame.environment(drop=("DISPLAY",), SDL_VIDEODRIVER="dummy")
                try:
                    ending = xgame.run_measured([run.tavro], work, env, limit=ERROR_S)
                except Failure as e:
                    raise Failure(f"{e}: start-up did not fail")
                return check_refusal(work, ending, asset, item.reason)
            finally:
                work.close()
        return case
    return lambda run: [(f"{asset} as {item.label}", make(run, item, asset))
                        for item in HOSTILE[kind] for asset in item.startup]


def hostile_sheet_cases(kind):
    def make(run, item, cat):
        def body(game):
            game.wait_first_screen()
            clicked = time.monotonic()
            game.click(cat.centre)
            return check_refusal(game.work, game.wait_end_measured(clicked, ERROR_S), cat.sheet,
                                 item.reason)
        return lambda: run.on_display(
            body, prepare=lambda work: item.write(work.graphics(cat.sheet), run.graphics))

    def cases(run):
        cats = list(run.layout.cats.values())
        items = [item for item in HOSTILE[kind] if item.sheet]
        return [(f"{cats[n % 3].sheet} as {item.label}, picture clicked",
                 make(run, item, cats[n % 3])) for n, item in enumerate(items)]
    return cases


# Files that must keep working: (what, asset, make(graphics) -> bytes, what the
# first screen shows: "same", the intact art's screen pixel for pixel, or
# "grey", the forest in grey around the cats' pictures), by group.
def kept_layouts(graphics):
    meadow = intact(graphics, MEADOW)
    files = [("the meadow followed by 4096 zero bytes", MEADOW, meadow + b"\0" * 4096, "same"),
             ("the meadow followed by a line of text", MEADOW,
              meadow + b"saved by an image editor\n", "same")]
    for what, (data, shows) in hostile.forest_variants(os.path.join(graphics, FOREST)).items():
        files.append((f"the forest as {what} PNG", FOREST, data, shows))
    return files


def kept_chunks(graphics):
    """The forest with chunks that do not change its pixels, damaged or many."""
    forest = intact(graphics, FOREST)
    palette, _ = hostile.forest_variants(os.path.join(graphics, FOREST))["palette"]
    damaged = hostile.ancillary_damage(forest, palette, random.Random("tavro chunks"))
    return ([("the forest with 990 zTXt chunks of 7.9 MB of text each", FOREST,
              hostile.text_bomb(forest), "same")] +
            [(f"the forest with {what}", FOREST, data, "same") for what, data in damaged.items()])


def kept_scans(_graphics):
    """Legal JPEGs at the bounds of scans and work, in place of the meadow."""
    return [(f"the meadow as {S} x {S} noise in {SCANS_LIMIT - 2} scans, as much work as allowed",
             MEADOW, hostile.progressive_noise_jpeg(S, SCANS_LIMIT - 2), "same"),
            (f"the meadow as a grey {S} x {S} JPEG of {SCANS_LIMIT} scans", MEADOW,
             hostile.grey_scan_bomb(S, SCANS_LIMIT), "same"),
            (f"the meadow as 2300 x 2300 noise in {SCANS_LIMIT - 2} arithmetic-coded scans",
             MEADOW, hostile.progressive_noise_jpeg(2300, SCANS_LIMIT - 2, "-arithmetic"), "same")]


KEPT = {"good": kept_layouts, "good-chunks": kept_chunks, "good-scans": kept_scans}


def steady_screen(game):
    """The first drawn screen, taken once two shots in a row agree."""
    last = [game.wait_first_screen()]

    def twice(shot):
        if shot == last[0]:
            return shot
        last[0] = shot
        return None
    return game.wait_shot("the same screen in two shots in a row", twice)


def differing_pixels(a, b):
    return sum(a.rgb[i:i + 3] != b.rgb[i:i + 3] for i in range(0, len(a.rgb), 3))


def coloured_outside(shot, rects):
    """How many pixels outside the (x, y, w, h) rectangles are not grey."""
    count = 0
    for y in range(shot.height):
        for x in range(shot.width):
            if not any(xgame.inside(r, (x, y)) for r in rects):
                r, g, b = shot.pixel(x, y)
                count += not r == g == b
    return count


def hostile_good_cases(kept):
    def cases(run):
        intact_screen = []
        pictures = [cat.picture_rect for cat in run.layout.cats.values()]

        def first(game):
            intact_screen.append(steady_screen(game))
            check_clean_exit(game.work, game.terminate())
            return "the selection screen, exit status 0, stderr empty"

        def make(asset, data, shows):
            def prepare(work):
                with open(work.graphics(asset), "wb") as f:
                    f.write(data)

            def body(game):
                started = time.monotonic()  # the game was started just now
                if shows == "same":
                    try:
                        game.wait_screen("the intact art's selection screen", intact_screen[0])
                    except Failure as e:
                        last = game.last_shot
                        if last is None:
                            raise
                        raise Failure(f"{e}; {differing_pixels(last, intact_screen[0])} pixels "
                                      "differ in the last shot")
                    said = "the intact art's selection screen"
                else:
                    shot = steady_screen(game)
                    if shot == intact_screen[0] or coloured_outside(shot, pictures):
                        raise Failure("the forest around the pictures is not grey: "
                                      f"{coloured_outside(shot, pictures)} coloured pixels")
                    said = "the forest in grey around the pictures"
                seconds = time.monotonic() - started
                peak_mb = game.peak_rss_kb() * 1024 / 1e6
                if seconds > ERROR_S or peak_mb > PEAK_MB:
                    raise Failure(f"{said} after {seconds:.1f} s (at most {ERROR_S:.0f}) at "
                                  f"{peak_mb:.0f} MB (at most {PEAK_MB})")
                check_clean_exit(game.work, game.terminate())
                return (f"{said} within {seconds:.2f} s at a peak of {peak_mb:.0f} MB, "
                        "exit status 0, stderr empty")
            return lambda: run.on_display(body, prepare=prepare)
        return [("intact art", lambda: run.on_display(first))] + [
            (f"{what} ({len(data)} bytes)", make(asset, data, shows))
            for what, asset, data, shows in kept(run.graphics)]
    return cases


# ---- one budget for all pictures ---------------------------------------------
# Files each legal on its own that add up. The game takes every picture from
# one budget of BUDGET_MIB (the files while they are read, the decoders'
# work, the pixels, the colour-key runs, the frames), so the file that would
# take it past that is refused, as one line within ERROR_S and PEAK_MB, and
# whatever fits keeps working.

MIB = 1024 * 1024
CAT_PICTURES = ["maus_pic.png", "tavro_pic.png", "clown_pic.png"]  # the order they are read in
BUTTONS = "buttons.png"
COIN = "coin.png"


def budget_refusal(verb, what):
    return lambda name: (rf"cannot {verb} graphics/{re.escape(name)}: {what} would take \d+ MiB, "
                         rf"more than the \d+ MiB left of the {BUDGET_MIB} MiB that the game's "
                         "pictures may take")


LARGEST_PIXELS_REFUSED = budget_refusal("decode", f"its {S} x {S} pixels")


def coin_sheet_at_bound():
    """The coin's sheet, LARGEST_SIDE wide, as high as its frames may be."""
    cut, frames = LAYOUT.coin_cut, len(LAYOUT.coin_cells)
    frame_w = S // cut.columns * cut.scale
    height = FRAMES_LIMIT_MIB * MIB // (frames * frame_w * cut.scale * 4) * cut.rows
    return hostile.uniform_png(S, height, hostile.RGBA, rows_per_unit=1)


def font_at_bound(graphics):
    """The intact font followed by zeros up to the bound of every file."""
    font = intact(graphics, FONT)
    return font + b"\0" * (32 * MIB - len(font))


def files_at_bound(graphics, font=True):
    """Every start-up file at its bound, each legal alone: the font as large
    as a file may be, the costliest JPEG to decode, pictures of the most
    pixels (the cats' as checkerboards, which have the most runs), and
    sheets whose frames take all that frames may."""
    files = {MEADOW: hostile.progressive_noise_jpeg(S, SCANS_LIMIT - 2),
             FOREST: hostile.uniform_png(S, S),
             BUTTONS: hostile.uniform_png(S, S, hostile.RGBA),
             COIN: coin_sheet_at_bound()}
    files.update({name: hostile.checkerboard_png(S) for name in CAT_PICTURES})
    if font:
        files[FONT] = font_at_bound(graphics)
    return files


def budget_startup(graphics):
    """(what, the files in place of start-up assets, the file refused, its reason)."""
    largest = {name: hostile.uniform_png(S, S) for name in [FOREST] + CAT_PICTURES}
    largest[MEADOW] = hostile.cjpeg(hostile.flat_grey_pgm(S))
    # Each picture of 64 MiB: the meadow, the mouse's picture and the forest
    # while it is resized to the window fit; the next one does not.
    return [
        (f"the meadow, the forest and the three cat pictures at {S} x {S}, each legal alone",
         largest, "tavro_pic.png", LARGEST_PIXELS_REFUSED),
        (f"the three cat pictures as {S} x {S} black-and-red checkerboards",
         {name: hostile.checkerboard_png(S) for name in CAT_PICTURES}, "clown_pic.png",
         LARGEST_PIXELS_REFUSED),
        # The font keeps only what draws the score, not its file of 32 MiB:
        # the same picture as without it is the one that does not fit.
        ("every start-up file at its bound at once", files_at_bound(graphics), "tavro_pic.png",
         LARGEST_PIXELS_REFUSED),
        ("every start-up file but the font at its bound at once",
         files_at_bound(graphics, font=False), "tavro_pic.png", LARGEST_PIXELS_REFUSED),
    ]


def budget_startup_cases(run):
    def make(files, refused, reason):
        def case():
            work = xgame.Workdir(run.graphics, prefix="tavro-faults-")
            try:
                for name, data in files.items():
                    with open(work.graphics(name), "wb") as f:
                        f.write(data)
                env = xgame.environment(drop=("DISPLAY",), SDL_VIDEODRIVER="dummy")
                try:
                    ending = xgame.run_measured([run.tavro], work, env, limit=ERROR_S)
                except Failure as e:
                    raise Failure(f"{e}: start-up did not fail")
                return check_refusal(work, ending, refused, reason)
            finally:
                work.close()
        return case
    return [(what, make(files, refused, reason))
            for what, files, refused, reason in budget_startup(run.graphics)]


def within_promise(game, started, said):
    seconds = time.monotonic() - started
    peak_mb = game.peak_rss_kb() * 1024 / 1e6
    if seconds > ERROR_S or peak_mb > PEAK_MB:
        raise Failure(f"{said} after {seconds:.1f} s (at most {ERROR_S:.0f}) at {peak_mb:.0f} MB "
                      f"(at most {PEAK_MB})")
    return f"{said} within {seconds:.2f} s at a peak of {peak_mb:.0f} MB"


def budget_picture_cases(run):
    """Two cat pictures as checkerboards fit, because their runs, which would
    take more than their pixels, are not kept: they are drawn all the same."""
    layout = run.layout
    red = (255, 0, 0)

    def prepare(work):
        for name in ("tavro_pic.png", "maus_pic.png"):
            with open(work.graphics(name), "wb") as f:
                f.write(hostile.checkerboard_png(S))

    def body(game):
        started = time.monotonic()
        shot = steady_screen(game)
        said = within_promise(game, started, "the selection screen")
        # Both checkerboards are centred on even points and 4096 wide, so red
        # stands wherever x + y is even, the forest everywhere else but under
        # the clown's picture, which is drawn over them.
        clown = layout.cats["clown"].picture_rect
        wrong = [(x, y) for y in range(0, layout.height, 7) for x in range(0, layout.width, 5)
                 if not xgame.inside(clown, (x, y)) and ((x + y) % 2 == 0) != (shot.pixel(x, y) == red)]
        if wrong:
            raise Failure(f"{len(wrong)} pixels of the checkerboards wrong, the first at {wrong[0]}")
        game.click(layout.cats["clown"].centre)
        game.wait_change("the play screen", shot)
        check_clean_exit(game.work, game.terminate())
        return f"{said}, the checkerboards drawn, the clown chosen, exit status 0"
    def at_bound(work):
        files = files_at_bound(run.graphics, font=False)
        for name, data in files.items():
            if name not in CAT_PICTURES:
                with open(work.graphics(name), "wb") as f:
                    f.write(data)

    def plays(game):
        started = time.monotonic()
        shot = steady_screen(game)
        said = within_promise(game, started, "the selection screen")
        game.click(layout.cats["clown"].centre)
        game.wait_change("the play screen", shot)
        said = within_promise(game, started, f"{said}, the play screen")
        check_clean_exit(game.work, game.terminate())
        return f"{said}, exit status 0"
    return [(f"the cats' and the mouse's pictures as {S} x {S} checkerboards",
             lambda: run.on_display(body, prepare=prepare)),
            ("every start-up file but the font and the cat pictures at its bound at once",
             lambda: run.on_display(plays, prepare=at_bound))]


def budget_sheet_cases(run):
    """A cat's sheet read again on every choice, its new frames cut before the
    old ones go: two sets of frames live at the peak."""
    layout = run.layout
    cat = layout.cats["creme"]
    cut = layout.cat_cut
    # The largest square cells whose frames frames may take: two sets of them
    # and the largest meadow do not fit in the budget, two sets and the real
    # meadow do.
    cell = int((FRAMES_LIMIT_MIB * MIB / (layout.cat_frame_count * cut.scale ** 2 * 4)) ** 0.5)
    sheet = hostile.uniform_png(cell * cut.columns, cell * cut.rows, hostile.RGBA, rows_per_unit=1)
    frames_mib = layout.cat_frame_count * (cell * cut.scale) ** 2 * 4 / MIB

    def prepare(meadow):
        def write(work):
            with open(work.graphics(cat.sheet), "wb") as f:
                f.write(sheet)
            if meadow:
                with open(work.graphics(MEADOW), "wb") as f:
                    f.write(hostile.cjpeg(hostile.flat_grey_pgm(S)))
        return write

    def choose(game, selection):
        game.click(cat.centre)
        return game.wait_change("the play screen", selection)

    def back_after_one_choice(game):
        """Chooses the cat and goes back; returns the selection screen."""
        selection = game.wait_first_screen()
        choose(game, selection)
        game.click(layout.button_centre())
        game.wait_screen("the selection screen again", selection)
        return selection

    def twice(game):
        selection = back_after_one_choice(game)
        started = time.monotonic()
        choose(game, selection)
        said = within_promise(game, started, "chosen twice")
        check_clean_exit(game.work, game.terminate())
        return f"{said}, exit status 0"

    def refused_second_time(game):
        back_after_one_choice(game)
        clicked = time.monotonic()
        game.click(cat.centre)
        return check_refusal(game.work, game.wait_end_measured(clicked, ERROR_S), cat.sheet,
                             budget_refusal("(cut|resize)",
                                            r"(a frame|its copy) of \d+ x \d+ pixels"))
    what = f"{cat.sheet} of frames of {cell * cut.scale} x {cell * cut.scale} ({frames_mib:.0f} MiB)"
    return [(f"{what}, chosen twice", lambda: run.on_display(twice, prepare=prepare(False))),
            (f"{what}, the meadow at {S} x {S}: the second choice refused",
             lambda: run.on_display(refused_second_time, prepare=prepare(True)))]


def lost_display_cases(run):
    """The X server goes away under a running game: one line of the game's own."""
    def make(sig, on_play):
        def body(game):
            selection = game.wait_first_screen()
            if on_play:
                game.click(run.layout.cats["clown"].centre)
                game.wait_change("the play screen", selection)
            display = game.display
            killed = time.monotonic()
            display.server.send_signal(sig)
            ending = game.wait_end_measured(killed, ERROR_S)
            wanted = f"tavro: lost the connection to the display (DISPLAY={display.name})"
            lines = game.stderr().splitlines()
            if ending.status != 1 or lines != [wanted]:
                raise Failure(f"{describe_status(ending.status)}, stderr {lines!r}; wanted "
                              f"exit status 1 and [{wanted!r}]")
            if ending.seconds > ERROR_S:
                raise Failure(f"the game ended {ending.seconds:.1f} s after the server")
            if ending.peak_kb * 1024 > PEAK_MB * 1000 * 1000:
                raise Failure(f"the game took {ending.peak_kb * 1024 / 1e6:.0f} MB at its peak")
            game.work.check_unchanged()
            return f"{lines[0]} ({ending})"
        return lambda: run.on_display(body)
    return [("Xvfb killed (SIGKILL) under the selection screen", make(signal.SIGKILL, False)),
            ("Xvfb ended (SIGTERM) under the play screen", make(signal.SIGTERM, True))]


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
    **{f"hostile-{kind}": hostile_startup_cases(kind) for kind in HOSTILE},
    **{f"hostile-{kind}-sheets": hostile_sheet_cases(kind)
       for kind, items in HOSTILE.items() if any(item.sheet for item in items)},
    **{f"hostile-{kind}": hostile_good_cases(kept) for kind, kept in KEPT.items()},
    "lost-display": lost_display_cases,
    "budget-startup": budget_startup_cases,
    "budget-pictures": budget_picture_cases,
    "budget-sheets": budget_sheet_cases,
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
    global LAYOUT
    layout = LAYOUT = xgame.Layout(args.reference, os.path.join(source_dir, "graphics"))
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
