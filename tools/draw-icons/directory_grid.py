"""The pictures of the directory grid: the tiles of the print directories and
the divider above each group's head.

draw-icons.py adds PICTURES to its own table. A tile is a rounded card on the
grid's light grey page; what the directory makes of the pending files shows
in the card itself: white for one that takes them all, an amber corner for
one that takes some, grey for one that takes none, and a blue band for the
enterprise server (grey while it cannot be reached). Each card has a pressed
face a shade darker.
"""

import cairo

from shapes import rounded

WHITE = (1.0, 1.0, 1.0)
EDGE = (0.80, 0.81, 0.82)
AMBER = (0.97, 0.62, 0.10)
ENTERPRISE_BLUE = (0.0, 0.50, 0.78)
UNREACHABLE_GREY = (0.60, 0.61, 0.63)
RADIUS = 7


def _card(cr, w, h, body, edge=EDGE):
    """The card: a soft shadow below, the body, a one-point edge."""
    rounded(cr, 1, 2, w - 2, h - 2.5, RADIUS)
    cr.set_source_rgba(0, 0, 0, 0.10)
    cr.fill()
    rounded(cr, 1, 1, w - 2, h - 2.5, RADIUS)
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, *[min(1.0, c + 0.02) for c in body])
    g.add_color_stop_rgb(1, *[c * 0.97 for c in body])
    cr.set_source(g)
    cr.fill_preserve()
    cr.set_source_rgb(*edge)
    cr.set_line_width(1)
    cr.stroke()


def _clip_card(cr, w, h):
    rounded(cr, 1.5, 1.5, w - 3, h - 3.5, RADIUS - 0.5)
    cr.clip()


def _darker(colour, by):
    return tuple(c * (1 - by) for c in colour)


def plain_tile(body, pressed=False):
    """A tile of one colour: white (all files) or grey (none)."""
    def paint(cr, w, h):
        _card(cr, w, h, _darker(body, 0.08) if pressed else body)
    return paint


def partial_tile(pressed=False):
    """A white tile with an amber corner at the top right and an amber edge."""
    def paint(cr, w, h):
        _card(cr, w, h, _darker(WHITE, 0.08) if pressed else WHITE, edge=(0.93, 0.75, 0.45))
        cr.save()
        _clip_card(cr, w, h)
        cr.move_to(w - 24, 0)
        cr.line_to(w, 0)
        cr.line_to(w, 24)
        cr.close_path()
        cr.set_source_rgb(*AMBER)
        cr.fill()
        cr.restore()
        # A small "!" in the corner.
        cr.set_source_rgb(*WHITE)
        cr.rectangle(w - 8.5, 4, 2, 6)
        cr.fill()
        cr.rectangle(w - 8.5, 11.5, 2, 2)
        cr.fill()
    return paint


def enterprise_tile(band, pressed=False, dimmed=False):
    """A tile with a coloured band along its top edge."""
    def paint(cr, w, h):
        body = (0.90, 0.90, 0.91) if dimmed else WHITE
        _card(cr, w, h, _darker(body, 0.08) if pressed else body)
        cr.save()
        _clip_card(cr, w, h)
        cr.rectangle(0, 0, w, 4)
        cr.set_source_rgb(*band)
        cr.fill()
        cr.restore()
    return paint


def section_line(cr, w, h):
    """A thin grey line along the top, fading out at both ends."""
    g = cairo.LinearGradient(0, 0, w, 0)
    g.add_color_stop_rgba(0, 0.70, 0.71, 0.72, 0.0)
    g.add_color_stop_rgba(0.12, 0.70, 0.71, 0.72, 1.0)
    g.add_color_stop_rgba(0.88, 0.70, 0.71, 0.72, 1.0)
    g.add_color_stop_rgba(1, 0.70, 0.71, 0.72, 0.0)
    cr.rectangle(0, 1, w, 1)
    cr.set_source(g)
    cr.fill()
    g = cairo.LinearGradient(0, 0, w, 0)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.0)
    g.add_color_stop_rgba(0.12, 1, 1, 1, 0.8)
    g.add_color_stop_rgba(0.88, 1, 1, 1, 0.8)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    cr.rectangle(0, 2, w, 1)
    cr.set_source(g)
    cr.fill()


GREY_BODY = (0.86, 0.86, 0.87)

PICTURES = {
    "base_dashboard_n_N_": (148, 100, plain_tile(WHITE)),
    "base_dashboard_n_P_": (148, 100, plain_tile(WHITE, pressed=True)),
    "base_dashboard_w_N_": (148, 100, partial_tile()),
    "base_dashboard_w_P_": (148, 100, partial_tile(pressed=True)),
    "base_dashboard_a_N_": (148, 100, plain_tile(GREY_BODY)),
    "base_dashboard_a_P_": (148, 100, plain_tile(GREY_BODY, pressed=True)),
    "base_dashboard_e_N_": (148, 100, enterprise_tile(ENTERPRISE_BLUE)),
    "base_dashboard_e_P_": (148, 100, enterprise_tile(ENTERPRISE_BLUE, pressed=True)),
    "base_dashboard_e_UN_": (148, 100, enterprise_tile(UNREACHABLE_GREY, dimmed=True)),
    "line_services_": (320, 26, section_line),
}
