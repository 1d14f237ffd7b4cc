"""The pictures of the job detail page's upload sections: the round cancel
button of a running upload and the disabled looks of both round buttons
(a tapped button stays disabled until the job's next state). Also the link
buttons below the page's rows: call and directions side by side (the call
rounded on its left end, directions on its right, a point apart so they read
as one bar), or one of them alone across the column. Their titles are white,
so the plates are dark enough to carry them; the page stretches them between
10-point ends. Then the release block's icon holder and the public directory's release-method icons
(a card reader, a code pad, a terminal, a person with a code), which a
partner's directory replaces with its own.

draw-icons.py adds PICTURES to its own table. The buttons share the job
list's ring, so the retry button looks the same on both screens.
"""
import math

import cairo

from job_list import button_ring, reload_button
from shapes import rounded

RELEASE_BLUE = (0.16, 0.49, 0.62)
HOLDER_FILL = (0.96, 0.96, 0.97)
HOLDER_EDGE = (0.78, 0.79, 0.81)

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


def icon_holder(cr, w, h):
    """A light rounded tile with a thin edge that the release icon sits in."""
    rounded(cr, 0.75, 0.75, w - 1.5, h - 1.5, 7)
    cr.set_source_rgb(*HOLDER_FILL)
    cr.fill_preserve()
    cr.set_source_rgb(*HOLDER_EDGE)
    cr.set_line_width(1.0)
    cr.stroke()


def release_icon(kind):
    """The release method drawn in the page's link blue on clear ground."""
    def paint(cr, w, h):
        cr.set_source_rgb(*RELEASE_BLUE)
        cr.set_line_width(1.6)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        if kind == "card":
            rounded(cr, w * 0.12, h * 0.26, w * 0.76, h * 0.50, 2.5)
            cr.stroke()
            cr.rectangle(w * 0.12, h * 0.36, w * 0.76, h * 0.09)
            cr.fill()
            cr.rectangle(w * 0.22, h * 0.56, w * 0.22, h * 0.08)
            cr.fill()
        elif kind == "pad":
            for row in range(3):
                for col in range(3):
                    cr.arc(w * (0.28 + 0.22 * col), h * (0.26 + 0.24 * row), w * 0.07, 0, 2 * math.pi)
                    cr.fill()
        elif kind == "terminal":
            rounded(cr, w * 0.22, h * 0.10, w * 0.56, h * 0.80, 2.5)
            cr.stroke()
            cr.rectangle(w * 0.32, h * 0.20, w * 0.36, h * 0.24)
            cr.fill()
            for row in range(2):
                for col in range(3):
                    cr.rectangle(w * (0.31 + 0.14 * col), h * (0.54 + 0.14 * row), w * 0.09, h * 0.08)
                    cr.fill()
        else:
            cr.arc(w * 0.38, h * 0.32, w * 0.15, 0, 2 * math.pi)
            cr.fill()
            cr.arc(w * 0.38, h * 0.86, w * 0.30, math.pi, 2 * math.pi)
            cr.fill()
            cr.rectangle(w * 0.62, h * 0.48, w * 0.30, h * 0.10)
            cr.fill()
            cr.rectangle(w * 0.62, h * 0.66, w * 0.30, h * 0.10)
            cr.fill()
    return paint


PICTURES = {
    "Printouts_api_icon_holder_": (35, 35, icon_holder),
    "ppl_c3": (25, 25, release_icon("card")),
    "ppl_c4": (25, 25, release_icon("pad")),
    "ppl_c5": (25, 25, release_icon("terminal")),
    "ppl_c6": (25, 25, release_icon("person")),
    "btn_details_CANCEL_N_": (44, 44, cancel_button(False)),
    "btn_details_CANCEL_P_": (44, 44, cancel_button(True)),
    "btn_details_CANCEL_UN_": (44, 44, cancel_button(False, disabled=True)),
    "btn_details_RELOAD_UN_": (44, 44, reload_button(False, disabled=True)),
}

for _suffix, _shade in (("N__", lambda c: c), ("P__", darker)):
    PICTURES["ServiceDetails_BTN_Call_" + _suffix] = (150, 45, link_plate(_shade(CALL_GREEN), True, False))
    PICTURES["ServiceDetails_BTN_Map_" + _suffix] = (150, 45, link_plate(_shade(LINK_BLUE), False, True))
    PICTURES["ServiceDetails_BTN_MP_" + _suffix] = (300, 45, link_plate(_shade(LINK_BLUE), True, True))
