#!/usr/bin/env python3
"""The real game against damaged art, and under valgrind.

    faults.py GROUP TAVRO SOURCE_DIR --reference TOOL [SUPPRESSIONS]
    faults.py --groups      the names of the groups, one a line (for CMake)

Every case copies SOURCE_DIR/graphics into a fresh temporary working
directory, damages it as the case says, runs TAVRO there and checks how it
ends (tests/harness/xgame.py runs it; TOOL is tavro_reference, which tells
where the game puts things). The cases themselves, what to damage and how,
and what the game must answer, are the tables of fault_cases.py; this file
runs them and holds the game to its promises. A failing case must end with exit status 1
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
  sheet-CAT      for each cat of the game's facts, its sheet damaged in every
                 way of DAMAGES; the game starts, and fails only when the
                 cat's picture is clicked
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
  signals        SIGTERM and SIGINT while start-up decodes PNGs at their
                 slowest, and while a cat's slowest sheet is decoded: exit
                 status 0 within SIGNAL_S, as for a close request
  stderr         stderr closed, or a pipe nobody reads, when the game has its
                 line to write, and while it plays: no signal, the status
                 it would have
  fifo-swapped   a start-up file swapped for a FIFO and back, again and
                 again, while the game starts: every start ends by itself

CMake makes one test of each group that --groups names: a new case, or a
new kind of them, is an entry in the tables of fault_cases.py and nothing
else (see there).
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import xgame  # noqa: E402
from xgame import Failure, describe_status  # noqa: E402
import hostile  # noqa: E402
from hostile import png_bytes  # noqa: E402
from fault_cases import (DAMAGES, HOSTILE, KEPT, STARTUP_ORDER, CAT_PICTURES,  # noqa: E402
                         FACTS, FOREST, SIGNAL_S, STOP_SIGNALS, STDERR_STATES,
                         STDERR_FAILURES, SWAPPED_FILE, MISSING_AFTER_IT, SWAPPED_STARTS,
                         slow_png,
                         FRAMES_LIMIT_MIB, MEADOW, MIB, S, budget_refusal, budget_startup,
                         files_at_bound, small_sheets)

# ---- checks ---------------------------------------------------------------------
# Every refusal of a hostile file, and every file that must keep working, must
# come within ERROR_S of the start (or the click) with the game's peak memory
# under PEAK_MB.

ERROR_S = 10.0
PEAK_MB = 256  # megabytes of 10^6 bytes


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
    return [(f"{cats[i % len(cats)].sheet} as a {w} x {h} PNG", make((w, h), cats[i % len(cats)]))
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
        return [(f"{cats[n % len(cats)].sheet} as {item.label}, picture clicked",
                 make(run, item, cats[n % len(cats)])) for n, item in enumerate(items)]
    return cases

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
    # The pictures of the first two cats drawn, and those drawn over them.
    cats = list(layout.cats.values())
    boards, above = cats[:2], [cat.picture_rect for cat in cats[2:]]

    def prepare(work):
        for cat in boards:
            with open(work.graphics(cat.picture), "wb") as f:
                f.write(hostile.checkerboard_png(S))

    def body(game):
        started = time.monotonic()
        shot = steady_screen(game)
        said = within_promise(game, started, "the selection screen")
        # Both checkerboards are centred on even points and 4096 wide, so red
        # stands wherever x + y is even, the forest everywhere else but under
        # the pictures drawn over them (the clown's).
        if any(c % 2 for cat in boards for c in cat.centre):
            raise Failure("a checkerboard is not centred on an even point")
        wrong = [(x, y) for y in range(0, layout.height, 7) for x in range(0, layout.width, 5)
                 if not any(xgame.inside(r, (x, y)) for r in above)
                 and ((x + y) % 2 == 0) != (shot.pixel(x, y) == red)]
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
    return [(f"{boards[0].picture} and {boards[1].picture} as {S} x {S} checkerboards",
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


# ---- the process: signals, stderr, files swapped -------------------------------

BUSY_NS = 300_000_000  # of CPU time: the game is well into decoding a slow picture


def wait_busy(pid, since_ns, what):
    """Waits until the process has spent BUSY_NS more of CPU time than
    `since_ns`, which it does only while it decodes; it must not have ended."""
    xgame.poll(what, lambda: xgame.cpu_ns(pid) - since_ns >= BUSY_NS or None)


def check_stopped(work, ending, said):
    """Exit status 0 within SIGNAL_S of the signal, stderr empty, nothing written."""
    if ending.status != 0 or work.stderr() or ending.seconds > SIGNAL_S:
        raise Failure(f"{said}: {describe_status(ending.status)} {ending.seconds:.2f} s after the "
                      f"signal (wanted exit status 0 within {SIGNAL_S} s); "
                      f"stderr: {work.stderr()!r}")
    work.check_unchanged()
    return f"{said}: exit status 0 {ending.seconds:.2f} s after it, stderr empty ({ending})"


def signal_cases(run):
    """SIGTERM and SIGINT while start-up decodes pictures at their slowest,
    and while a cat's sheet at its slowest is decoded after its click."""
    slow = slow_png()

    def in_startup(name):
        def case():
            work = xgame.Workdir(run.graphics, prefix="tavro-faults-")
            try:
                for picture in [FOREST] + CAT_PICTURES:
                    with open(work.graphics(picture), "wb") as f:
                        f.write(slow)
                env = xgame.environment(drop=("DISPLAY",), SDL_VIDEODRIVER="dummy")
                work.snapshot()
                with open(work.stderr_path, "wb") as err:
                    proc = xgame.start([run.tavro], cwd=work.cwd, env=env,
                                       stdout=subprocess.DEVNULL, stderr=err)
                try:
                    wait_busy(proc.pid, 0, "the game decoding its slow pictures")
                    sent = time.monotonic()
                    proc.send_signal(getattr(signal, name))
                    ending = xgame.wait_measured(proc, ERROR_S, sent)
                finally:
                    xgame.stop(proc)
                return check_stopped(work, ending, f"{name} in start-up")
            finally:
                work.close()
        return case

    def in_choice(name):
        cat = run.layout.cats["clown"]

        def prepare(work):
            width, height = xgame.png_size(work.graphics(cat.sheet))
            with open(work.graphics(cat.sheet), "wb") as f:
                f.write(slow_png(width, height))

        def body(game):
            game.wait_first_screen()
            before = xgame.cpu_ns(game.pid)
            game.click(cat.centre)
            wait_busy(game.pid, before, "the game decoding the slow sheet")
            sent = time.monotonic()
            game.proc.send_signal(getattr(signal, name))
            return check_stopped(game.work, game.wait_end_measured(sent, ERROR_S),
                                 f"{name} while {cat.sheet} is decoded")
        return lambda: run.on_display(body, prepare=prepare)
    return ([(f"{name} while start-up decodes PNGs at their slowest", in_startup(name))
             for name in STOP_SIGNALS] +
            [(f"{name} while a cat's sheet at its slowest is decoded", in_choice(name))
             for name in STOP_SIGNALS])


