"""Every pose on the cats' sheets, drawn once for all three cats.

Where the frames of each sheet row come from (rows from 1 at the top):

    rows 5-6    sit_frames()   sitting down, six frames (row 6 columns 0-1;
                               the last is the seated pose that stays on screen)
    rows 7-14   walk_rows()    four-frame walks: down-left, down, down-right,
                               right, up-right, up, up-left, left, from
                               qfront_cat, front_cat, side_cat, qback_cat and
                               back_cat; the left-going rows are mirrored
    rows 17-21  play_frames()  twenty frames of play with a ball of yarn:
                               sit_front, crouch_side, leap_side, on_back,
                               and qfront_cat getting up

Each pose paints its parts on a Canvas back to front (far legs, tail, body,
near legs, head), so what is painted later covers what came before; the
heads are the grids in cat_heads.py. Coordinates are cell pixels and may be
fractions: AXIS is the cat's centre line, GROUND the row the paws stand on.
"""

import math

from cat_canvas import GROUND, Canvas, mirrored
from cat_coats import bands, belly_below, blob, combine, tabby, tail_marks
from pix import ellipse_pixels, stroke_pixels

AXIS = 15.5          # the cat's centre line in the cell


# ------------------------------------------------------------- the sheet
def walk_rows():
    """The walk cycles, rows 7..14 of the sheet in the order of the game's
    directions (down-left first, counter-clockwise), as lists of four canvases."""
    right = [side_cat(t) for t in range(4)]
    down = [front_cat(t) for t in range(4)]
    up = [back_cat(t) for t in range(4)]
    down_right = [qfront_cat(t) for t in range(4)]
    up_right = [qback_cat(t) for t in range(4)]
    return {
        7: [mirrored(c) for c in down_right],
        8: down,
        9: down_right,
        10: right,
        11: up_right,
        12: up,
        13: [mirrored(c) for c in up_right],
        14: [mirrored(c) for c in right],
    }


def sheet_cells(cuts):
    """Every drawn cell of a sheet: {(row, column): finished Canvas}, each
    frame in the cell where the game cuts it (`cuts`, the game's facts of a
    cat's frames: the cells of the sit, walk and play frames)."""
    def place(what, frames, cells_of_frames):
        if len(frames) != len(cells_of_frames):
            raise ValueError("the art draws %d %s frames, the game cuts %d"
                             % (len(frames), what, len(cells_of_frames)))
        for c, (column, row) in zip(frames, cells_of_frames):
            cells[(row, column)] = c
    cells = {}
    place("sit", sit_frames(), cuts["sit"])
    place("play", play_frames(), cuts["play"])
    cycles = list(walk_rows().values())
    if len(cycles) != len(cuts["walk"]):
        raise ValueError("the art draws %d walk cycles, the game cuts %d"
                         % (len(cycles), len(cuts["walk"])))
    for cycle, cells_of_cycle in zip(cycles, cuts["walk"]):
        place("walk", cycle, cells_of_cycle)
    return cells


# ------------------------------------------------ body parts and the yarn
def leg(c, hip, foot, dim=0, r=0.95, thigh=None, marks=None, paw=1, ground=GROUND):
    """A leg from hip to foot; the paw points the way 'paw' says (+1 right, -1 left, 0 none)."""
    hx, hy = hip
    fx, fy = foot
    pts = stroke_pixels([(hx, hy), (fx, fy)], r)
    if paw:
        pts |= {(int(math.floor(fx + paw * 1.0)), int(math.floor(fy + 0.3)))}
    if thigh:
        pts |= ellipse_pixels(*thigh)
    c.add(pts, dim=dim, marks=marks, light=False, ground=ground)


def tail(c, points, r=1.0, r_end=0.9, dim=0, ground=GROUND):
    """The tail along a polyline, ringed on the tabbies, orange with a dark tip on the clown."""
    c.add(stroke_pixels(points, r, r_end), dim=dim, marks=tail_marks(points),
          ground=ground)


def body_marks_side(cx, cy, rx, ry, facing=1):
    """Coat markings for a body seen from the side (facing +1 right, -1 left)."""
    return combine(
        belly_below(int(cy + ry * 0.45), int(cx - rx * 0.45), int(cx + rx * 0.8)) if facing > 0 else
        belly_below(int(cy + ry * 0.45), int(cx - rx * 0.8), int(cx + rx * 0.45)),
        blob(cx - facing * 1.5, cy - 2.0, rx * 0.55, ry * 0.55, "orange"),
        blob(cx - facing * (rx - 1.5), cy + 0.5, 2.6, 3.0, "dark"),
        tabby(cx, period=3, bottom=int(cy + ry * 0.3), slant=0.35 * facing),
    )


