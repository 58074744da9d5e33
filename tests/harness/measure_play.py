"""What the real game costs, with the display server's work for it, against a floor.

    measure_play.py --game BIN --floor BIN --shim LIB --reference TOOL --graphics DIR
                    [--session x11|wayland] [--seconds S] [--slice T] [--check]

In one run and under one Xvfb, whose screen holds both windows side by side
(--session x11, the default), or each program in a Wayland session of its own,
weston drawing into an Xvfb of its own (--session wayland):
the floor (tavro_floor, a bare SDL loop with the game's window and frame
clock that copies one prepared frame into the window and presents all of it
each pass, as a game that redraws everything would) and the game, first on
the selection screen, then with the cream cat walking right (keypad 6 held).
Each is measured for S seconds of wall time in each of the two phases (20 by
default), alone: while one is measured the other is stopped (SIGSTOP). The
measuring goes floor, then game, in slices of T seconds (1 by default) taken
in turns, so that a change in what the rest of the machine does falls on
both alike. The figure of a phase is the median over the turns of

    (game CPU + servers' CPU meanwhile) / (floor CPU + servers' CPU meanwhile)

of each game slice against the floor slice just before it, the servers being
the X server (X11), or the program's weston and the Xvfb it draws into
(Wayland): what showing the game costs the machine against what showing a
full redraw every pass the same way costs.
A burst of other work on the machine spoils one turn, not the figure (the
ratio of the totals is printed beside it).

Measured: CPU time in nanoseconds from schedstat (all threads), peak
resident memory (VmHWM), and from the preloaded shim LIB the start of every
pass (SDL_PumpEvents) and every present (SDL_UpdateWindowSurface and
SDL_UpdateWindowSurfaceRects, or SDL_RenderPresent after SDL_UpdateTexture
where the window is shown through SDL's renderer, with the pixels
presented): the intervals between passes and how much was presented. Prints them, both ratios and
whether the targets are met.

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

# (game + X server) over (floor + X server), in each phase.
RATIO_TARGETS = {"play": 0.40, "selection": 0.25}
INTERVAL_TARGET_MS = (16.0, 17.0)  # the median interval between passes
RSS_TARGET_MB = 40     # game peak RSS, in MB of 1,000,000 bytes
FLOOR_TITLE = "tavro floor"
WALK_KEY = "KP_6"
CHECK_EVERY_S = 1.0    # how often a measuring slice looks that the program still runs
GAP = 20               # pixels between the two windows on the screen
PASS = -1              # the shim's note of a pass; any other is a present's pixels


def servers_of(display):
    """The display's servers, (name, function giving its CPU ns so far)."""
    if display.kind == "wayland":
        return [("weston", display.compositor_cpu_ns), ("Xvfb", display.x.cpu_ns)]
    return [("Xvfb", display.cpu_ns)]


