"""The pictures of the job list: the status marks of a job's row, the row
backgrounds the list lacks, and the round retry button.

draw-icons.py adds PICTURES to its own table. The status marks keep the
notices' badges (a disc with a white sign); the checkout row's background
carries the blue of the checkout button in its band.
"""
import math

import cairo

from result_rows import row

WHITE = (1.0, 1.0, 1.0)
GREEN = (0.20, 0.62, 0.29)
GREY = (0.55, 0.55, 0.57)
CHECKOUT_BLUE = (0.11, 0.46, 0.74)
RELOAD_BLUE = (0.0, 0.478, 1.0)
RELOAD_BLUE_DARK = (0.0, 0.36, 0.80)
DISABLED_GREY = (0.70, 0.70, 0.72)


def ok_mark(cr, w, h):
    """A white tick on a green disc: the job is ready."""
    c = w / 2
    cr.arc(c, h / 2, w / 2 - 1, 0, 2 * math.pi)
    cr.set_source_rgb(*GREEN)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(w / 9)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(w * 0.28, h * 0.52)
    cr.line_to(w * 0.44, h * 0.68)
    cr.line_to(w * 0.73, h * 0.34)
    cr.stroke()


def not_allowed_mark(cr, w, h):
    """A grey disc with a white bar: the release code has expired."""
    c = w / 2
    cr.arc(c, h / 2, w / 2 - 1, 0, 2 * math.pi)
    cr.set_source_rgb(*GREY)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.rectangle(w * 0.24, h * 0.43, w * 0.52, h * 0.14)
    cr.fill()


def button_ring(cr, w, h, pressed, disabled):
    """The round button's ring in its state's colour; answers the colour,
    the centre and the radius for the sign inside."""
    colour = DISABLED_GREY if disabled else RELOAD_BLUE_DARK if pressed else RELOAD_BLUE
    c, r = w / 2, min(w, h) / 2 - 1.5
    cr.arc(c, h / 2, r, 0, 2 * math.pi)
    cr.set_source_rgba(*colour, 0.25 if pressed else 0.08)
    cr.fill_preserve()
    cr.set_source_rgb(*colour)
    cr.set_line_width(1.5)
    cr.stroke()
    return colour, c, r


def reload_button(pressed, disabled=False):
    """A circular arrow in a ring: try the upload again (or stop it)."""
    def paint(cr, w, h):
        _, c, r = button_ring(cr, w, h, pressed, disabled)
        inner = r * 0.5
        cr.set_line_width(2.2)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        start, end = -math.pi * 0.35, math.pi * 1.35
        cr.arc(c, h / 2, inner, start, end)
        cr.stroke()
        # The arrow head at the arc's start, pointing along it.
        hx = c + inner * math.cos(start)
        hy = h / 2 + inner * math.sin(start)
        head = r * 0.32
        cr.move_to(hx + head * 0.9, hy - head * 0.1)
        cr.line_to(hx, hy)
        cr.line_to(hx + head * 0.2, hy + head * 0.9)
        cr.stroke()
    return paint


PICTURES = {
    "status_success_": (20, 20, ok_mark),
    "status_notallowed_": (20, 20, not_allowed_mark),
    "printouts_list_external_N_": (320, 76, row(CHECKOUT_BLUE, CHECKOUT_BLUE)),
    "btn_details_RELOAD_N_": (44, 44, reload_button(False)),
    "btn_details_RELOAD_P_": (44, 44, reload_button(True)),
}
