"""The pictures of a print service's details page.

draw-icons.py adds PICTURES to its own table. They keep the look of the rest:
flat shapes, the application's blue, light tiles with a faint border, grey
chevrons that turn white while a finger is on their row. The file-list row
names what is waiting to print by a page in the colour of its kind.
"""
import math

import cairo

from shapes import chevron, framed, rounded

BLUE = (0.0, 0.478, 1.0)
BLUE_DARK = (0.0, 0.36, 0.80)
WHITE = (1.0, 1.0, 1.0)
BORDER = (0.80, 0.82, 0.84)
CHEVRON_GREY = (0.70, 0.70, 0.73)
STAR_GREY = (0.62, 0.63, 0.65)
STAR_YELLOW = (1.0, 0.80, 0.0)
STAR_EDGE = (0.90, 0.62, 0.0)


def icon_base(cr, w, h):
    """The light tile a service's icon sits on."""
    rounded(cr, 0.5, 0.5, w - 1, h - 1, 9)
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, *WHITE)
    g.add_color_stop_rgb(1, 0.94, 0.95, 0.96)
    cr.set_source(g)
    cr.fill_preserve()
    cr.set_source_rgb(*BORDER)
    cr.set_line_width(1)
    cr.stroke()


def star_path(cr, cx, cy, outer):
    """A five-pointed star, a point upwards."""
    inner = outer * 0.40
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / 5
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        if i == 0:
            cr.move_to(x, y)
        else:
            cr.line_to(x, y)
    cr.close_path()


def star(filled):
    """The favourite mark: about 26 points wide, centred in its frame."""
    def paint(cr, w, h):
        outer = 13.0 / math.sin(math.radians(72))
        # The star reaches `outer` above its centre and less below it: its
        # box is centred, not its centre.
        cy = h / 2 + outer * (1 - math.cos(math.radians(36))) / 2
        star_path(cr, w / 2, cy, outer)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        if filled:
            cr.set_source_rgb(*STAR_YELLOW)
            cr.fill_preserve()
            cr.set_source_rgb(*STAR_EDGE)
            cr.set_line_width(1)
        else:
            cr.set_source_rgb(*STAR_GREY)
            cr.set_line_width(1.5)
        cr.stroke()
    return paint


def swap_arrows(cr, w, h):
    """Two arrows passing each other: another printer."""
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    head = 4
    for y, start, end in ((h * 0.32, 3, w - 3), (h * 0.68, w - 3, 3)):
        way = 1 if end > start else -1
        cr.move_to(start, y)
        cr.line_to(end, y)
        cr.move_to(end - way * head, y - head)
        cr.line_to(end, y)
        cr.line_to(end - way * head, y + head)
        cr.stroke()


def info_button(pressed):
    """An "i" in a ring, in the middle of a frame large enough for a finger."""
    def paint(cr, w, h):
        colour = BLUE_DARK if pressed else BLUE
        c, r = w / 2, 11
        cr.arc(c, h / 2, r, 0, 2 * math.pi)
        if pressed:
            cr.set_source_rgba(*colour, 0.15)
            cr.fill_preserve()
        cr.set_source_rgb(*colour)
        cr.set_line_width(2)
        cr.stroke()
        cr.arc(c, h / 2 - 5, 1.5, 0, 2 * math.pi)
        cr.fill()
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_line_width(2.2)
        cr.move_to(c, h / 2 - 1)
        cr.line_to(c, h / 2 + 6)
        cr.stroke()
    return paint


def page_path(cr, x, y, w, h, fold):
    """A sheet with its top right corner folded."""
    cr.move_to(x, y)
    cr.line_to(x + w - fold, y)
    cr.line_to(x + w, y + fold)
    cr.line_to(x + w, y + h)
    cr.line_to(x, y + h)
    cr.close_path()


def glyph_lines(cr, x, y, w, h):
    for i in range(4):
        cr.rectangle(x, y + i * h / 4, w if i < 3 else w * 0.6, 1.2)
    cr.fill()


def glyph_photo(cr, x, y, w, h):
    cr.move_to(x, y + h)
    cr.line_to(x + w * 0.38, y + h * 0.35)
    cr.line_to(x + w * 0.62, y + h * 0.70)
    cr.line_to(x + w * 0.78, y + h * 0.50)
    cr.line_to(x + w, y + h)
    cr.close_path()
    cr.fill()
    cr.arc(x + w * 0.78, y + h * 0.12, 1.4, 0, 2 * math.pi)
    cr.fill()


def glyph_grid(cr, x, y, w, h):
    cr.set_line_width(1)
    cr.rectangle(x + 0.5, y + 0.5, w - 1, h - 1)
    for i in (1, 2):
        cr.move_to(x + i * w / 3, y)
        cr.line_to(x + i * w / 3, y + h)
        cr.move_to(x, y + i * h / 3)
        cr.line_to(x + w, y + i * h / 3)
    cr.stroke()