class Measured:
    """One program in one phase and what its slices added up to."""

    def __init__(self, name, program, log):
        self.name = name
        self.program = program
        self.log = log  # the shim's log
        self.servers = servers_of(program.display)
        self.wall_ns = self.cpu_ns = 0
        self.server_ns = [0] * len(self.servers)
        self.slices = []  # (start, end) in CLOCK_MONOTONIC ns, the shim's clock
        self.slice_shares = []  # each slice's CPU and the servers', as a share of one core
        self.intervals_ms = []
        self.passes = self.presents = self.pixels = 0

    @property
    def servers_ns(self):
        """All the servers' CPU time while measured."""
        return sum(self.server_ns)

    def measure_slice(self, seconds):
        """Measures the program for `seconds` of wall time."""
        cpu_start = self.program.cpu_ns()
        servers_start = [cpu() for _, cpu in self.servers]
        start = time.monotonic_ns()
        end = start + int(seconds * 1e9)
        while True:  # the slice itself, looking now and then that the program runs
            left = (end - time.monotonic_ns()) / 1e9
            if left <= 0:
                break
            self.program.check_running()
            time.sleep(min(left, CHECK_EVERY_S))
        cpu_end = self.program.cpu_ns()
        servers = [cpu() - before for (_, cpu), before in zip(self.servers, servers_start)]
        stop = time.monotonic_ns()
        wall = stop - start
        self.wall_ns += wall
        self.cpu_ns += cpu_end - cpu_start
        self.server_ns = [total + more for total, more in zip(self.server_ns, servers)]
        self.slices.append((start, stop))
        self.slice_shares.append(((cpu_end - cpu_start) + sum(servers)) / wall)

    def read_log(self, notes):
        """Takes from the shim's notes the passes and presents of its slices."""
        for start, stop in self.slices:
            passes = [t for t, what in notes if what == PASS and start <= t <= stop]
            presented = [what for t, what in notes if what != PASS and start <= t <= stop]
            self.intervals_ms += [(b - a) / 1e6 for a, b in zip(passes, passes[1:])]
            self.passes += len(passes)
            self.presents += len(presented)
            self.pixels += sum(presented)
        if not self.intervals_ms:
            raise Failure(f"the {self.name} ran fewer than two passes while measured")

    def share(self, ns):
        """ns of CPU as a share of one core over the measured time."""
        return ns / self.wall_ns

    def both(self):
        """The program's CPU and the X server's, as a share of one core."""
        return self.share(self.cpu_ns + self.servers_ns)

    def percentile(self, fraction):
        """The interval that `fraction` of them do not exceed (nearest rank)."""
        ordered = sorted(self.intervals_ms)
        return ordered[max(1, math.ceil(len(ordered) * fraction)) - 1]

    def median_interval(self):
        return statistics.median(self.intervals_ms)

    def line(self):
        per_pass = self.pixels / self.passes if self.passes else 0
        servers = "".join(f" + {name} {100 * self.share(ns):5.2f} %"
                          for (name, _), ns in zip(self.servers, self.server_ns))
        return (f"{self.name:<16} CPU {100 * self.share(self.cpu_ns):5.2f} %{servers} = "
                f"{100 * self.both():5.2f} % of a core "
                f"in {self.wall_ns / 1e9:5.2f} s | {self.passes} passes, intervals median "
                f"{self.median_interval():5.2f} ms, p99 {self.percentile(0.99):5.2f} ms | "
                f"{self.presents} presents, {per_pass:,.0f} pixels a pass")


