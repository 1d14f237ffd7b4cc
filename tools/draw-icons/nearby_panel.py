"""The pictures of the nearby-locations panel.

draw-icons.py adds PICTURES to its own table. The panel stands on a white
card with a light grey border, drawn in three pieces that the panel stretches:
a top cap 35 points high with the rounded top corners, a middle that repeats
downwards, and a bottom cap with the rounded bottom corners. Each piece is 25
points wide: 12-point caps at the sides keep the corners and the border, and
the one column between them stretches to the panel's width. The "_P_"
pieces are the same card filled light blue, for a pressed card. A row offers
a call button (a handset on a green disc) and a map button (a folded map with
a pin); its distance has a small pin beside it.
"""
import math

import cairo

from result_rows import distance_pin
from shapes import rounded

WHITE = (1.0, 1.0, 1.0)
PRESSED = (0.86, 0.93, 1.0)
BORDER = (0.80, 0.81, 0.83)
CALL_GREEN = (0.20, 0.66, 0.33)
MAP_BLUE = (0.0, 0.50, 0.78)
RADIUS = 8


def card_piece(part, fill):
    """One piece of the card; only its own part of the rounded outline shows."""
    def paint(cr, w, h):
        cr.rectangle(0, 0, w, h)
        cr.clip()
        # The outline runs past the piece where the next piece goes on, so
        # that the piece shows no edge there.
        if part == "top":
            rounded(cr, 0.5, 0.5, w - 1, h + 2 * RADIUS, RADIUS)
        elif part == "bottom":
            rounded(cr, 0.5, -2 * RADIUS, w - 1, h + 2 * RADIUS - 0.5, RADIUS)
        else:
            cr.rectangle(0.5, -1, w - 1, h + 2)
        cr.set_source_rgb(*fill)
        cr.fill_preserve()
        cr.set_source_rgb(*BORDER)
        cr.set_line_width(1)
        cr.stroke()
    return paint


def call_button(cr, w, h):
    """A white handset on a green disc: earpiece up left, mouthpiece down right."""
    c = w / 2
    cr.arc(c, c, w / 2 - 1, 0, 2 * math.pi)
    cr.set_source_rgb(*CALL_GREEN)
    cr.fill()
    k = w / 26.0
    cr.save()
    cr.translate(c, c)
    cr.rotate(math.radians(45))
    cr.set_source_rgb(*WHITE)
    # The grip bends away from the face between the two ends.
    cr.set_line_width(2.8 * k)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.arc(0, -5.5 * k, 8.5 * k, math.radians(40), math.radians(140))
    cr.stroke()
    for side in (-1, 1):
        rounded(cr, side * 6.6 * k - 2.6 * k, -3.2 * k, 5.2 * k, 4.4 * k, 1.6 * k)
        cr.fill()
    cr.restore()


def map_button(cr, w, h):
    """A folded map with a pin, on a light rounded tile."""
    rounded(cr, 0.5, 0.5, w - 1, h - 1, 7)
    cr.set_source_rgb(0.95, 0.97, 0.99)
    cr.fill_preserve()
    cr.set_source_rgb(*BORDER)
    cr.set_line_width(1)
    cr.stroke()
    k = w / 36.0
    # Three panels of the folded map.
    xs = [8 * k, 15 * k, 21 * k, 28 * k]
    tops = [12 * k, 9 * k, 12 * k, 9 * k]
    bottom = 27 * k
    cr.move_to(xs[0], tops[0])
    for x, y in zip(xs[1:], tops[1:]):
        cr.line_to(x, y)
    cr.line_to(xs[3], bottom - 3 * k)
    cr.line_to(xs[2], bottom)
    cr.line_to(xs[1], bottom - 3 * k)
    cr.line_to(xs[0], bottom)
    cr.close_path()
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*MAP_BLUE)
    cr.set_line_width(1.4 * k)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.stroke()
    for x, y in zip(xs[1:3], tops[1:3]):
        cr.move_to(x, y)
        cr.line_to(x, bottom - (3 * k if x == xs[1] else 0))
    cr.stroke()
    # The pin over the map.
    cx, cy, r = 18 * k, 13 * k, 4.5 * k
    cr.new_sub_path()
    cr.arc(cx, cy, r, math.radians(140), math.radians(40) + 2 * math.pi)
    cr.line_to(cx, cy + 8 * k)
    cr.close_path()
    cr.set_source_rgb(0.86, 0.22, 0.20)
    cr.fill()
    cr.arc(cx, cy, 1.6 * k, 0, 2 * math.pi)
    cr.set_source_rgb(*WHITE)
    cr.fill()


PICTURES = {
    "btn_call_": (26, 26, call_button),
    "btn_map_": (36, 36, map_button),
    "distance_ico_": (12, 12, distance_pin),
}

for _suffix, _fill in (("", WHITE), ("P_", PRESSED)):
    PICTURES["JobDetails__Top_" + _suffix] = (25, 35, card_piece("top", _fill))
    PICTURES["JobDetails__Middle_" + _suffix] = (25, 10, card_piece("middle", _fill))
    PICTURES["JobDetails__Bottom_" + _suffix] = (25, 35, card_piece("bottom", _fill))
