#!/usr/bin/python3
"""Checks the installed launcher icons of a hicolor theme folder:

    check_icons.py HICOLOR_DIR SIZE...

Each SIZE must be there as HICOLOR_DIR/<n>x<n>/apps/tavro.png, an n x n RGBA
PNG of hard pixels (alpha 0 or 255). No icon may be smoothed: each one,
shrunk back by the largest whole factor it is an enlargement of, is a drawing
of at most 32 x 32 pixels in the colours of the 32 x 32 icon, the launcher
cat's own. (A resize that blends pixels makes colours of its own, and one
from 32 to 48 is no whole enlargement at all.)"""

import sys
from pathlib import Path

from PIL import Image

LARGEST_DRAWN = 32


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def shrunk(img):
    """img shrunk by the largest factor k such that it is made of k x k blocks of one colour."""
    w = img.width
    px = img.load()
    for k in sorted((k for k in range(2, w + 1) if w % k == 0), reverse=True):
        if all(px[x, y] == px[x - x % k, y - y % k] for y in range(w) for x in range(w)):
            return img.resize((w // k, w // k), Image.NEAREST), k
    return img, 1


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    hicolor = Path(sys.argv[1])
    sizes = [int(s) for s in sys.argv[2:]]
    icons = {}
    for size in sizes:
        path = hicolor / ("%dx%d" % (size, size)) / "apps" / "tavro.png"
        if not path.is_file():
            fail("no icon at %s" % path)
        img = Image.open(path)
        if img.format != "PNG" or img.mode != "RGBA" or img.size != (size, size):
            fail("%s is a %s %s %dx%d, not a %dx%d RGBA PNG"
                 % (path, img.format, img.mode, img.width, img.height, size, size))
        alphas = {a for (_, _, _, a) in img.getdata()}
        if alphas != {0, 255}:
            fail("%s has alpha values %s: not hard pixels on a clear ground" % (path, sorted(alphas)))
        icons[size] = img.convert("RGBA")
    if LARGEST_DRAWN not in icons:
        fail("the %d x %d icon, whose colours are the cat's, is not among the sizes" % (
            LARGEST_DRAWN, LARGEST_DRAWN))
    palette = {p for p in icons[LARGEST_DRAWN].getdata() if p[3] == 255}
    for size, img in sorted(icons.items()):
        drawing, k = shrunk(img)
        if drawing.width > LARGEST_DRAWN:
            fail("the %d x %d icon is no whole enlargement of a drawing of at most %d pixels"
                 % (size, size, LARGEST_DRAWN))
        foreign = {p for p in drawing.getdata() if p[3] == 255} - palette
        if foreign:
            fail("the %d x %d icon has %d colours the cat does not have, such as %s: smoothed?"
                 % (size, size, len(foreign), sorted(foreign)[0][:3]))
        print("ok: %3d x %-3d %s" % (size, size, "drawn at this size" if k == 1 else
                                     "the %d-pixel drawing enlarged %d times" % (drawing.width, k)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
