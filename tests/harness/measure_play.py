"""What the real game costs while it is played, against a floor.

    measure_play.py --game BIN --floor BIN --shim LIB --reference TOOL --graphics DIR
                    [--seconds S] [--slice T] [--check]

In one run and under one Xvfb: the floor (tavro_floor, a bare SDL loop with
the game's window and frame clock that presents one prepared frame each pass)
and the game with the cream cat walking right (keypad 6 held). Each is
measured for S seconds of wall time (20 by default), alone: while one is
measured the other is stopped (SIGSTOP) and its window lies underneath. The
measuring goes floor, then game, in slices of T seconds (1 by default) taken
in turns, so that a change in what the rest of the machine does falls on both
alike; --slice S gives one slice each, the floor's whole time before the
game's. The ratio game / floor is the median over the turns of each game
slice's CPU against the floor slice just before it: a burst of other work on
the machine spoils one turn, not the figure (the ratio of the totals is
printed beside it).

Measured: CPU time in nanoseconds from schedstat (all threads), peak
resident memory (VmHWM), and the intervals between presented frames within a
slice, logged by the preloaded shim LIB, which wraps SDL_UpdateWindowSurface.
Prints both, the ratio game / floor and whether the targets are met.

Exit status: 0 when the measurement was made (targets met or not), 1 when it
could not be made, 3 with --check when a target was missed.
"""

import argparse
import math
import os
import statistics
import struct
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xgame  # noqa: E402
from xgame import Failure  # noqa: E402

RATIO_TARGET = 1.10    # game CPU over floor CPU
RSS_TARGET_MB = 40     # game peak RSS, in MB of 1,000,000 bytes
FLOOR_TITLE = "tavro floor"
WALK_KEY = "KP_6"
CHECK_EVERY_S = 1.0    # how often a measuring slice looks that the program still runs


class Measured:
    """One program and what its slices added up to."""

    def __init__(self, name, program, log):
        self.name = name
        self.program = program
        self.log = log  # the shim's present log
        self.wall_ns = self.cpu_ns = self.xvfb_ns = 0
        self.slices = []  # (start, end) in CLOCK_MONOTONIC ns, the shim's clock
        self.slice_shares = []  # each slice's CPU as a share of one core
        self.peak_kb = None
        self.intervals_ms = []

    def measure_slice(self, display, seconds):
        """Measures the program for `seconds` of wall time."""
        cpu_start, xvfb_start = self.program.cpu_ns(), display.cpu_ns()
        start = time.monotonic_ns()
        end = start + int(seconds * 1e9)
        while True:  # the slice itself, looking now and then that the program runs
            left = (end - time.monotonic_ns()) / 1e9
            if left <= 0:
                break
            self.program.check_running()
            time.sleep(min(left, CHECK_EVERY_S))
        cpu_end, xvfb_end = self.program.cpu_ns(), display.cpu_ns()
        stop = time.monotonic_ns()
        self.wall_ns += stop - start
        self.cpu_ns += cpu_end - cpu_start
        self.xvfb_ns += xvfb_end - xvfb_start
        self.slices.append((start, stop))
        self.slice_shares.append((cpu_end - cpu_start) / (stop - start))

    def finish(self):
        """Reads the peak memory, ends the program with SIGTERM (it must end
        with status 0 and nothing on stderr) and reads its present log."""
        program = self.program
        self.peak_kb = program.peak_rss_kb()
        program.end_cleanly(f"the {self.name}")
        presents = read_presents(self.log)
        for start, stop in self.slices:
            inside = [t for t in presents if start <= t <= stop]
            self.intervals_ms += [(b - a) / 1e6 for a, b in zip(inside, inside[1:])]
        if not self.intervals_ms:
            raise Failure(f"the {self.name} presented fewer than two frames while measured")

    def share(self, ns):
        """ns of CPU as a share of one core over the measured time."""
        return ns / self.wall_ns

    def percentile(self, fraction):
        """The interval that `fraction` of them do not exceed (nearest rank)."""
        ordered = sorted(self.intervals_ms)
        return ordered[max(1, math.ceil(len(ordered) * fraction)) - 1]

    def line(self):
        return (f"{self.name:<6} CPU {self.cpu_ns / 1e9:6.3f} s in {self.wall_ns / 1e9:5.2f} s "
                f"= {100 * self.share(self.cpu_ns):5.2f} % of a core | "
                f"{len(self.intervals_ms)} frame intervals: median "
                f"{statistics.median(self.intervals_ms):5.2f} ms, "
                f"p99 {self.percentile(0.99):5.2f} ms | "
                f"peak RSS {self.peak_kb * 1024 / 1e6:5.1f} MB | "
                f"Xvfb meanwhile {100 * self.share(self.xvfb_ns):5.2f} %")


