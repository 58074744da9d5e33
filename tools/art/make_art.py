#!/usr/bin/python3
"""Regenerate every picture and the font the game loads, from source.

    /usr/bin/python3 tools/art/make_art.py [--out DIR]

Works from any directory: paths are found from this file. The files, the
cats and how the sheets are cut are the game's facts (src/facts/), read
through tools/reference/facts.py, which compiles their export with the C++
compiler. Writes into graphics/ (every file the game opens), docs/cats.png (the contact
sheet), packaging/tavro.png and packaging/icons/ (the launcher icon) of
the repository, or of DIR when given (the test command regenerates
everything there and compares it with the committed files). Running it twice gives byte-identical files.
"""

import argparse
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(ROOT / "tools" / "reference"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=ROOT,
                        help="write graphics/, docs/ and packaging/ under DIR")
    out = parser.parse_args().out

    import cats
    import facts
    import font
    import scenes
    import ui

    try:
        game = facts.load()
    except facts.FactsError as e:
        sys.stderr.write("make_art: %s\n" % e)
        return 1

    graphics = out / "graphics"
    docs = out / "docs"
    packaging = out / "packaging"
    for d in (graphics, docs, packaging):
        d.mkdir(parents=True, exist_ok=True)

    font.build(graphics / game["font"]["file"])
    ui.build(graphics, game)
    scenes.build(graphics, game)
    cats.build(graphics, docs, packaging, game)

    # Every file the game opens: those of start-up and the cats' sheets.
    expected = game["startup_order"] + [cat["sheet"] for cat in game["cats"]]
    missing = [n for n in expected if not (graphics / n).is_file()]
    if missing:
        sys.stderr.write("make_art: not written: %s\n" % ", ".join(missing))
        return 1
    print("make_art: wrote %d files in %s" % (len(expected), graphics))
    return 0


if __name__ == "__main__":
    sys.exit(main())
