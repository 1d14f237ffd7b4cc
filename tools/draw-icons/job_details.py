"""The pictures of a print job's details page.

draw-icons.py adds PICTURES to its own table. The status row's badges sit
beside the alert and error badges of the destination screens: a white mark
on a coloured disc, 20 points in a 24-point frame.
"""
import math

import cairo

WHITE = (1.0, 1.0, 1.0)
GREEN = (0.20, 0.66, 0.33)
GREY = (0.50, 0.51, 0.53)


def _disc(cr, w, h, colour):
    c = w / 2
    cr.arc(c, h / 2, w / 2 - 1, 0, 2 * math.pi)
    cr.set_source_rgb(*colour)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)


def ready(cr, w, h):
    """A check: the printout can be collected."""
    _disc(cr, w, h, GREEN)
    c = w / 2
    cr.move_to(c - 5, c)
    cr.line_to(c - 1.5, c + 4)
    cr.line_to(c + 5.5, c - 4)
    cr.stroke()


def not_allowed(cr, w, h):
    """A ring crossed by a bar: the release code is no longer valid."""
    _disc(cr, w, h, GREY)
    c = w / 2
    r = w / 2 - 5
    cr.arc(c, c, r, 0, 2 * math.pi)
    cr.stroke()
    d = r * math.cos(math.pi / 4)
    cr.move_to(c - d, c - d)
    cr.line_to(c + d, c + d)
    cr.stroke()


PICTURES = {
    "status_success_": (20, 20, ready),
    "status_notallowed_": (20, 20, not_allowed),
}
