#!/usr/bin/python3
"""Draws the application's own pictures into Resources/Images, at 1x and 2x.

Every picture the screens ask for by name is drawn here from a few shapes,
so that the resources hold nothing we did not make. Run it again after
changing a picture; the PNG files are committed.

    /usr/bin/python3 tools/draw-icons/draw-icons.py [output folder]
"""
import math
import os
import sys

import cairo

from shapes import framed, rounded

BLUE = (0.0, 0.478, 1.0)
BLUE_DARK = (0.0, 0.36, 0.80)
GREY = (0.56, 0.56, 0.58)
GREY_DARK = (0.42, 0.42, 0.44)
WHITE = (1.0, 1.0, 1.0)


def button(colour, edge):
    return framed(colour, edge, 6)


def banner(top, bottom):
    def paint(cr, w, h):
        g = cairo.LinearGradient(0, 0, 0, h)
        g.add_color_stop_rgb(0, *top)
        g.add_color_stop_rgb(1, *bottom)
        cr.rectangle(0, 0, w, h)
        cr.set_source(g)
        cr.fill()
        cr.rectangle(0, 0, w, 1)
        cr.set_source_rgba(1, 1, 1, 0.25)
        cr.fill()
    return paint


def badge(symbol):
    """A white ring with a symbol, for the banner's icon."""
    def paint(cr, w, h):
        c, r = w / 2, w / 2 - 2
        cr.set_line_width(2)
        cr.set_source_rgb(*WHITE)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        if symbol == "alert":
            cr.move_to(c, 3)
            cr.line_to(w - 2, h - 4)
            cr.line_to(2, h - 4)
            cr.close_path()
            cr.stroke()
            cr.move_to(c, 11)
            cr.line_to(c, 18)
            cr.stroke()
            cr.arc(c, 22, 1.3, 0, 2 * math.pi)
            cr.fill()
            return
        cr.arc(c, c, r, 0, 2 * math.pi)
        cr.stroke()
        if symbol == "info":
            cr.arc(c, c - 6, 1.6, 0, 2 * math.pi)
            cr.fill()
            cr.move_to(c, c - 1)
            cr.line_to(c, c + 7)
            cr.stroke()
        elif symbol == "check":
            cr.move_to(c - 6, c)
            cr.line_to(c - 2, c + 5)
            cr.line_to(c + 7, c - 5)
            cr.stroke()
        elif symbol == "error":
            cr.move_to(c - 5, c - 5)
            cr.line_to(c + 5, c + 5)
            cr.move_to(c + 5, c - 5)
            cr.line_to(c - 5, c + 5)
            cr.stroke()
    return paint


def filled_badge(symbol, colour):
    """A badge on a coloured disc (or triangle, for an alert): the notices' icons."""
    def paint(cr, w, h):
        c = w / 2
        if symbol == "alert":
            cr.move_to(c, 2)
            cr.line_to(w - 1, h - 3)
            cr.line_to(1, h - 3)
            cr.close_path()
        else:
            cr.arc(c, c, w / 2 - 1, 0, 2 * math.pi)
        cr.set_source_rgb(*colour)
        cr.fill()
        badge(symbol)(cr, w, h)
    return paint


def enlarged(paint, base):
    """A picture drawn for base x base points, scaled up to the size asked, so
    that a big badge keeps the small one's strokes in proportion."""
    def scaled(cr, w, h):
        cr.save()
        cr.scale(w / base, h / base)
        paint(cr, base, base)
        cr.restore()
    return scaled


