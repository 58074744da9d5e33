"""Frames as the game draws them, cut from the asset files with PIL: for the
tests that look for them on the desktop game's screenshots
(tests/system/play_test.py) and on the browser's canvas (tests/web/web_test.py).
"""

from PIL import Image, ImageChops



def non_black(rgb):
    """255 where an RGB picture is not black, else 0: what a black colour key lets show."""
    r, g, b = rgb.split()
    return ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 255 if v else 0)


class Sprite:
    """A frame as the game draws it: opaque colours, and the mask of the
    pixels that show (by default all but the black ones, which are keyed out)."""

    def __init__(self, rgb, mask=None, label=None):
        self.rgb = rgb
        self.mask = non_black(rgb) if mask is None else mask
        self.label = label
        self.size = rgb.size
        self.box = self.mask.getbbox() or (0, 0, 0, 0)  # the pixels that show

    def draw(self, canvas, at):
        canvas.paste(self.rgb, at, self.mask)

    def shown_at(self, picture, at):
        """Whether `picture` shows this frame's visible pixels at `at`, the
        whole frame inside it."""
        x, y = at
        w, h = self.size
        if x < 0 or y < 0 or x + w > picture.width or y + h > picture.height:
            return False
        diff = ImageChops.difference(picture.crop((x, y, x + w, y + h)), self.rgb)
        return ImageChops.multiply(non_black(diff), self.mask).getbbox() is None


def cut(sheet, grid, column, row, label=None):
    """One cell of a grid of the game's layout (column from 0, row from 1) of an RGBA
    sheet, made opaque on black and enlarged as the game enlarges it."""
    cw, ch = sheet.width // grid.columns, sheet.height // grid.rows
    cell = sheet.crop((column * cw, (row - 1) * ch, (column + 1) * cw, row * ch))
    opaque = Image.alpha_composite(Image.new("RGBA", cell.size, (0, 0, 0, 255)), cell)
    big = opaque.convert("RGB").resize((cw * grid.scale, ch * grid.scale), Image.NEAREST)
    return Sprite(big, label=label)


def cat_frames(layout, sheet):
    """label -> Sprite for every frame of one cat's RGBA sheet, in the order
    sit, walk, play: ("sit", k), ("walk", direction, k), ("play", k), cut
    by the game's own grid (xgame.Layout)."""
    frames = {}
    for k, (column, row) in enumerate(layout.cat_sit_cells):
        frames[("sit", k)] = cut(sheet, layout.cat_cut, column, row, ("sit", k))
    for d, cycle in enumerate(layout.cat_walk_cells):
        for k, (column, row) in enumerate(cycle):
            frames[("walk", d, k)] = cut(sheet, layout.cat_cut, column, row, ("walk", d, k))
    for k, (column, row) in enumerate(layout.cat_play_cells):
        frames[("play", k)] = cut(sheet, layout.cat_cut, column, row, ("play", k))
    return frames
