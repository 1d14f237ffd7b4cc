"""Path helpers the picture scripts share."""
import math

import cairo


def rounded(cr, x, y, w, h, r):
    """A rectangle with corners of radius r, as a closed sub-path."""
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def framed(fill, edge, radius):
    """A rounded plate with a border one point wide: buttons and row backgrounds."""
    def paint(cr, w, h):
        rounded(cr, 0.5, 0.5, w - 1, h - 1, radius)
        cr.set_source_rgb(*fill)
        cr.fill_preserve()
        cr.set_source_rgb(*edge)
        cr.set_line_width(1)
        cr.stroke()
    return paint


def chevron(cr, w, h, colour, reach):
    """An arrow pointing right in the middle of the frame, `reach` above and below it."""
    cr.set_source_rgb(*colour)
    cr.set_line_width(2)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(w / 2 - 2.5, h / 2 - reach)
    cr.line_to(w / 2 + 2.5, h / 2)
    cr.line_to(w / 2 - 2.5, h / 2 + reach)
    cr.stroke()
