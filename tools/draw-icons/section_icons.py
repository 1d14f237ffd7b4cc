"""The icons of a print location's pages (hours, contact, messages, prices,
travel, company, notices, capabilities) that ship with the application for
the public and partner directories ("ppl_g1" ... "ppl_g9") and for the
enterprise directory ("enterprise_g1" ...): a white glyph on a round tile of
the directory's colour, 24 points square."""
import math

import cairo

from shapes import rounded

PPL_TILE = (0.16, 0.49, 0.62)
ENTERPRISE_TILE = (0.30, 0.33, 0.40)


def _tile(cr, w, h, colour):
    rounded(cr, 0.5, 0.5, w - 1, h - 1, 6)
    cr.set_source_rgb(*colour)
    cr.fill()
    cr.set_source_rgb(1, 1, 1)
    cr.set_line_width(1.6)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)


def _message(cr):
    rounded(cr, 5, 6, 14, 9.5, 2.5)
    cr.stroke()
    cr.move_to(8, 15.5)
    cr.line_to(7, 19)
    cr.line_to(11.5, 15.5)
    cr.stroke()


def _clock(cr):
    cr.arc(12, 12, 7, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(12, 7.5)
    cr.line_to(12, 12)
    cr.line_to(15, 14)
    cr.stroke()


def _building(cr):
    cr.rectangle(6.5, 5.5, 11, 13.5)
    cr.stroke()
    for y in (8.5, 12):
        for x in (9, 13.5):
            cr.rectangle(x, y, 1.6, 1.6)
    cr.fill()
    cr.rectangle(10.7, 15.5, 2.6, 3.5)
    cr.fill()


def _price(cr):
    cr.move_to(5.5, 12)
    cr.line_to(12, 5.5)
    cr.line_to(18.5, 5.5)
    cr.line_to(18.5, 12)
    cr.line_to(12, 18.5)
    cr.close_path()
    cr.stroke()
    cr.arc(15.3, 8.7, 1.3, 0, 2 * math.pi)
    cr.fill()


def _travel(cr):
    cr.move_to(12, 19)
    cr.curve_to(8, 14, 6.5, 11.5, 6.5, 10)
    cr.arc(12, 10, 5.5, math.pi, 2 * math.pi)
    cr.curve_to(17.5, 11.5, 16, 14, 12, 19)
    cr.close_path()
    cr.stroke()
    cr.arc(12, 10, 1.8, 0, 2 * math.pi)
    cr.fill()


def _notice(cr):
    cr.move_to(12, 5)
    cr.line_to(19.5, 18.5)
    cr.line_to(4.5, 18.5)
    cr.close_path()
    cr.stroke()
    cr.move_to(12, 10)
    cr.line_to(12, 14)
    cr.stroke()
    cr.arc(12, 16.3, 0.9, 0, 2 * math.pi)
    cr.fill()


def _printer(cr):
    cr.rectangle(8.5, 5.5, 7, 4)
    cr.stroke()
    rounded(cr, 5, 9.5, 14, 6.5, 1.5)
    cr.stroke()
    cr.rectangle(8.5, 13.5, 7, 5)
    cr.stroke()


def _phone(cr):
    cr.move_to(8, 5.5)
    cr.line_to(10.5, 9)
    cr.line_to(9, 10.5)
    cr.curve_to(10, 12.5, 11.5, 14, 13.5, 15)
    cr.line_to(15, 13.5)
    cr.line_to(18.5, 16)
    cr.line_to(17, 18.5)
    cr.curve_to(11, 18, 6, 13, 5.5, 7)
    cr.close_path()
    cr.stroke()


GLYPHS = {
    "g1": _message,
    "g3": _clock,
    "g4": _building,
    "g5": _price,
    "g6": _travel,
    "g7": _notice,
    "g8": _printer,
    "g9": _phone,
}


def _icon(colour, glyph):
    def paint(cr, w, h):
        _tile(cr, w, h, colour)
        glyph(cr)
    return paint


PICTURES = {}
for _prefix, _colour in (("ppl_", PPL_TILE), ("enterprise_", ENTERPRISE_TILE)):
    for _number, _glyph in GLYPHS.items():
        PICTURES[_prefix + _number] = (24, 24, _icon(_colour, _glyph))
