#!/usr/bin/python3
"""The real tavro binary started from a folder that has no graphics/.

    folder_test.py CASE --game BIN --reference TOOL --graphics DIR

CASE is one of:
  elsewhere  BIN itself, started by its full path from an empty folder, as
             `./build/tavro` from any other folder: it finds the art beside
             it (the build folder's link to graphics/) and shows the
             selection screen, pixel for pixel; SIGTERM ends it with status
             0, nothing on stderr, the folder as it was.
  neither    a copy of BIN alone in a folder, started the same way: status 1
             and the one line naming both folders it looked in.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import xgame  # noqa: E402
from xgame import Failure  # noqa: E402
import play_test  # noqa: E402


def elsewhere(args):
    layout = xgame.Layout(args.reference, args.graphics)
    with tempfile.TemporaryDirectory(prefix="tavro-reference-") as scratch:
        assets = play_test.Assets(layout, args.graphics, args.reference, scratch)
        work = xgame.Workdir()  # empty
        try:
            with xgame.session([args.game], layout.size, work=work) as game:
                g = play_test.Player(game, layout, assets, args.icon)
                g.wait_selection("the selection screen, the art found beside the program")
                game.end_cleanly()
                work.check_unchanged()
        finally:
            work.close()


def neither(args):
    program = xgame.Workdir(prefix="tavro-alone-")  # the program, without its art
    work = xgame.Workdir()
    try:
        shutil.copy(args.game, program.cwd)
        env = xgame.environment(drop=("DISPLAY",), SDL_VIDEODRIVER="dummy")
        status = xgame.run_to_end([os.path.join(program.cwd, os.path.basename(args.game))],
                                  work, env)
        # Both as the system names them, links resolved.
        wanted = ("tavro: cannot find the folder graphics with the game's art: neither the "
                  f"working folder {os.path.realpath(work.cwd)} nor the program's folder "
                  f"{os.path.realpath(program.cwd)} holds it")
        if status != 1 or work.stderr().splitlines() != [wanted]:
            raise Failure(f"status {status}, stderr {work.stderr()!r}; wanted status 1 and "
                          f"{wanted!r}")
        work.check_unchanged()
    finally:
        work.close()
        program.close()


CASES = {"elsewhere": elsewhere, "neither": neither}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--game", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--graphics", required=True)
    args = parser.parse_args()
    args.game = os.path.abspath(args.game)
    args.graphics = os.path.abspath(args.graphics)
    args.icon = os.path.join(os.path.dirname(args.graphics), "packaging", "tavro.png")
    xgame.install_signal_handlers()
    started = time.monotonic()
    try:
        CASES[args.case](args)
    except Failure as failure:
        print(f"FAILED {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"{args.case}: passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