def with_stderr(state, command):
    """(the command, the stderr to start it with, to close after) for a stderr `state`."""
    if state.startswith("closed"):
        closes = "2>&-" if state == "closed" else "0<&- 1>&- 2>&-"
        return ["/bin/sh", "-c", f'exec "$0" {closes}', *command], subprocess.DEVNULL, None
    read_end, write_end = os.pipe()
    os.close(read_end)  # a pipe nobody reads: writing to it raises SIGPIPE
    return command, write_end, write_end


def stderr_cases(run):
    """stderr closed, or a pipe whose reader is gone, when the game has its
    line to write, and while it plays: no signal, the status it would have."""
    def failing(name, damage, state):
        def case():
            work = xgame.Workdir(run.graphics, prefix="tavro-faults-")
            try:
                DAMAGES[damage].apply(work.graphics(name))
                env = xgame.environment(drop=("DISPLAY",), SDL_VIDEODRIVER="dummy")
                command, err, to_close = with_stderr(state, [run.tavro])
                work.snapshot()
                started = time.monotonic()
                proc = xgame.start(command, cwd=work.cwd, env=env, stdout=subprocess.DEVNULL,
                                   stderr=err)
                if to_close is not None:
                    os.close(to_close)
                try:
                    ending = xgame.wait_measured(proc, ERROR_S, started)
                finally:
                    xgame.stop(proc)
                if ending.status != 1:
                    raise Failure(f"{describe_status(ending.status)}, wanted exit status 1")
                work.check_unchanged()
                return f"exit status 1 ({ending})"
            finally:
                work.close()
        return case

    def playing():
        def command(_work):
            return with_stderr("closed with stdin and stdout", [run.tavro])[0]

        def body(game):
            game.wait_first_screen()
            rc = game.terminate()
            if rc != 0:
                raise Failure(f"SIGTERM ended it with {describe_status(rc)}, wanted 0")
            game.work.check_unchanged()
            return "the selection screen, SIGTERM: exit status 0"
        return lambda: run.on_display(body, command=command)
    return ([(f"{name} {damage}, stderr {state}", failing(name, damage, state))
             for name, damage in STDERR_FAILURES for state in STDERR_STATES] +
            [("intact art, stdin, stdout and stderr closed", playing())])