def read_notes(path):
    """The shim's log: pairs of CLOCK_MONOTONIC nanoseconds and what happened."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        raise Failure(f"no present log at {path}: was the shim preloaded?")
    return list(struct.iter_unpack("<qq", data[: len(data) // 16 * 16]))


def start_program(args, layout, display, work, command, **game_args):
    program = xgame.new_game(display, work, command, layout.size,
                             env={"LD_PRELOAD": args.shim,
                                  "TAVRO_PRESENT_LOG": work.path("notes")},
                             **game_args)
    return program, program.wait_first_screen()


def start_walking(game, layout, selection):
    """Chooses the cream cat and holds the key that walks it right."""
    game.click(layout.cats["creme"].centre)
    play = game.wait_change("the play screen", selection)
    game.focus(layout.pointer_rest())
    game.key_down(WALK_KEY)
    game.wait_change("the cat walking right", play, layout.beside_cat_start())


def measure_phase(floor, game, rounds, slice_s):
    """Turns of floor, then game; each program paused while the other runs."""
    for _ in range(rounds):
        for turn, other in ((floor, game), (game, floor)):
            other.program.pause()
            turn.program.resume()
            turn.measure_slice(slice_s)


def measure(args, layout):
    rounds = max(1, math.ceil(args.seconds / args.slice - 1e-9))
    slice_s = args.seconds / rounds
    w, h = layout.size
    displays = []
    floor_work = xgame.Workdir(prefix="tavro-floor-")
    game_work = xgame.Workdir(args.graphics, prefix="tavro-measure-")
    programs = []
    try:
        if args.session == "x11":
            # One X server, whose screen holds both windows side by side.
            displays.append(xgame.Display(screen=f"{2 * w + GAP}x{h + GAP}x24"))
            floor_display = game_display = displays[0]
        else:
            # A compositor each: weston places windows where it likes.
            displays += [xgame.WaylandDisplay(layout.size), xgame.WaylandDisplay(layout.size)]
            floor_display, game_display = displays
        floor, _ = start_program(args, layout, floor_display, floor_work, [args.floor],
                                 title=FLOOR_TITLE)
        programs.append(floor)
        if args.session == "x11":
            floor.move_window(w + GAP, 0)  # beside the game: neither covers the other
        game, selection = start_program(args, layout, game_display, game_work, [args.game])
        programs.append(game)
        if args.session == "x11":
            game.move_window(0, 0)
        # Both on the same core (the one this script started on), so that
        # neither gets a faster or a busier core than the other.
        core = {sorted(os.sched_getaffinity(0))[0]}
        for program in programs:
            os.sched_setaffinity(program.pid, core)
        print(f"measuring {rounds} x {slice_s:.1f} s each, floor then game, on core "
              f"{min(core)}", flush=True)
        phases = {}
        for phase in ("selection", "play"):
            if phase == "play":
                floor.pause()
                game.resume()
                start_walking(game, layout, selection)
            phases[phase] = (Measured(f"floor ({phase})", floor, floor_work.path("notes")),
                             Measured(f"game ({phase})", game, game_work.path("notes")))
            measure_phase(*phases[phase], rounds, slice_s)
        peak_kb = game.peak_rss_kb()
        for program, who in ((floor, "the floor"), (game, "the game")):
            program.end_cleanly(who)
        for floor_m, game_m in phases.values():
            floor_m.read_log(read_notes(floor_work.path("notes")))
            game_m.read_log(read_notes(game_work.path("notes")))
        game_work.check_unchanged()
        return phases, peak_kb
    finally:
        for program in programs:
            program.close()
        for display in displays:
            display.close()
        floor_work.close()
        game_work.close()


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def report(phase, floor, game):
    """Prints a phase's figures; True when its targets are met."""
    print(floor.line())
    print(game.line())
    turns = [g / f for g, f in zip(game.slice_shares, floor.slice_shares) if f > 0]
    totals = game.both() / floor.both()
    ratio = statistics.median(turns) if turns else totals
    target = RATIO_TARGETS[phase]
    ratio_met = ratio <= target
    low, high = INTERVAL_TARGET_MS
    interval_met = low <= game.median_interval() <= high
    servers = " + ".join(name for name, _ in game.servers)
    print(f"{phase}: (game + {servers}) / (floor + {servers}) = {ratio:.2f}   (target <= "
          f"{target:.2f}: "
          f"{'met' if ratio_met else 'MISSED'})")
    print(f"  median of {len(turns)} turns, from {min(turns, default=0):.2f} to "
          f"{max(turns, default=0):.2f}; ratio of the totals {totals:.2f}; game alone / floor "
          f"alone {game.share(game.cpu_ns) / floor.share(floor.cpu_ns):.2f}")
    print(f"  game's median pass interval {game.median_interval():.2f} ms   (target "
          f"{low:.0f}-{high:.0f} ms: {'met' if interval_met else 'MISSED'})")
    return ratio_met and interval_met


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("game", "floor", "shim", "reference", "graphics"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--seconds", type=float, default=20.0,
                        help="measured wall time of each program in each phase (default 20)")
    parser.add_argument("--slice", type=float, default=1.0,
                        help="length of one turn (default 1; as long as --seconds: one turn)")
    parser.add_argument("--session", choices=("x11", "wayland"), default="x11",
                        help="under one Xvfb (default), or each program in a Wayland "
                        "session of its own")
    parser.add_argument("--check", action="store_true",
                        help="exit with status 3 when a target is missed")
    args = parser.parse_args()
    if args.seconds <= 0 or args.slice <= 0:
        parser.error("--seconds and --slice must be positive")
    for name in ("game", "floor", "shim", "graphics"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    xgame.install_signal_handlers()

    where = "under one Xvfb" if args.session == "x11" else "each under a weston of its own"
    print(f"{args.game}, {args.seconds:.0f} s each in each phase {where}; "
          f"{os.cpu_count()} cores, load average before: {load_average()}", flush=True)
    try:
        phases, peak_kb = measure(args, xgame.Layout(args.reference, args.graphics))
    except Failure as failure:
        print(f"measure-play: {failure}", file=sys.stderr)
        return 1
    met = True
    for phase, (floor, game) in phases.items():
        met = report(phase, floor, game) and met
    peak_mb = peak_kb * 1024 / 1e6
    rss_met = peak_mb <= RSS_TARGET_MB
    print(f"game peak RSS = {peak_mb:.1f} MB ({peak_kb / 1024:.1f} MiB)   "
          f"(target <= {RSS_TARGET_MB} MB: {'met' if rss_met else 'MISSED'})")
    print(f"load average after: {load_average()}")
    return 3 if args.check and not (met and rss_met) else 0


if __name__ == "__main__":
    sys.exit(main())