def service_tile(symbol, colour):
    """A print service's picture in the settings: a rounded tile with a white symbol."""
    def paint(cr, w, h):
        rounded(cr, 1, 1, w - 2, h - 2, 10)
        cr.set_source_rgb(*colour)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        cr.set_line_width(2.5)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        k = w / 55.0
        if symbol == "building":
            cr.rectangle(16 * k, 14 * k, 23 * k, 28 * k)
            cr.stroke()
            for row in range(3):
                for col in range(2):
                    cr.rectangle((20 + col * 9) * k, (18 + row * 7) * k, 5 * k, 4 * k)
            cr.fill()
        elif symbol == "pin":
            cr.arc(27.5 * k, 22 * k, 9 * k, math.pi, 0)
            cr.line_to(27.5 * k, 42 * k)
            cr.close_path()
            cr.stroke()
            cr.arc(27.5 * k, 22 * k, 3.5 * k, 0, 2 * math.pi)
            cr.fill()
        elif symbol == "server":
            for i in range(3):
                rounded(cr, 14 * k, (12 + i * 10) * k, 27 * k, 8 * k, 2 * k)
                cr.stroke()
                cr.arc(35 * k, (16 + i * 10) * k, 1.5 * k, 0, 2 * math.pi)
                cr.fill()
            cr.rectangle(22 * k, 42 * k, 11 * k, 8 * k)
            cr.fill()
            cr.arc(27.5 * k, 42 * k, 3.5 * k, math.pi, 0)
            cr.stroke()
    return paint


def gradient_strip(cr, w, h):
    """A faint shade from the top of a row, light enough to lie over text."""
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgba(0, 0.0, 0.1, 0.3, 0.06)
    g.add_color_stop_rgba(0.5, 0.0, 0.1, 0.3, 0.0)
    cr.rectangle(0, 0, w, h)
    cr.set_source(g)
    cr.fill()


def clear(cr, w, h):
    pass


def printer(cr, w, h):
    """A printer with waves above it: printing without a cable."""
    cr.set_line_width(1.5)
    cr.set_source_rgb(*GREY_DARK)
    rounded(cr, 6, 17, w - 12, 13, 2.5)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.rectangle(12, 25, w - 24, 11)
    cr.fill()
    cr.set_source_rgb(*GREY_DARK)
    cr.rectangle(12, 25, w - 24, 11)
    cr.stroke()
    cr.set_source_rgb(*BLUE)
    for r in (4, 8):
        cr.arc(w / 2, 15, r, math.radians(225), math.radians(315))
        cr.stroke()


# --- the dashboard and the start-up -----------------------------------------

def symbol_mail(cr, cx, cy, k):
    cr.rectangle(cx - 14 * k, cy - 9 * k, 28 * k, 18 * k)
    cr.stroke()
    cr.move_to(cx - 14 * k, cy - 9 * k)
    cr.line_to(cx, cy + 2 * k)
    cr.line_to(cx + 14 * k, cy - 9 * k)
    cr.stroke()


def symbol_picture(cr, cx, cy, k):
    cr.rectangle(cx - 14 * k, cy - 10 * k, 28 * k, 20 * k)
    cr.stroke()
    cr.move_to(cx - 11 * k, cy + 7 * k)
    cr.line_to(cx - 3 * k, cy - 3 * k)
    cr.line_to(cx + 3 * k, cy + 3 * k)
    cr.line_to(cx + 6 * k, cy)
    cr.line_to(cx + 11 * k, cy + 7 * k)
    cr.close_path()
    cr.fill()
    cr.arc(cx + 7 * k, cy - 5 * k, 2.5 * k, 0, 2 * math.pi)
    cr.fill()


def symbol_clipboard(cr, cx, cy, k):
    rounded(cr, cx - 10 * k, cy - 11 * k, 20 * k, 24 * k, 2 * k)
    cr.stroke()
    cr.rectangle(cx - 5 * k, cy - 14 * k, 10 * k, 6 * k)
    cr.fill()
    for i in range(3):
        cr.move_to(cx - 6 * k, cy - 2 * k + i * 5 * k)
        cr.line_to(cx + 6 * k, cy - 2 * k + i * 5 * k)
        cr.stroke()


