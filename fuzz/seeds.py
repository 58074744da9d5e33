#!/usr/bin/env python3
"""Writes the fuzzers' seed inputs: the art of graphics/ and the fault suite's files.

    seeds.py SOURCE_DIR OUT REFERENCE

OUT/picture/ gets every picture, OUT/font/ every font (and fonts with
composite glyphs, substitutions, CFF and CFF2 outlines and bitmap strikes,
made by the fault suite's hostile.py), OUT/sheet/ the sheets
behind the eight bytes that say how to cut them (the game's own cuts, as
REFERENCE, the build's tavro_reference, tells them). Files
over MAX_BYTES are left out: the fuzzers mutate every byte of what they are given.
"""

import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "faults"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "harness"))
import faults  # noqa: E402
import hostile  # noqa: E402
import xgame  # noqa: E402

MAX_BYTES = 1 << 20


def cut_header(frame, cut, row):
    """The eight bytes of sheet.cpp for frame `frame` in `row` of an xgame.Cut,
    with the default key and no trim."""
    def small(v):
        return (v + 16) % 128
    return bytes([small(frame), (cut.scale + 1) % 8, small(cut.columns), small(cut.rows),
                  small(row), small(0), 0, 0])


def fault_files(graphics):
    """(asset name, bytes) of every hostile and kept file of the fault suite."""
    with tempfile.TemporaryDirectory(prefix="tavro-seeds-") as folder:
        for items in faults.HOSTILE.values():
            for item in items:
                for asset in item.startup or ("creme.png",):
                    path = os.path.join(folder, asset)
                    shutil.copy(os.path.join(graphics, asset), path)
                    item.write(path, graphics)
                    if os.path.getsize(path) <= MAX_BYTES:
                        with open(path, "rb") as f:
                            yield asset, f.read()
                    os.remove(path)
    for kept in faults.KEPT.values():
        for _what, asset, data, _shows in kept(graphics):
            if len(data) <= MAX_BYTES:
                yield asset, data


def font_seeds(graphics):
    """Fonts with the parts a font check has to get past or leave out:
    composite glyphs, substitution tables, CFF and CFF2 outlines and colour
    bitmap strikes, each small, for the fuzzer to build on."""
    cff2 = hostile.cff2_font(graphics, 16)
    return [hostile.deep_composite_font(graphics, 3, "0123456789"),
            hostile.deep_composite_font(graphics, 12),
            hostile.substituted_font(graphics),
            hostile.substituted_font(graphics, 0, 400),
            cff2,
            cff2.replace(b"CFF2", b"CFF "),
            hostile.strike_font(graphics, hostile.png_bytes(4, 4)),
            hostile.strike_font(graphics, hostile.png_bytes(4, 4), ppem=12)]


def main():
    source, out, reference = sys.argv[1:4]
    graphics = os.path.join(source, "graphics")
    layout = xgame.Layout(reference, graphics)
    seeds = {"picture": [], "font": [], "sheet": []}
    for name in sorted(os.listdir(graphics)):
        with open(os.path.join(graphics, name), "rb") as f:
            seeds["font" if name.endswith(".ttf") else "picture"].append(f.read())
    for asset, data in fault_files(graphics):
        seeds["font" if asset.endswith(".ttf") else "picture"].append(data)
    seeds["font"] += font_seeds(graphics)
    # The first and the last frame of the button, the coin and every cat.
    cat_cells = layout.cat_sit_cells + layout.cat_play_cells
    button_column, button_row = layout.back_button_cell
    cuts = {layout.button_sheet: [cut_header(button_column, layout.button_cut, button_row)],
            layout.coin_sheet: [cut_header(column, layout.coin_cut, row)
                                for column, row in (layout.coin_cells[0], layout.coin_cells[-1])],
            **{cat.sheet: [cut_header(column, layout.cat_cut, row)
                           for column, row in (cat_cells[0], cat_cells[-1])]
               for cat in layout.cats.values()}}
    for name, headers in cuts.items():
        with open(os.path.join(graphics, name), "rb") as f:
            sheet = f.read()
        seeds["sheet"] += [header + sheet for header in headers]
    walk_column, walk_row = layout.cat_walk_cells[0][1]
    seeds["sheet"] += [cut_header(walk_column, layout.cat_cut, walk_row) + data
                       for data in seeds["picture"]
                       if len(data) <= MAX_BYTES // 4]
    for target, inputs in seeds.items():
        folder = os.path.join(out, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for n, data in enumerate(inputs):
            with open(os.path.join(folder, f"seed-{n:03d}"), "wb") as f:
                f.write(data)
        print(f"seeds: {len(inputs)} for {target}")


if __name__ == "__main__":
    main()
