#!/usr/bin/python3
"""Regenerate every picture and the font the game loads, from source.

    /usr/bin/python3 tools/art/make_art.py [--out DIR]

Works from any directory: paths are found from this file. Writes into
graphics/ (the eleven files the game opens), docs/cats.png (the contact
sheet), packaging/tavro.png and packaging/icons/ (the launcher icon) of
the repository, or of DIR when given (the test command regenerates
everything there and compares it with the committed files). Running it twice gives byte-identical files.
"""

import argparse
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(HERE))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=ROOT,
                        help="write graphics/, docs/ and packaging/ under DIR")
    out = parser.parse_args().out

    import cats
    import font
    import scenes
    import ui

    graphics = out / "graphics"
    docs = out / "docs"
    packaging = out / "packaging"
    for d in (graphics, docs, packaging):
        d.mkdir(parents=True, exist_ok=True)

    font.build(graphics / "Pixeltype.ttf")
    ui.build(graphics)
    scenes.build(graphics)
    cats.build(graphics, docs, packaging)

    expected = ["Pixeltype.ttf", "grass_with_chicken.jpg", "forst_for_cats.png",
                "maus_pic.png", "tavro_pic.png", "clown_pic.png", "buttons.png",
                "coin.png", "creme.png", "mauschen.png", "clown.png"]
    missing = [n for n in expected if not (graphics / n).is_file()]
    if missing:
        sys.stderr.write("make_art: not written: %s\n" % ", ".join(missing))
        return 1
    print("make_art: wrote %d files in %s" % (len(expected), graphics))
    return 0


if __name__ == "__main__":
    sys.exit(main())