def front_marks(chest_y):
    """Coat markings for a body seen from the front, its chest at chest_y."""
    return combine(blob(AXIS, chest_y, 3.0, 6.0, "belly"),
                   blob(AXIS - 3.8, chest_y - 2.5, 2.5, 3.0, "orange"),
                   blob(AXIS + 4.8, chest_y + 3.5, 2.2, 3.0, "dark"),
                   bands(AXIS, 0, 40))


def yarn(c, cx, cy, r=2.6, thread=None):
    """A ball of wool: wound bands, lit from the top left, a loose end on the ground."""
    pts = {(x, y) for (x, y) in ellipse_pixels(cx, cy, r, r) if y <= GROUND}
    fixed = {}
    for (x, y) in pts:
        sh = 1 if (x + 2 * y) % 4 == 0 else 2
        if (x - 1, y - 1) not in pts and sh == 2:
            sh = 3
        if (x + 1, y + 1) not in pts:
            sh = max(0, sh - 1)
        fixed[(x, y)] = ("yarn", sh)
    c.add(pts, fixed=fixed)
    if thread:
        for (x, y) in sorted(stroke_pixels(thread, 0.5)):
            c.post.append((x, y, "yarn", 1))


# ------------------------------------------------------------- walking
# Foot offsets for the four frames: a planted foot slides back, a lifted one swings forward.
STEP_X = [2.0, 0.0, -2.0, 0.0]
STEP_LIFT = [0, 0, 0, 2]


def gait(t, phase):
    k = (t + phase) % 4
    return STEP_X[k], STEP_LIFT[k]


def side_cat(t):
    """Walking to the right, seen from the side.  t = frame 0..3."""
    c = Canvas()
    bob = 0 if t % 2 == 0 else -1
    sway = [0, 1, 0, -1][t]
    by = 19.5 + bob
    bx = 14.0
    # far legs first, in the shade of the body
    dxf, lf = gait(t, 2)
    leg(c, (bx + 6.5, by + 1.5), (bx + 6.5 + dxf, GROUND - 0.5 - lf), dim=1)
    dxb, lb = gait(t, 0)
    leg(c, (bx - 4.0, by + 1.0), (bx - 4.0 + dxb, GROUND - 0.5 - lb), dim=1)
    tp = [(bx - 7.0, by - 1.5), (bx - 9.5, by - 3.5), (bx - 10.5 + sway * 0.5, by - 7.0),
          (bx - 9.5 + sway, by - 10.0), (bx - 7.5 + sway, by - 11.0)]
    tail(c, tp)
    body = ellipse_pixels(bx, by, 8.0, 4.0) | ellipse_pixels(bx + 4.5, by + 0.3, 4.0, 4.2)
    c.add(body, marks=body_marks_side(bx, by, 8.0, 4.0))
    dxn, ln = gait(t, 0)
    leg(c, (bx + 5.0, by + 1.5), (bx + 5.0 + dxn, GROUND - 0.5 - ln),
        marks=belly_below(GROUND - 1))
    dxh, lh = gait(t, 2)
    leg(c, (bx - 5.5, by + 1.5), (bx - 5.5 + dxh, GROUND - 0.5 - lh),
        thigh=(bx - 5.0, by + 0.5, 3.2, 3.2), marks=belly_below(GROUND - 1))
    c.head("side", int(bx + 2), int(by - 11.5))
    return c.finish()