def symbol_files(cr, cx, cy, k):
    cr.move_to(cx - 14 * k, cy - 9 * k)
    cr.line_to(cx - 5 * k, cy - 9 * k)
    cr.line_to(cx - 2 * k, cy - 6 * k)
    cr.line_to(cx + 14 * k, cy - 6 * k)
    cr.line_to(cx + 14 * k, cy + 10 * k)
    cr.line_to(cx - 14 * k, cy + 10 * k)
    cr.close_path()
    cr.stroke()
    cr.move_to(cx - 14 * k, cy - 2 * k)
    cr.line_to(cx + 14 * k, cy - 2 * k)
    cr.stroke()


def symbol_web(cr, cx, cy, k):
    r = 12 * k
    cr.arc(cx, cy, r, 0, 2 * math.pi)
    cr.stroke()
    cr.save()
    cr.translate(cx, cy)
    cr.scale(0.45, 1)
    cr.arc(0, 0, r, 0, 2 * math.pi)
    cr.restore()
    cr.stroke()
    cr.move_to(cx - r, cy)
    cr.line_to(cx + r, cy)
    cr.stroke()


def symbol_dropbox(cr, cx, cy, k):
    for dx, dy in ((-6, -6), (6, -6), (-6, 4), (6, 4)):
        x, y = cx + dx * k, cy + dy * k
        cr.move_to(x, y - 5 * k)
        cr.line_to(x + 6 * k, y)
        cr.line_to(x, y + 5 * k)
        cr.line_to(x - 6 * k, y)
        cr.close_path()
        cr.fill()


def symbol_box(cr, cx, cy, k):
    cr.move_to(cx, cy - 12 * k)
    cr.line_to(cx + 12 * k, cy - 6 * k)
    cr.line_to(cx + 12 * k, cy + 7 * k)
    cr.line_to(cx, cy + 13 * k)
    cr.line_to(cx - 12 * k, cy + 7 * k)
    cr.line_to(cx - 12 * k, cy - 6 * k)
    cr.close_path()
    cr.stroke()
    cr.move_to(cx - 12 * k, cy - 6 * k)
    cr.line_to(cx, cy)
    cr.line_to(cx + 12 * k, cy - 6 * k)
    cr.move_to(cx, cy)
    cr.line_to(cx, cy + 13 * k)
    cr.stroke()


def symbol_unknown(cr, cx, cy, k):
    cr.arc(cx, cy - 4 * k, 6 * k, math.pi, 2.3 * math.pi)
    cr.stroke()
    cr.move_to(cx + 1 * k, cy + 2 * k)
    cr.line_to(cx, cy + 6 * k)
    cr.stroke()
    cr.arc(cx, cy + 10 * k, 1.5 * k, 0, 2 * math.pi)
    cr.fill()


def source_tile(symbol, highlighted, label_room=0):
    """A content source's button: a rounded tile with the source's symbol.
    label_room keeps the bottom free for a label drawn inside the tile."""
    def paint(cr, w, h):
        rounded(cr, 1, 1, w - 2, h - 2, 10)
        cr.set_source_rgb(*(BLUE if highlighted else WHITE))
        cr.fill_preserve()
        cr.set_source_rgb(*(BLUE_DARK if highlighted else (0.80, 0.82, 0.84)))
        cr.set_line_width(1)
        cr.stroke()
        cr.set_source_rgb(*(WHITE if highlighted else BLUE))
        cr.set_line_width(2)
        symbol(cr, w / 2, (h - label_room) / 2 + (4 if label_room else 0), min(w, h - label_room) / 64)
    return paint