def fifo_swap_cases(run):
    """SWAPPED_FILE swapped for a FIFO and back, again and again, while the
    game starts, SWAPPED_STARTS times: whatever it opened, every start ends
    by itself, with one line that names the file or MISSING_AFTER_IT."""
    def case():
        work = xgame.Workdir(run.graphics, prefix="tavro-faults-")
        try:
            os.remove(work.graphics(MISSING_AFTER_IT))
            target = work.graphics(SWAPPED_FILE)
            intact_copy = work.path("intact")
            shutil.copy(target, intact_copy)
            done = threading.Event()

            def swap():
                fifo, regular = work.path("fifo"), work.path("regular")
                while not done.is_set():
                    os.mkfifo(fifo)
                    os.replace(fifo, target)
                    shutil.copy(intact_copy, regular)
                    os.replace(regular, target)
            swapper = threading.Thread(target=swap)
            swapper.start()
            env = xgame.environment(drop=("DISPLAY",), SDL_VIDEODRIVER="dummy")
            lines = {}
            try:
                for _ in range(SWAPPED_STARTS):
                    try:
                        ending = xgame.run_measured([run.tavro], work, env, limit=ERROR_S)
                    except Failure as e:
                        raise Failure(f"{e}: the start did not end")
                    said = work.stderr().splitlines()
                    wanted = (f"tavro: cannot read graphics/{SWAPPED_FILE}: not a regular file",
                              f"tavro: cannot read graphics/{MISSING_AFTER_IT}: ")
                    if (ending.status != 1 or len(said) != 1 or
                            not (said[0] == wanted[0] or said[0].startswith(wanted[1]))):
                        raise Failure(f"{describe_status(ending.status)}, stderr {said!r}")
                    lines[said[0]] = lines.get(said[0], 0) + 1
            finally:
                done.set()
                swapper.join()
            return "; ".join(f"{n} x {line}" for line, n in sorted(lines.items()))
        finally:
            work.close()
    return [(f"graphics/{SWAPPED_FILE} swapped for a FIFO and back while the game starts, "
             f"{SWAPPED_STARTS} starts", case)]


# ---- main -------------------------------------------------------------------------

GROUPS = {
    **{f"startup-{kind}": startup_cases(kind) for kind in DAMAGES},
    "startup-order": order_cases,
    "startup-good": good_cases,
    "no-display": no_display_cases,
    **{f"sheet-{cat['name']}": sheet_cases(cat["name"]) for cat in FACTS["cats"]},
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
    "signals": signal_cases,
    "stderr": stderr_cases,
    "fifo-swapped": fifo_swap_cases,
}


def main():
    if sys.argv[1:] == ["--groups"]:
        print("\n".join(GROUPS))
        return 0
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