def front_cat(t):
    """Walking down, towards the player."""
    c = Canvas()
    lift_l = [0, 2, 0, 0][t]
    lift_r = [0, 0, 0, 2][t]
    bob = 0 if t % 2 == 0 else -1
    sway = [0, -1, 0, 1][t]
    tp = [(AXIS + 3.0, 21.0), (AXIS + 7.0, 19.5), (AXIS + 8.5 + sway * 0.5, 16.0),
          (AXIS + 8.0 + sway, 12.5)]
    tail(c, tp)
    # hind paws peeking out beside the front legs
    leg(c, (AXIS - 4.0, 23.0), (AXIS - 4.5, GROUND - 0.5 - lift_r), dim=1, paw=0)
    leg(c, (AXIS + 4.0, 23.0), (AXIS + 4.5, GROUND - 0.5 - lift_l), dim=1, paw=0)
    c.add(ellipse_pixels(AXIS, 20.0 + bob, 5.8, 5.2),
          marks=front_marks(20.0 + bob))
    for side, lift in ((-1, lift_l), (1, lift_r)):
        x = AXIS + side * 2.5
        c.add(stroke_pixels([(x, 21.0 + bob), (x, GROUND - 0.5 - lift)], 1.0),
              marks=combine(belly_below(GROUND - 1 - lift), tabby(0, 3, phase=1, top=23)),
              light=False)
    c.head("front", int(AXIS - 9.5), 5 + bob)
    return c.finish()


def back_cat(t):
    """Walking up, away from the player."""
    c = Canvas()
    lift_l = [0, 2, 0, 0][t]
    lift_r = [0, 0, 0, 2][t]
    bob = 0 if t % 2 == 0 else -1
    sway = [0, 1, 0, -1][t]
    # front paws far away, between the hind legs
    for side, lift in ((-1, lift_r), (1, lift_l)):
        x = AXIS + side * 2.0
        c.add(stroke_pixels([(x, 22.0), (x, GROUND - 1.5 - lift)], 0.9), dim=1, light=False,
              ground=GROUND - 1)
    c.head("back", int(AXIS - 9.5), 4 + bob)
    c.add(ellipse_pixels(AXIS, 20.0 + bob, 6.0, 5.5),
          marks=combine(blob(AXIS - 2.5, 18.0, 3.0, 3.0, "orange"),
                        blob(AXIS + 3.0, 21.5, 2.5, 2.5, "dark"),
                        bands(AXIS, 15 + bob, 23 + bob)))
    for side, lift in ((-1, lift_l), (1, lift_r)):
        x = AXIS + side * 3.5
        leg(c, (x, 22.0 + bob), (x, GROUND - 0.5 - lift), thigh=(x + side * 0.3, 21.5 + bob, 2.6, 3.2),
            paw=0, marks=tabby(0, 3, phase=1, top=24))
    tp = [(AXIS + 2.0, 23.0 + bob), (AXIS + 5.5, 20.5 + bob), (AXIS + 8.0, 16.5),
          (AXIS + 8.0 + sway * 0.5, 12.0), (AXIS + 6.5 + sway, 9.0)]
    tail(c, tp, r=1.0, r_end=0.9)
    return c.finish()


def qfront_cat(t):
    """Walking down-right: a three-quarter view from the front."""
    c = Canvas()
    bob = 0 if t % 2 == 0 else -1
    sway = [0, 1, 0, -1][t]
    by = 19.5 + bob
    bx = 13.5
    dxf, lf = gait(t, 2)
    leg(c, (bx + 7.0, by + 1.0), (bx + 7.5 + dxf * 0.6, GROUND - 0.5 - lf), dim=1)
    dxb, lb = gait(t, 0)
    leg(c, (bx - 2.0, by + 1.0), (bx - 2.0 + dxb * 0.6, GROUND - 0.5 - lb), dim=1)
    tp = [(bx - 5.5, by - 1.0), (bx - 8.0, by - 3.0), (bx - 9.0 + sway * 0.5, by - 6.5),
          (bx - 8.0 + sway, by - 9.5), (bx - 6.0 + sway, by - 10.5)]
    tail(c, tp)
    c.add(ellipse_pixels(bx, by, 6.5, 4.5) | ellipse_pixels(bx + 4.0, by + 0.5, 4.2, 4.6),
          marks=combine(blob(bx + 4.5, by + 1.5, 3.0, 3.5, "belly"),
                        blob(bx - 1.0, by - 2.0, 3.5, 2.5, "orange"),
                        blob(bx - 5.0, by + 0.5, 2.2, 3.0, "dark"),
                        tabby(bx, 3, bottom=int(by + 1), slant=0.35)))
    dxh, lh = gait(t, 2)
    leg(c, (bx - 4.5, by + 1.5), (bx - 4.5 + dxh * 0.6, GROUND - 0.5 - lh),
        thigh=(bx - 4.0, by + 0.5, 3.0, 3.2), marks=belly_below(GROUND - 1))
    dxn, ln = gait(t, 0)
    leg(c, (bx + 4.0, by + 2.0), (bx + 4.0 + dxn * 0.6, GROUND - 0.5 - ln),
        marks=belly_below(GROUND - 1))
    c.head("qfront", int(bx - 0.5), int(by - 12.5))
    return c.finish()