def gear(cr, w, h):
    cx, cy = w / 2, h / 2
    cr.set_source_rgb(*GREY_DARK)
    for i in range(8):
        a = i * math.pi / 4
        cr.save()
        cr.translate(cx, cy)
        cr.rotate(a)
        cr.rectangle(-2, -10, 4, 5)
        cr.restore()
        cr.fill()
    cr.arc(cx, cy, 7, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.arc(cx, cy, 3, 0, 2 * math.pi)
    cr.fill()


def wordmark(size, colour):
    def paint(cr, w, h):
        cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        cr.set_font_size(size)
        text = "KV Lumora"
        ext = cr.text_extents(text)
        cr.set_source_rgb(*colour)
        cr.move_to((w - ext.width) / 2 - ext.x_bearing, (h - ext.height) / 2 - ext.y_bearing)
        cr.show_text(text)
    return paint


def printouts(cr, w, h):
    """A printed sheet coming out: the job list."""
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1.5)
    cy = h / 2
    rounded(cr, 2, cy - 6, w - 4, 9, 2)
    cr.stroke()
    cr.rectangle(6, cy - 1, w - 12, 11)
    cr.fill()
    cr.set_source_rgb(*BLUE)
    for i in range(2):
        cr.rectangle(8, cy + 3 + i * 3, w - 16, 1)
        cr.fill()


def backdrop(cr, w, h):
    cr.set_source_rgb(0.93, 0.94, 0.95)
    cr.paint()
    cr.set_source_rgb(0.90, 0.91, 0.92)
    cr.rectangle(0, 0, w, 1)
    cr.fill()


def splash(cr, w, h):
    cr.set_source_rgb(*WHITE)
    cr.paint()
    cr.save()
    cr.translate(0, h / 2 - 20)
    wordmark(30, BLUE)(cr, w, 40)
    cr.restore()


# --- the activation screens ---------------------------------------------------

def back_chevron(cr, w, h):
    """The back button of the sign-up screens: a chevron pointing left."""
    cr.set_source_rgb(*BLUE)
    cr.set_line_width(2.5)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(w * 0.62, h * 0.2)
    cr.line_to(w * 0.32, h * 0.5)
    cr.line_to(w * 0.62, h * 0.8)
    cr.stroke()


def symbol_building(cr, cx, cy, k):
    """An office: enterprise printing."""
    cr.rectangle(cx - 11 * k, cy - 14 * k, 22 * k, 28 * k)
    cr.stroke()
    for row in range(3):
        for col in range(2):
            cr.rectangle(cx - 7 * k + col * 9 * k, cy - 10 * k + row * 8 * k, 5 * k, 4 * k)
            cr.fill()


def symbol_pin(cr, cx, cy, k):
    """A map pin: public print locations."""
    cr.arc(cx, cy - 4 * k, 9 * k, math.pi, 2 * math.pi)
    cr.line_to(cx, cy + 14 * k)
    cr.close_path()
    cr.stroke()
    cr.arc(cx, cy - 4 * k, 3.5 * k, 0, 2 * math.pi)
    cr.fill()


def symbol_lock(cr, cx, cy, k):
    """A padlock: the access-control print server."""
    cr.rectangle(cx - 11 * k, cy - 2 * k, 22 * k, 16 * k)
    cr.fill()
    cr.arc(cx, cy - 4 * k, 7 * k, math.pi, 2 * math.pi)
    cr.line_to(cx + 7 * k, cy - 2 * k)
    cr.move_to(cx - 7 * k, cy - 2 * k)
    cr.line_to(cx - 7 * k, cy - 4 * k)
    cr.stroke()


