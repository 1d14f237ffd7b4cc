"""The pictures of the job detail page's upload sections: the round cancel
button of a running upload and the disabled looks of both round buttons
(a tapped button stays disabled until the job's next state). Also the link
buttons below the page's rows: call and directions side by side (the call
rounded on its left end, directions on its right, a point apart so they read
as one bar), or one of them alone across the column. Their titles are white,
so the plates are dark enough to carry them; the page stretches them between
10-point ends.

draw-icons.py adds PICTURES to its own table. The buttons share the job
list's ring, so the retry button looks the same on both screens.
"""
import math

import cairo

from job_list import button_ring, reload_button

CALL_GREEN = (0.18, 0.58, 0.31)
LINK_BLUE = (41 / 255.0, 126 / 255.0, 157 / 255.0)
LINK_RADIUS = 8


def cancel_button(pressed, disabled=False):
    """A cross in a ring: stop the upload."""
    def paint(cr, w, h):
        _, c, r = button_ring(cr, w, h, pressed, disabled)
        arm = r * 0.38
        cr.set_line_width(2.2)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.move_to(c - arm, h / 2 - arm)
        cr.line_to(c + arm, h / 2 + arm)
        cr.move_to(c + arm, h / 2 - arm)
        cr.line_to(c - arm, h / 2 + arm)
        cr.stroke()
    return paint


def darker(colour):
    return tuple(c * 0.78 for c in colour)


def link_plate(colour, round_left, round_right):
    """A flat plate with rounded ends where the bar ends."""
    def paint(cr, w, h):
        r = LINK_RADIUS
        cr.new_sub_path()
        if round_right:
            cr.arc(w - r, r, r, -math.pi / 2, 0)
            cr.arc(w - r, h - r, r, 0, math.pi / 2)
        else:
            cr.move_to(w, 0)
            cr.line_to(w, h)
        if round_left:
            cr.arc(r, h - r, r, math.pi / 2, math.pi)
            cr.arc(r, r, r, math.pi, 3 * math.pi / 2)
        else:
            cr.line_to(0, h)
            cr.line_to(0, 0)
        cr.close_path()
        cr.set_source_rgb(*colour)
        cr.fill()
    return paint


PICTURES = {
    "btn_details_CANCEL_N_": (44, 44, cancel_button(False)),
    "btn_details_CANCEL_P_": (44, 44, cancel_button(True)),
    "btn_details_CANCEL_UN_": (44, 44, cancel_button(False, disabled=True)),
    "btn_details_RELOAD_UN_": (44, 44, reload_button(False, disabled=True)),
}

for _suffix, _shade in (("N__", lambda c: c), ("P__", darker)):
    PICTURES["ServiceDetails_BTN_Call_" + _suffix] = (150, 45, link_plate(_shade(CALL_GREEN), True, False))
    PICTURES["ServiceDetails_BTN_Map_" + _suffix] = (150, 45, link_plate(_shade(LINK_BLUE), False, True))
    PICTURES["ServiceDetails_BTN_MP_" + _suffix] = (300, 45, link_plate(_shade(LINK_BLUE), True, True))