def qback_cat(t):
    """Walking up-right: a three-quarter view from behind."""
    c = Canvas()
    bob = 0 if t % 2 == 0 else -1
    sway = [0, 1, 0, -1][t]
    by = 20.0 + bob
    bx = 14.0
    dxf, lf = gait(t, 2)
    leg(c, (bx + 6.0, by + 0.5), (bx + 6.5 + dxf * 0.6, GROUND - 1.5 - lf), dim=1,
        ground=GROUND - 1)
    c.head("qback", int(bx + 0.5), int(by - 12.5))
    dxb, lb = gait(t, 0)
    leg(c, (bx - 1.0, by + 1.0), (bx - 1.0 + dxb * 0.6, GROUND - 0.5 - lb), dim=1)
    c.add(ellipse_pixels(bx, by, 6.8, 4.8),
          marks=combine(blob(bx + 1.0, by - 2.0, 3.5, 2.5, "orange"),
                        blob(bx - 4.0, by + 0.5, 2.5, 3.0, "dark"),
                        tabby(bx, 3, bottom=int(by + 1), slant=0.35)))
    dxn, ln = gait(t, 0)
    leg(c, (bx + 4.5, by + 2.0), (bx + 4.5 + dxn * 0.6, GROUND - 0.5 - ln))
    dxh, lh = gait(t, 2)
    leg(c, (bx - 4.0, by + 2.0), (bx - 4.0 + dxh * 0.6, GROUND - 0.5 - lh),
        thigh=(bx - 4.0, by + 1.0, 3.2, 3.4))
    tp = [(bx - 6.0, by), (bx - 8.0, by - 3.0), (bx - 8.5 + sway * 0.5, by - 7.0),
          (bx - 7.0 + sway, by - 10.0)]
    tail(c, tp)
    return c.finish()


# ------------------------------------------------------------- sitting
def sit_front(h, tail_pts=None, head="front", head_dx=0, paw=None, tail_front=False,
              ball=None):
    """The cat seen from the front, from standing (h = 0) to seated (h = 1).
    paw: None, "up" or "bat" for the cat's right front paw (the viewer's right)."""
    c = Canvas()
    if tail_pts and not tail_front:
        tail(c, tail_pts)
    if h < 0.5:
        # hind legs still straight: paws beside the front ones
        leg(c, (AXIS - 4.0, 23.0), (AXIS - 4.5, GROUND - 0.5), dim=1, paw=0)
        leg(c, (AXIS + 4.0, 23.0), (AXIS + 4.5, GROUND - 0.5), dim=1, paw=0)
    if h > 0:
        for side in (-1, 1):
            c.add(ellipse_pixels(AXIS + side * 4.6, 25.0 - 0.5 * h, 1.2 + 2.0 * h, 1.5 + 2.3 * h),
                  marks=blob(AXIS + 4.8, 24.0, 3.0, 4.0, "dark"))
            if h >= 0.5:
                c.add(ellipse_pixels(AXIS + side * 5.6, GROUND - 0.3, 1.9, 1.3), light=False)
    body_y = 20.0 + 2.8 * h
    c.add(ellipse_pixels(AXIS, body_y, 5.8 + 0.4 * h, 5.2 + 0.6 * h) |
          (ellipse_pixels(AXIS, 18.0 - 0.5 * h, 4.5, 4.2) if h > 0.3 else set()),
          marks=front_marks(body_y - 1.0))
    for side in (-1, 1):
        x = AXIS + side * 2.5
        top = 21.0 - 1.0 * h
        if side == 1 and paw == "up":
            pts = [(x, top), (x + 3.0, 22.5), (x + 6.5, 20.5)]
        elif side == 1 and paw == "bat":
            pts = [(x, top), (x + 4.0, 23.5), (x + 7.5, 24.5)]
        else:
            pts = [(x, top), (x, GROUND - 0.5)]
        tip = pts[-1]
        c.add(stroke_pixels(pts, 1.0), light=False,
              marks=combine(belly_below(GROUND - 1), blob(tip[0], tip[1], 1.3, 1.3, "belly"),
                            tabby(0, 3, phase=1, top=23)),
              ground=GROUND)
    if tail_pts and tail_front:
        tail(c, tail_pts)
    if ball:
        yarn(c, *ball)
    if head == "front":
        c.head("front", int(AXIS - 9.5) + head_dx, int(round(5 - 2 * h)))
    else:
        c.head("qfront", int(AXIS - 8.5) + head_dx, int(round(5 - 2 * h)))
    return c.finish()