PICTURES = {
    "ServiceSelection_enterprise_": (50, 50, source_tile(symbol_building, False)),
    "ServiceSelection_ppl_": (50, 50, source_tile(symbol_pin, False)),
    "ServiceSelection_kvac_": (50, 50, source_tile(symbol_lock, False)),
    "ServiceDetails_BTN_Print_N_": (41, 40, button(BLUE, BLUE_DARK)),
    "ServiceDetails_BTN_Print_P_": (41, 40, button(BLUE_DARK, BLUE_DARK)),
    "ServiceDetails_BTN_Gray_N_": (41, 40, button(GREY, GREY_DARK)),
    "ServiceDetails_BTN_Gray_P_": (41, 40, button(GREY_DARK, GREY_DARK)),
    "notifications_PROC_": (320, 60, banner((0.22, 0.29, 0.38), (0.14, 0.19, 0.26))),
    "notifications_PROC_tall_": (320, 90, banner((0.22, 0.29, 0.38), (0.14, 0.19, 0.26))),
    "notifications_GREENCARD_": (320, 60, banner((0.20, 0.66, 0.33), (0.13, 0.52, 0.25))),
    "notifications_ALERT_": (320, 60, banner((0.95, 0.61, 0.07), (0.83, 0.48, 0.02))),
    "notifications_CRITICAL_": (320, 60, banner((0.86, 0.22, 0.20), (0.70, 0.13, 0.12))),
    "icon_info_": (30, 30, badge("info")),
    "KV_Icon_normal_": (30, 30, badge("check")),
    "KV_Icon_alerta_": (30, 30, badge("alert")),
    "KV_Icon_error_": (30, 30, badge("error")),
    "icon_airprint": (40, 40, printer),
    "sections_bkg_gradiente_": (310, 44, gradient_strip),
    "1x1": (1, 1, clear),
    "KV_Lumora_enterprise_logo_": (160, 30, wordmark(20, BLUE)),
    "settings_": (24, 24, gear),
    "btn_top_back_": (24, 24, back_chevron),
    "Dashboard_Printouts_ico": (24, 24, printouts),
    "bkg_full_": (32, 32, backdrop),
    "Default": (320, 480, splash),
    "Default-568h": (320, 568, splash),
    "pluginDummy": (86, 64, source_tile(symbol_unknown, False)),
    "pluginDummy~ipad": (164, 144, source_tile(symbol_unknown, False, 40)),
    "icon_trust_small": (32, 32, filled_badge("check", (0.0, 0.52, 0.14))),
    "icon_warning_small": (32, 32, filled_badge("alert", (0.97, 0.58, 0.12))),
    # The connection security details: the same badges at the screen's size.
    "icon_trust_big": (60, 60, enlarged(filled_badge("check", (0.0, 0.52, 0.14)), 32)),
    "icon_warning_big": (60, 60, enlarged(filled_badge("alert", (0.97, 0.58, 0.12)), 32)),
    "icon_fails_small": (40, 40, filled_badge("error", (0.86, 0.22, 0.20))),
    "enterprise_ico": (55, 55, service_tile("building", (0.0, 0.59, 0.84))),
    "ppl_ico": (55, 55, service_tile("pin", (0.20, 0.66, 0.33))),
    "icon_kvac_server": (55, 55, service_tile("server", (0.42, 0.42, 0.44))),
}

SOURCES = {
    "mail": symbol_mail, "PICTURE": symbol_picture, "clip": symbol_clipboard, "files": symbol_files,
    "WEB": symbol_web, "dropbox": symbol_dropbox, "box": symbol_box,
}
for _name, _symbol in SOURCES.items():
    for _hl in (False, True):
        _base = "__ico_%s%s_" % (_name, "H" if _hl else "")
        PICTURES[_base] = (86, 64, source_tile(_symbol, _hl))
        # Screens 568 points high have taller buttons.
        PICTURES[_base + "4"] = (86, 74, source_tile(_symbol, _hl))
        # Tablets take their own larger tiles, with the label inside.
        PICTURES[_base + "~ipad"] = (164, 144, source_tile(_symbol, _hl, 40))


# --- the photo source ----------------------------------------------------------

def list_row(highlighted):
    """An album row's background: light, or blue while the finger is on it."""
    def paint(cr, w, h):
        g = cairo.LinearGradient(0, 0, 0, h)
        if highlighted:
            g.add_color_stop_rgb(0, 0.16, 0.56, 0.93)
            g.add_color_stop_rgb(1, 0.02, 0.40, 0.82)
        else:
            g.add_color_stop_rgb(0, 0.99, 0.99, 0.99)
            g.add_color_stop_rgb(1, 0.93, 0.94, 0.95)
        cr.rectangle(0, 0, w, h)
        cr.set_source(g)
        cr.fill()
        cr.rectangle(0, h - 1, w, 1)
        cr.set_source_rgb(0.78, 0.79, 0.80)
        cr.fill()
    return paint


