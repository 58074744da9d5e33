#!/usr/bin/python3
"""What the browser build costs the page's main thread, pass by pass.

    measure_web.py --site DIR --reference TOOL --graphics DIR [--seconds S] [--label TEXT]

Serves DIR (a built browser version: index.html, tavro.js, ...) on
127.0.0.1 and plays it in headless Chromium (tests/web/browser.py): first S
seconds (10 by default) on the selection screen, then S seconds with the
cream cat walking right (keypad 6 held). A script added before the page
loads times every animation-frame callback on the main thread, the game's
pass with its drawing and its putImageData among them; the page's probe
counts the passes (one putImageData each). Prints, for each phase, the
main thread's time in those callbacks per pass (median, mean and 99th
percentile of the callbacks that ran a pass, and their total over the
phase as a share of the wall time). Nothing is read back from the canvas
while measuring.
"""

import argparse
import math
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "harness"))
import browser as web  # noqa: E402
import xgame  # noqa: E402
from xgame import Failure  # noqa: E402

# Each animation-frame callback timed, with the number of passes shown
# (putImageData calls) before and after it.
TIMING = r"""
(() => {
  const timed = [];
  window.__tavroMainThread = timed;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    const probe = window.__tavroProbe;
    const before = probe ? probe.passes.length : 0;
    const start = performance.now();
    try {
      callback(time);
    } finally {
      timed.push([start, performance.now() - start,
                  (probe ? probe.passes.length : 0) - before]);
    }
  });
})();
"""


def measure_phase(b, seconds):
    """The callbacks of `seconds` of wall time that ran a pass: their times in ms."""
    first = b.js("return window.__tavroMainThread.length")
    start = time.monotonic()
    time.sleep(seconds)  # the measured time itself: the page runs on its own meanwhile
    wall_ms = (time.monotonic() - start) * 1e3
    timed = b.js("return window.__tavroMainThread.slice(arguments[0])", first)
    passes = [spent for _, spent, shown in timed if shown > 0]
    if len(passes) < 2:
        raise Failure(f"the game ran {len(passes)} passes in {seconds} s")
    return passes, sum(spent for _, spent, _ in timed), wall_ms


def line(phase, passes, total_ms, wall_ms):
    ordered = sorted(passes)
    p99 = ordered[max(1, math.ceil(len(ordered) * 0.99)) - 1]
    return (f"{phase:<10} {len(passes)} passes: main thread per pass median "
            f"{statistics.median(passes):.3f} ms, mean {statistics.mean(passes):.3f} ms, "
            f"p99 {p99:.3f} ms; all animation frames {100 * total_ms / wall_ms:.2f} % "
            f"of the wall time")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--graphics", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--label", default="")
    args = parser.parse_args()
    xgame.install_signal_handlers()
    layout = xgame.Layout(args.reference, args.graphics)
    server = web.Server(os.path.abspath(args.site))
    b = None
    try:
        b = web.Browser()
        b.cdp("Page.addScriptToEvaluateOnNewDocument", source=TIMING)
        b.open(server.url("index.html"))
        b.wait_first_pass()
        b.wait_passes(30)
        print(f"{args.label or args.site}: {args.seconds:.0f} s each in headless Chromium; "
              f"load average {' '.join(open('/proc/loadavg').read().split()[:3])}", flush=True)
        print(line("selection", *measure_phase(b, args.seconds)), flush=True)
        b.press(layout.cats["creme"].centre)
        b.wait_passes(30)
        b.key_down(6)
        b.wait_passes(30)
        print(line("play", *measure_phase(b, args.seconds)), flush=True)
        b.key_up(6)
    except Failure as failure:
        print(f"measure_web: {failure}", file=sys.stderr)
        return 1
    finally:
        if b is not None:
            b.close()
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