# tail positions for the sit-down: behind, swinging down, out on the ground, around the paws
TAIL_STAND = [(AXIS + 3.0, 21.0), (AXIS + 7.0, 19.5), (AXIS + 8.5, 16.0), (AXIS + 8.0, 12.5)]
TAIL_LOWER = [(AXIS + 3.0, 22.0), (AXIS + 7.0, 21.5), (AXIS + 9.5, 19.0), (AXIS + 10.0, 15.5)]
TAIL_DOWN = [(AXIS + 4.0, 24.0), (AXIS + 8.0, 25.5), (AXIS + 10.5, 24.5), (AXIS + 11.5, 21.5)]
TAIL_OUT = [(AXIS + 6.0, 26.5), (AXIS + 9.0, 27.5), (AXIS + 12.0, 27.0), (AXIS + 13.0, 24.5)]
TAIL_CURL = [(AXIS + 6.0, 26.5), (AXIS + 9.0, 27.8), (AXIS + 10.5, 27.5), (AXIS + 9.5, 26.0)]
TAIL_WRAP = [(AXIS + 6.5, 23.0), (AXIS + 9.5, 24.5), (AXIS + 10.0, 27.0), (AXIS + 7.0, 28.3),
             (AXIS + 1.0, 28.3), (AXIS - 3.0, 27.7)]


def sit_frames():
    return [
        sit_front(0.0, TAIL_STAND),
        sit_front(0.25, TAIL_LOWER),
        sit_front(0.55, TAIL_DOWN),
        sit_front(0.85, TAIL_OUT),
        sit_front(1.0, TAIL_CURL),
        sit_front(1.0, TAIL_WRAP, tail_front=True),
    ]


# ------------------------------------------------------------- playing
def crouch_side(bx=10.5, wig=0, flick=0, ball=None, head_dy=0):
    """Crouched low facing right, rump up, ready to pounce."""
    c = Canvas()
    by = 23.5
    leg(c, (bx + 6.5, by + 1.0), (bx + 10.0, GROUND - 0.5), dim=1)
    leg(c, (bx - 2.5, by + 0.5), (bx - 1.0, GROUND - 0.5), dim=1)
    tp = [(bx - 6.5, by - 1.5 + wig), (bx - 8.5, by - 4.0 + wig), (bx - 9.0 + flick, by - 8.0),
          (bx - 7.5 + flick * 1.5, by - 10.5)]
    tail(c, tp)
    c.add(ellipse_pixels(bx, by, 7.5, 3.3) | ellipse_pixels(bx - 4.0, by - 1.0 + wig, 4.2, 3.8) |
          ellipse_pixels(bx + 4.5, by + 0.3, 3.8, 3.3),
          marks=body_marks_side(bx, by, 7.5, 3.3))
    leg(c, (bx + 5.0, by + 1.0), (bx + 9.0, GROUND - 0.5), marks=belly_below(GROUND - 1))
    leg(c, (bx - 4.0, by + 1.5), (bx - 2.0, GROUND - 0.5), marks=belly_below(GROUND - 1),
        thigh=(bx - 4.5, by + 0.5 + wig * 0.5, 3.2, 3.2))
    c.head("side", int(bx + 3), int(by - 9 + head_dy))
    if ball:
        yarn(c, *ball[:3], thread=ball[3] if len(ball) > 3 else None)
    return c.finish()