def plain_row(cr, w, h):
    """A file row not chosen: white, with the line beneath."""
    cr.rectangle(0, 0, w, h)
    cr.set_source_rgb(1, 1, 1)
    cr.fill()
    cr.rectangle(0, h - 1, w, 1)
    cr.set_source_rgb(0.85, 0.86, 0.87)
    cr.fill()


def empty_pane(symbol):
    """The large grey picture of a pane or album with nothing in it."""
    def paint(cr, w, h):
        cr.set_source_rgb(0.62, 0.63, 0.65)
        cr.set_line_width(5)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        symbol(cr, w / 2, h / 2, min(w / 34.0, h / 25.0))
    return paint


def check_disc(cr, w, h):
    """The mark on a chosen thumbnail: a white check on a blue disc."""
    c = w / 2
    cr.arc(c, c, c - 1, 0, 2 * math.pi)
    cr.set_source_rgb(*BLUE)
    cr.fill_preserve()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1.5)
    cr.stroke()
    cr.set_line_width(2.5)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(c - 5, c)
    cr.line_to(c - 1.5, c + 4)
    cr.line_to(c + 5.5, c - 4)
    cr.stroke()


def count_banner(cr, w, h):
    """The strip that counts the chosen photos, at the bottom of the photo screens."""
    banner((0.24, 0.25, 0.27), (0.10, 0.11, 0.12))(cr, w, h)


def camera_button(pressed):
    def paint(cr, w, h):
        top, bottom = ((0.30, 0.31, 0.34), (0.16, 0.17, 0.19)) if not pressed else \
            ((0.08, 0.40, 0.80), (0.02, 0.28, 0.62))
        banner(top, bottom)(cr, w, h)
        cr.rectangle(w - 1, 0, 1, h)
        cr.set_source_rgba(1, 1, 1, 0.2)
        cr.fill()
        cx, cy = w / 2, h / 2 + 1
        cr.set_source_rgb(*WHITE)
        rounded(cr, cx - 13, cy - 8, 26, 17, 3)
        cr.fill()
        cr.rectangle(cx - 5, cy - 11, 10, 4)
        cr.fill()
        cr.arc(cx, cy + 0.5, 5.5, 0, 2 * math.pi)
        cr.set_source_rgb(*bottom)
        cr.fill()
        cr.arc(cx, cy + 0.5, 3, 0, 2 * math.pi)
        cr.set_source_rgb(*WHITE)
        cr.fill()
    return paint


def small_photo(cr, w, h):
    """The small white picture beside the count."""
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(1.2)
    cr.rectangle(1, 2, w - 2, h - 4)
    cr.stroke()
    cr.move_to(2, h - 3)
    cr.line_to(w * 0.45, h * 0.45)
    cr.line_to(w - 2, h - 3)
    cr.close_path()
    cr.fill()


def close_mark(cr, w, h):
    """The close mark at the corner of the photo preview."""
    c = w / 2
    cr.arc(c, c, c - 2, 0, 2 * math.pi)
    cr.set_source_rgb(0.1, 0.1, 0.1)
    cr.fill_preserve()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2.5)
    cr.stroke()
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_width(3)
    cr.move_to(c - 6, c - 6)
    cr.line_to(c + 6, c + 6)
    cr.move_to(c + 6, c - 6)
    cr.line_to(c - 6, c + 6)
    cr.stroke()


