#!/usr/bin/python3
"""Regenerate every picture and the font the game loads, from source.

    /usr/bin/python3 tools/art/make_art.py

Works from any directory: paths are found from this file. Writes into
graphics/ (the eleven files the game opens), docs/cats.png (the contact
sheet) and packaging/tavro.png. Running it twice gives byte-identical files.
"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(HERE))


def main():
    import cats
    import font
    import scenes
    import ui

    graphics = ROOT / "graphics"
    docs = ROOT / "docs"
    packaging = ROOT / "packaging"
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