def leap_side(stage, ball=None):
    """stage 0: pushing off, 1: flying over the ball, 2: landing on it."""
    c = Canvas()
    if stage == 0:
        bx = 13.5
        leg(c, (bx + 6.0, 20.0), (bx + 11.5, 21.0), dim=1, ground=None)
        leg(c, (bx - 4.0, 23.0), (bx - 7.0, GROUND - 0.5), dim=1, paw=-1)
        tail(c, [(bx - 7.5, 21.0), (bx - 10.0, 19.5), (bx - 11.0, 17.0), (bx - 11.0, 14.5)])
        c.add(ellipse_pixels(bx - 3.0, 21.5, 5.0, 3.5) | ellipse_pixels(bx + 3.0, 18.5, 5.0, 3.6),
              marks=body_marks_side(bx, 20.0, 7.5, 3.5))
        leg(c, (bx + 5.0, 20.5), (bx + 10.5, 22.5), ground=None)
        leg(c, (bx - 5.0, 23.0), (bx - 8.5, GROUND - 0.5), paw=-1,
            thigh=(bx - 4.5, 21.5, 3.2, 3.2))
        c.head("side", int(bx + 4), 9)
    elif stage == 1:
        bx, by = 14.0, 16.0
        leg(c, (bx + 6.5, by + 0.5), (bx + 12.5, by + 2.0), dim=1, ground=None)
        leg(c, (bx - 5.0, by + 1.0), (bx - 9.5, by + 3.5), dim=1, ground=None, paw=-1)
        tail(c, [(bx - 7.5, by - 0.5), (bx - 10.0, by - 1.0), (bx - 11.5, by - 2.5),
                 (bx - 12.0, by - 5.0)], ground=None)
        c.add(ellipse_pixels(bx, by, 8.5, 3.3) | ellipse_pixels(bx + 4.0, by + 0.3, 4.0, 3.4),
              marks=body_marks_side(bx, by, 8.5, 3.3))
        leg(c, (bx + 5.0, by + 1.5), (bx + 11.5, by + 4.0), ground=None)
        leg(c, (bx - 6.0, by + 1.0), (bx - 10.5, by + 4.0), ground=None, paw=-1,
            thigh=(bx - 5.5, by + 0.0, 3.2, 3.0))
        c.head("side", int(bx + 3), int(by - 9))
    else:
        bx, by = 13.0, 22.5
        leg(c, (bx - 2.0, by + 1.0), (bx - 1.0, GROUND - 0.5), dim=1)
        tail(c, [(bx - 6.5, by - 1.0), (bx - 9.5, by - 2.5), (bx - 11.0, by - 5.0),
                 (bx - 10.5, by - 8.0)])
        c.add(ellipse_pixels(bx, by, 7.0, 3.5) | ellipse_pixels(bx - 3.5, by - 1.0, 4.0, 3.6),
              marks=body_marks_side(bx, by, 7.0, 3.5))
        leg(c, (bx - 4.0, by + 1.5), (bx - 2.5, GROUND - 0.5), marks=belly_below(GROUND - 1),
            thigh=(bx - 4.0, by + 0.0, 3.2, 3.2))
        c.head("side", int(bx + 3), int(by - 9.5))
    if ball:
        yarn(c, *ball[:3], thread=ball[3] if len(ball) > 3 else None)
    if stage == 2:
        # both front paws wrapped over the ball
        leg(c, (bx + 6.0, by + 1.0), (bx + 12.0, by + 0.5), dim=1, ground=None, paw=0)
        leg(c, (bx + 5.0, by + 2.0), (bx + 11.0, by + 2.0), ground=None, paw=0)
    return c.finish()


