"""The pictures of a print service's row in the lists of printers.

draw-icons.py adds PICTURES to its own table. The row backgrounds say what
kind of service a row is by the colour of a band at their left edge and a
faint wash of the same colour; the status icons stand in for a directory's
own until its images have arrived (the public directory's stay these).
"""
import math

import cairo

from shapes import chevron, rounded

WHITE = (1.0, 1.0, 1.0)
GREY_DARK = (0.42, 0.42, 0.44)
LINE = (0.78, 0.79, 0.80)


def row(band, wash, highlighted=False, hatched=False):
    """A row 76 points high: a light body, a coloured band and a bottom line."""
    def paint(cr, w, h):
        g = cairo.LinearGradient(0, 0, 0, h)
        if highlighted:
            g.add_color_stop_rgb(0, *[min(1.0, c + 0.12) for c in band])
            g.add_color_stop_rgb(1, *band)
        else:
            g.add_color_stop_rgb(0, *[1 - (1 - c) * 0.10 for c in wash])
            g.add_color_stop_rgb(1, *[1 - (1 - c) * 0.20 for c in wash])
        cr.rectangle(0, 0, w, h)
        cr.set_source(g)
        cr.fill()
        cr.rectangle(0, 0, 5, h)
        cr.set_source_rgb(*band)
        cr.fill()
        if hatched:
            # Held at the printer until released there: a stripe of bars.
            cr.set_source_rgba(*WHITE, 0.7)
            for y in range(4, int(h), 8):
                cr.rectangle(1, y, 3, 4)
            cr.fill()
        cr.rectangle(0, h - 1, w, 1)
        cr.set_source_rgb(*LINE)
        cr.fill()
    return paint


def disclosure(cr, w, h):
    """The row's chevron, drawn over its background."""
    chevron(cr, w, h, (0.70, 0.70, 0.73), 6)


def distance_pin(cr, w, h):
    """The small pin beside a distance."""
    cx = w / 2
    r = w / 2 - 1.5
    cr.arc(cx, r + 1, r, math.pi, 0)
    cr.line_to(cx, h - 0.5)
    cr.close_path()
    cr.set_source_rgb(*GREY_DARK)
    cr.fill()
    cr.arc(cx, r + 1, r / 2.5, 0, 2 * math.pi)
    cr.set_source_rgb(*WHITE)
    cr.fill()


def status_icon(body, mark):
    """A printer on a rounded tile; the mark tells the printer's status."""
    def paint(cr, w, h):
        k = w / 52.0
        rounded(cr, 1 * k, 1 * k, 50 * k, 50 * k, 10 * k)
        cr.set_source_rgb(*body)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        rounded(cr, 10 * k, 18 * k, 32 * k, 14 * k, 3 * k)
        cr.fill()
        cr.rectangle(16 * k, 10 * k, 20 * k, 7 * k)
        cr.fill()
        cr.rectangle(16 * k, 29 * k, 20 * k, 12 * k)
        cr.set_source_rgb(*[c * 0.8 for c in body])
        cr.fill_preserve()
        cr.set_source_rgb(*WHITE)
        cr.set_line_width(1.5 * k)
        cr.stroke()
        if mark == "colour":
            for i, c in enumerate(((0.0, 0.68, 0.94), (0.93, 0.0, 0.55), (1.0, 0.85, 0.0))):
                cr.arc((19 + i * 7) * k, 35 * k, 2.2 * k, 0, 2 * math.pi)
                cr.set_source_rgb(*c)
                cr.fill()
        elif mark == "mono":
            cr.set_source_rgb(*WHITE)
            for i in range(2):
                cr.rectangle(19 * k, (33 + i * 4) * k, 14 * k, 1.5 * k)
            cr.fill()
        elif mark == "offline":
            cr.set_source_rgb(*WHITE)
            cr.set_line_width(2.5 * k)
            cr.set_line_cap(cairo.LINE_CAP_ROUND)
            cr.move_to(21 * k, 32 * k)
            cr.line_to(31 * k, 40 * k)
            cr.move_to(31 * k, 32 * k)
            cr.line_to(21 * k, 40 * k)
            cr.stroke()
        elif mark == "secure":
            cr.set_source_rgb(*WHITE)
            cr.rectangle(21 * k, 34 * k, 10 * k, 7 * k)
            cr.fill()
            cr.set_line_width(1.8 * k)
            cr.arc(26 * k, 34 * k, 3.2 * k, math.pi, 0)
            cr.stroke()
    return paint


def section_head(cr, w, h):
    """The band behind a list's section head: a light wash over a line."""
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, 0.96, 0.96, 0.97)
    g.add_color_stop_rgb(1, 0.89, 0.90, 0.91)
    cr.rectangle(0, 0, w, h)
    cr.set_source(g)
    cr.fill()
    cr.rectangle(0, h - 1, w, 1)
    cr.set_source_rgb(*LINE)
    cr.fill()


GOLD = (0.93, 0.66, 0.10)
ENTERPRISE_BLUE = (0.0, 0.50, 0.78)
PULL_BLUE = (0.10, 0.28, 0.58)
GREEN = (0.15, 0.62, 0.33)
PUBLIC_GREEN = (0.20, 0.62, 0.36)
OFFLINE_GREY = (0.62, 0.63, 0.65)

PICTURES = {
    "list_bkg_PREMIUM_": (320, 76, row(GOLD, GOLD)),
    "list_bkg_ENTERPRISE_": (320, 76, row(ENTERPRISE_BLUE, ENTERPRISE_BLUE)),
    "list_bkg_ENTERPRISE_PULL_": (320, 76, row(PULL_BLUE, PULL_BLUE, hatched=True)),
    "list_bkg_ENTERPRISE_PULL_H_": (320, 76, row(PULL_BLUE, PULL_BLUE, highlighted=True, hatched=True)),
    "list_bkg_AIRPRINT_": (320, 76, row(GREEN, GREEN)),
    "list_disclosure_": (10, 16, disclosure),
    "icon_distance_": (10, 14, distance_pin),
    "LIST_label_": (320, 36, section_head),
}

# The large status icons of the public and the enterprise directory, by the
# names the image numbers take (b1 colour, b2 monochrome, b3 not online,
# b4 secure).
for _prefix, _body in (("ppl_", PUBLIC_GREEN), ("enterprise_", ENTERPRISE_BLUE)):
    for _name, _mark in (("b1", "colour"), ("b2", "mono"), ("b3", "offline"), ("b4", "secure")):
        PICTURES[_prefix + _name] = (52, 52, status_icon(OFFLINE_GREY if _mark == "offline" else _body, _mark))
