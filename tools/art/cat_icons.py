"""The launcher icon at the small sizes where the 32 x 32 head of
cat_portrait.py would need shrinking: the same cream cat drawn again by hand
for 16, 22 and 24 pixels, so every size stays crisp. Larger sizes are whole
enlargements of these or of the 32 x 32 head (see cats.py).
"""

from PIL import Image

from cat_coats import colour
from cat_heads import GRID_CHARS
from pix import parse_grid

# The head grids' characters, and s S for the forehead's and cheeks' stripes.
ICON_CHARS = dict(GRID_CHARS, s=("stripe", 1), S=("stripe", 2))

HEAD_24 = """
........................
....#..............#....
...#l#............#c#...
...#lc#..........#cd#...
...#lpc#........#cpd#...
...#cppc########cppd#...
...#cpppclSllSlcpppd#...
..#ccppcclSccSlccppcd#..
..#lcpccccSccSccccpcd#..
..#lccccccccccccccccd#..
..#lcc###cccccc###ccd#..
..#lceg#eecccceg#eecd#..
.#lccee#eeccccee#eecdd#.
.#lccEE#EEccccEE#EEcdd#.
.#lcccEEEccccccEEEcddd#.
.#sScccccWWnnWWcccddsS#.
.#cccccwwww##wwwwccddd#.
.#sSccwwww#ww#wwwcddsS#.
..#dccccvvvvvvvvddddd#..
...#ddcccvvvvvvccddd#...
....##ddddvvvvdddd##....
......############......
........................
........................
"""

HEAD_22 = """
......................
...#..............#...
..#l#............#c#..
..#lc#..........#cd#..
..#lpc#........#cpd#..
..#cppc########cppd#..
..#cppcclSllSlccppd#..
.#ccppcccSccScccppcd#.
.#lcpccccSccSccccpcd#.
.#lcc###cccccc###ccd#.
.#lceg#eecccceg#eecd#.
.#lcee#eeccccee#eecd#.
.#lcEE#EEccccEE#EEcd#.
.#lccEEEccccccEEEcdd#.
.#sSccccWWnnWWcccdsS#.
.#ccccwwww##wwwwcddd#.
.#sSccwww#ww#wwwcdsS#.
..#dcccvvvvvvvvdddd#..
...#ddccvvvvvvcddd#...
....##dddvvvvddd##....
......##########......
......................
"""

HEAD_16 = """
................
.#............#.
.#l#........#c#.
.#lp#......#pd#.
.#cpc######cpd#.
.#cpclSllSlcpd#.
.#lcccSccScccd#.
.#le#ecccce#ed#.
#lcg#eccccg#ecd#
#lcE#EccccE#Edd#
#sScccWnnWccdsS#
#cccwww##wwwcdd#
.#ccww#ww#wwdd#.
..#ddcvvvvddd#..
...##ddvvdd##...
.....######.....
"""

HEADS = {16: HEAD_16, 22: HEAD_22, 24: HEAD_24}


def small_icon(size, cat="creme"):
    """The head drawn for one of the small sizes, RGBA, transparent around it."""
    rows = parse_grid(HEADS[size])
    assert len(rows) == size and all(len(r) == size for r in rows), size
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    px = img.load()
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch != ".":
                px[x, y] = colour(cat, *ICON_CHARS[ch]) + (255,)
    return img