def on_back(kick=0, ball=None, side=False):
    """Rolling on the back with the ball; kick 0: hugging, 1: bunny kicks, 2: reaching up.
    side=True: rolled back onto the side, legs stretched out."""
    c = Canvas()
    bx, by = 13.5, 24.5
    if side:
        tail(c, [(bx - 7.0, by - 0.5), (bx - 9.5, by - 3.0), (bx - 10.0, by - 6.0),
                 (bx - 8.5, by - 8.0)])
        leg(c, (bx + 5.0, by + 1.0), (bx + 10.5, GROUND - 0.5), dim=1)
        leg(c, (bx - 4.0, by + 1.5), (bx + 1.0, GROUND - 0.5), dim=1)
        c.add(ellipse_pixels(bx, by, 8.0, 3.5), marks=body_marks_side(bx, by, 8.0, 3.5))
        leg(c, (bx + 4.0, by + 1.5), (bx + 9.0, GROUND - 0.5))
        leg(c, (bx - 5.0, by + 1.5), (bx + 0.5, GROUND - 0.5), thigh=(bx - 5.0, by, 3.2, 3.0))
        c.head("side", int(bx + 3), int(by - 9.5))
        if ball:
            yarn(c, *ball)
        return c.finish()
    tail(c, [(bx - 7.0, by + 1.0), (bx - 10.0, by + 2.5), (bx - 11.5, by + 1.5),
             (bx - 11.5, by - 1.0)])
    front = [((bx + 4.5, by - 1.5), (bx + 5.0, by - 7.5)),
             ((bx + 4.0, by - 1.5), (bx + 2.5, by - 7.5)),
             ((bx + 3.5, by - 1.5), (bx + 2.0, by - 7.0))][kick]
    hind = [((bx - 4.5, by - 1.5), (bx - 6.5, by - 6.5)),
            ((bx - 4.0, by - 1.5), (bx - 3.0, by - 9.5)),
            ((bx - 4.5, by - 1.5), (bx - 2.5, by - 7.5))][kick]

    def paw_up(a, b, dim=0, thigh=None):
        pts = stroke_pixels([a, b], 1.0)
        if thigh:
            pts |= ellipse_pixels(*thigh)
        c.add(pts, dim=dim, light=False, ground=None,
              marks=blob(b[0], b[1] - 0.5, 1.2, 1.2, "belly"))
    paw_up((front[0][0] - 2.0, front[0][1]), (front[1][0] - 2.0, front[1][1] + 1.0), dim=1)
    paw_up((hind[0][0] + 2.0, hind[0][1]), (hind[1][0] + 2.0, hind[1][1] + 1.0), dim=1)
    c.add(ellipse_pixels(bx, by, 8.0, 3.6),
          marks=lambda x, y: "belly" if y <= by - 0.5 and abs(x + 0.5 - bx) < 6 else None)
    c.head("front", int(bx), int(GROUND - 10), flipy=True)
    if ball:
        yarn(c, *ball)
    paw_up(front[0], front[1])
    paw_up(hind[0], hind[1], thigh=(bx - 4.5, by - 0.5, 2.8, 2.6))
    return c.finish()


def play_frames():
    wrap = dict(tail_front=True)
    return [
        # a ball of wool rolls in
        sit_front(1.0, TAIL_WRAP, ball=(28.5, 26.0, 2.4, [(30.5, 28.5), (31.5, 28.5)]), **wrap),
        sit_front(1.0, TAIL_WRAP, head="qfront", ball=(26.5, 26.0, 2.4, [(28.5, 28.5), (31.5, 28.5)]), **wrap),
        sit_front(1.0, TAIL_CURL, head="qfront", ball=(25.5, 26.0, 2.4, [(27.5, 28.5), (31.5, 28.5)])),
        sit_front(1.0, TAIL_CURL, head="qfront", paw="up", ball=(25.5, 26.0, 2.4, [(27.5, 28.5), (31.5, 28.5)])),
        # a swat sends it off; crouch, wiggle, pounce
        sit_front(1.0, TAIL_OUT, head="qfront", paw="bat", ball=(27.5, 25.5, 2.4, [(27.5, 28.5), (24.5, 28.5)])),
        crouch_side(wig=0, ball=(27.5, 26.0, 2.4, [(25.0, 28.5), (22.0, 28.5)])),
        crouch_side(wig=-1, flick=1, ball=(27.5, 26.0, 2.4, [(25.0, 28.5), (22.0, 28.5)])),
        crouch_side(wig=0, flick=-1, head_dy=1, ball=(27.5, 26.0, 2.4, [(25.0, 28.5), (22.0, 28.5)])),
        leap_side(0, ball=(27.5, 26.0, 2.4)),
        leap_side(1, ball=(26.5, 26.0, 2.4)),
        leap_side(2, ball=(24.5, 25.0, 2.6)),
        on_back(0, ball=(18.0, 16.0, 2.4)),
        # a roll on the back, kicking the ball about
        on_back(1, ball=(10.5, 14.0, 2.4)),
        on_back(2, ball=(13.5, 9.0, 2.4)),
        on_back(0, ball=(18.0, 16.5, 2.4)),
        on_back(side=True, ball=(27.5, 26.0, 2.4)),
        # up again, the ball forgotten, and back to sitting
        crouch_side(wig=0, head_dy=-2),
        qfront_cat(0),
        sit_front(0.55, TAIL_DOWN),
        sit_front(1.0, TAIL_CURL),
    ]