PICTURES.update({
    "list_bkg_NORMAL_": (320, 76, list_row(False)),
    "list_bkg_NORMAL_H_": (320, 76, list_row(True)),
    "empt_IMAGES_": (210, 155, empty_pane(symbol_picture)),
    "empty_EMAIL_": (210, 155, empty_pane(symbol_mail)),
    "empty_FILES_": (210, 155, empty_pane(symbol_files)),
    "list_bkg_UNSELECTED_": (320, 76, plain_row),
    "select_": (24, 24, check_disc),
    "image_selected_BKG_large_": (320, 40, count_banner),
    "image_selected_BKG_": (320, 33, count_banner),
    "image_selected_BKG_N": (60, 40, camera_button(False)),
    "image_selected_BKG_P": (60, 40, camera_button(True)),
    "image_selected_": (13, 13, small_photo),
    "close_": (34, 34, close_mark),
})

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from result_rows import PICTURES as RESULT_ROW_PICTURES  # noqa: E402
PICTURES.update(RESULT_ROW_PICTURES)
from directory_grid import PICTURES as DIRECTORY_GRID_PICTURES  # noqa: E402
PICTURES.update(DIRECTORY_GRID_PICTURES)
from nearby_panel import PICTURES as NEARBY_PANEL_PICTURES  # noqa: E402
PICTURES.update(NEARBY_PANEL_PICTURES)


# The tabs of the select-printer screen and its navigation bar's refresh button.
from bar_pictures import PICTURES as BAR_PICTURES  # noqa: E402
PICTURES.update(BAR_PICTURES)


# The details page of a print service: its header, buttons, rows and file kinds.
from service_details import PICTURES as SERVICE_DETAILS_PICTURES  # noqa: E402
PICTURES.update(SERVICE_DETAILS_PICTURES)


# The job list: its rows' status marks, the checkout row and the retry button.
from job_list import PICTURES as JOB_LIST_PICTURES  # noqa: E402
PICTURES.update(JOB_LIST_PICTURES)


# The job detail page: the cancel button and the disabled round buttons.
from job_detail import PICTURES as JOB_DETAIL_PICTURES  # noqa: E402
PICTURES.update(JOB_DETAIL_PICTURES)


# The heads of the destinations that take only some of the pending files, or none.
PICTURES.update({
    "status_alert_": (20, 20, filled_badge("alert", (0.97, 0.58, 0.12))),
    "status_error_": (20, 20, filled_badge("error", (0.86, 0.22, 0.20))),
})


# The file list's heads.
from file_list import PICTURES as FILE_LIST_PICTURES  # noqa: E402
PICTURES.update(FILE_LIST_PICTURES)


# The icons of a location's pages.
from section_icons import PICTURES as SECTION_ICON_PICTURES  # noqa: E402
PICTURES.update(SECTION_ICON_PICTURES)

# The inbox rows' attachment badges.
from mail_inbox import PICTURES as MAIL_INBOX_PICTURES  # noqa: E402
PICTURES.update(MAIL_INBOX_PICTURES)


def add_row(cr, w, h):
    """A plus in a round blue badge: the add row of the mail accounts."""
    blue = (66 / 255.0, 95 / 255.0, 143 / 255.0)
    cr.set_source_rgb(*blue)
    cr.arc(w / 2, h / 2, min(w, h) / 2 - 1, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(1, 1, 1)
    cr.set_line_width(2.5)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(w / 2, 6.5)
    cr.line_to(w / 2, h - 6.5)
    cr.move_to(6.5, h / 2)
    cr.line_to(w - 6.5, h / 2)
    cr.stroke()


PICTURES["add_"] = (24, 24, add_row)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "Resources", "Images")
    os.makedirs(out, exist_ok=True)
    for name, (w, h, paint) in sorted(PICTURES.items()):
        for scale, suffix in ((1, ""), (2, "@2x")):
            surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w * scale, h * scale)
            cr = cairo.Context(surface)
            cr.scale(scale, scale)
            paint(cr, w, h)
            surface.write_to_png(os.path.join(out, name + suffix + ".png"))
    print("drew %d pictures into %s" % (len(PICTURES), os.path.normpath(out)))


if __name__ == "__main__":
    main()