def glyph_pie(cr, x, y, w, h):
    cx, cy, r = x + w / 2, y + h / 2, min(w, h) / 2
    cr.move_to(cx, cy)
    cr.arc(cx, cy, r, -math.pi / 2, math.pi)
    cr.close_path()
    cr.fill()
    cr.move_to(cx - 1, cy - 1)
    cr.arc(cx - 1, cy - 1, r, math.pi, 3 * math.pi / 2)
    cr.close_path()
    cr.fill()


def glyph_pdf(cr, x, y, w, h):
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(5.5)
    ext = cr.text_extents("PDF")
    cr.move_to(x + (w - ext.width) / 2 - ext.x_bearing, y + (h - ext.height) / 2 - ext.y_bearing)
    cr.show_text("PDF")


def document(colour, glyph):
    """A page of the kind's colour with a white sign of what it holds."""
    def paint(cr, w, h):
        x, y, pw, ph, fold = 4, 1, w - 8, h - 2, 6
        page_path(cr, x, y, pw, ph, fold)
        cr.set_source_rgb(*colour)
        cr.fill()
        cr.move_to(x + pw - fold, y)
        cr.line_to(x + pw - fold, y + fold)
        cr.line_to(x + pw, y + fold)
        cr.close_path()
        cr.set_source_rgba(*WHITE, 0.45)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        glyph(cr, x + 3, y + 9, pw - 6, ph - 13)
    return paint


def page_stack(cr, w, h):
    """Pages of several kinds: three sheets, one behind the other."""
    for i, shade in enumerate((0.78, 0.86, 1.0)):
        x, y = 2 + i * 3, 1 + (2 - i) * 2 + i
        page_path(cr, x, y, 13, 17, 4)
        cr.set_source_rgb(shade, shade, shade)
        cr.fill_preserve()
        cr.set_source_rgb(0.45, 0.50, 0.56)
        cr.set_line_width(1)
        cr.stroke()
    cr.set_source_rgb(*BLUE)
    for i in range(3):
        cr.rectangle(10, 11 + i * 3, 7 if i < 2 else 4, 1)
    cr.fill()


def folder(cr, w, h):
    """A folder: a tab on the back leaf, the front leaf a little lighter."""
    back = (0.28, 0.56, 0.86)
    front = (0.42, 0.67, 0.93)
    rounded(cr, 1.5, 4, 9, 5, 1.5)
    cr.set_source_rgb(*back)
    cr.fill()
    rounded(cr, 1.5, 6, w - 3, h - 10, 2)
    cr.set_source_rgb(*back)
    cr.fill()
    rounded(cr, 1.5, 8.5, w - 3, h - 12.5, 2)
    cr.set_source_rgb(*front)
    cr.fill()


def row_chevron(colour):
    """The arrow at a row's right end."""
    def paint(cr, w, h):
        chevron(cr, w, h, colour, 5)
    return paint


PICTURES = {
    "Base_Icon_service_": (48, 48, icon_base),
    "fav_ok_": (32, 55, star(True)),
    "fav_no_": (32, 55, star(False)),
    "icon_change_printer": (22, 22, swap_arrows),
    "JobDetails__ServiceInfo2_N_": (42, 42, info_button(False)),
    "JobDetails__ServiceInfo2_P_": (42, 42, info_button(True)),
    "files_ico_doc_64_": (24, 24, document((0.17, 0.40, 0.78), glyph_lines)),
    "files_ico_image_64_": (24, 24, document((0.36, 0.70, 0.25), glyph_photo)),
    "files_ico_xls_64_": (24, 24, document((0.11, 0.50, 0.27), glyph_grid)),
    "files_ico_ppt_64_": (24, 24, document((0.93, 0.45, 0.13), glyph_pie)),
    "files_ico_pdf_64_": (24, 24, document((0.84, 0.16, 0.14), glyph_pdf)),
    "files_ico_all_": (24, 24, page_stack),
    # A folder of a cloud storage's listing.
    "files_ico_FOLDER_64_": (24, 24, folder),
    # The file rows' plain text and any other kind of file.
    "files_ico_txt_64_": (24, 24, document((0.45, 0.50, 0.56), glyph_lines)),
    "icon_Email_other_64_": (24, 24, document((0.62, 0.63, 0.65), glyph_lines)),
    # The file row's button that opens the file's preview.
    "btn_file_info_": (44, 44, info_button(False)),
    "lista_seta_N_": (13, 13, row_chevron(CHEVRON_GREY)),
    "lista_seta_P_": (13, 13, row_chevron(WHITE)),
    # A row's background. Its corners lie within ten points of each end, so it
    # stretches to any width with caps of that size.
    "ServiceDetails_BTN_more_N_": (300, 66, framed(WHITE, BORDER, 8)),
    "ServiceDetails_BTN_more_H_": (300, 66, framed((0.86, 0.93, 1.0), (0.62, 0.78, 0.96), 8)),
}