def read_presents(path):
    """The shim's log: CLOCK_MONOTONIC nanoseconds, one 64-bit integer each."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        raise Failure(f"no present log at {path}: was the shim preloaded?")
    return [t for (t,) in struct.iter_unpack("<q", data[: len(data) // 8 * 8])]


def start_floor(args, layout, display, work):
    floor = xgame.Game(display, work, [args.floor], layout.size, title=FLOOR_TITLE,
                       env={"LD_PRELOAD": args.shim, "TAVRO_PRESENT_LOG": work.path("presents")})
    floor.wait_first_screen()
    return Measured("floor", floor, work.path("presents"))


def start_game(args, layout, display, work):
    """The game with the cream cat chosen and walking right, the key held."""
    game = xgame.Game(display, work, [args.game], layout.size,
                      env={"LD_PRELOAD": args.shim, "TAVRO_PRESENT_LOG": work.path("presents")})
    selection = game.wait_first_screen()
    game.click(layout.cats["creme"].centre)
    play = game.wait_change("the play screen", selection)
    game.focus(layout.pointer_rest())
    game.key_down(WALK_KEY)
    game.wait_change("the cat walking right", play, layout.beside_cat_start())
    return Measured("game", game, work.path("presents"))


def measure(args, layout):
    rounds = max(1, math.ceil(args.seconds / args.slice - 1e-9))
    slice_s = args.seconds / rounds
    display = xgame.Display()
    floor_work = xgame.Workdir(prefix="tavro-floor-")
    game_work = xgame.Workdir(args.graphics, prefix="tavro-measure-")
    both = []
    try:
        both.append(start_floor(args, layout, display, floor_work))
        both[0].program.pause()
        both.append(start_game(args, layout, display, game_work))
        both[1].program.pause()
        # Both on the same core (the one this script started on), so that
        # neither gets a faster or a busier core than the other.
        core = {sorted(os.sched_getaffinity(0))[0]}
        for m in both:
            os.sched_setaffinity(m.program.pid, core)
        print(f"measuring {rounds} x {slice_s:.1f} s each, floor then game, on core "
              f"{min(core)}", flush=True)
        for _ in range(rounds):
            for turn, other in ((both[0], both[1]), (both[1], both[0])):
                other.program.pause()
                turn.program.resume()
                turn.program.raise_window()
                turn.measure_slice(display, slice_s)
        for m in both:
            m.finish()
        game_work.check_unchanged()
        return both
    finally:
        for m in both:
            m.program.close()
        display.close()
        floor_work.close()
        game_work.close()


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("game", "floor", "shim", "reference", "graphics"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--seconds", type=float, default=20.0,
                        help="measured wall time of each program (default 20)")
    parser.add_argument("--slice", type=float, default=1.0,
                        help="length of one turn (default 1; as long as --seconds: one turn)")
    parser.add_argument("--check", action="store_true",
                        help="exit with status 3 when a target is missed")
    args = parser.parse_args()
    if args.seconds <= 0 or args.slice <= 0:
        parser.error("--seconds and --slice must be positive")
    for name in ("game", "floor", "shim", "graphics"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    xgame.install_signal_handlers()

    print(f"{args.game}, {args.seconds:.0f} s each under one Xvfb; "
          f"load average before: {load_average()}", flush=True)
    try:
        floor, game = measure(args, xgame.Layout(args.reference, args.graphics))
    except Failure as failure:
        print(f"measure-play: {failure}", file=sys.stderr)
        return 1
    print(floor.line())
    print(game.line())
    totals = game.share(game.cpu_ns) / floor.share(floor.cpu_ns)
    turns = [g / f for g, f in zip(game.slice_shares, floor.slice_shares) if f > 0]
    ratio = statistics.median(turns) if turns else totals
    peak_mb = game.peak_kb * 1024 / 1e6
    ratio_met = ratio <= RATIO_TARGET
    rss_met = peak_mb <= RSS_TARGET_MB
    print(f"game / floor = {ratio:.2f}   (target <= {RATIO_TARGET:.2f}: "
          f"{'met' if ratio_met else 'MISSED'})")
    print(f"  median of {len(turns)} turns, from {min(turns, default=0):.2f} to "
          f"{max(turns, default=0):.2f}; ratio of the totals {totals:.2f}")
    print(f"game peak RSS = {peak_mb:.1f} MB ({game.peak_kb / 1024:.1f} MiB)   "
          f"(target <= {RSS_TARGET_MB} MB: {'met' if rss_met else 'MISSED'})")
    print(f"load average after: {load_average()}")
    return 3 if args.check and not (ratio_met and rss_met) else 0


if __name__ == "__main__":
    sys.exit(main())
