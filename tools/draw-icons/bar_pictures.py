"""The pictures of the select-printer screen's bars.

draw-icons.py adds PICTURES to its own table. A tab's picture is 30 points
square: drawn in outline and grey while its tab is not chosen, and filled in
the tab bar's blue (the "P_" variant) while it is, so the chosen tab reads at
a glance. The refresh button of a navigation bar matches the back button
("btn_top_back_"): 24 points, a blue line 2.5 points wide with round ends.
"""
import math

import cairo

from shapes import rounded

TAB_GREY = (146 / 255.0, 146 / 255.0, 146 / 255.0)
TAB_BLUE = (0.0, 150 / 255.0, 214 / 255.0)
BAR_BLUE = (0.0, 0.478, 1.0)
WHITE = (1.0, 1.0, 1.0)
LINE = 1.5


def _finish(cr, colour, filled):
    """Fills the path, or strokes it inside the outline's width."""
    cr.set_source_rgb(*colour)
    if filled:
        cr.fill()
    else:
        cr.set_line_width(LINE)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.stroke()


def providers(colour, filled):
    """Four rounded squares in a grid: the directories of printers."""
    def paint(cr, w, h):
        side, gap = 10.5, 3.0
        left = (w - 2 * side - gap) / 2
        for row in range(2):
            for col in range(2):
                rounded(cr, left + col * (side + gap), left + row * (side + gap), side, side, 2.5)
        _finish(cr, colour, filled)
    return paint


def pin(colour, filled):
    """A location pin: printers near here."""
    def paint(cr, w, h):
        cx, cy, r = w / 2, 11.5, 7.5
        # The round head narrows to a point at the bottom.
        spread = math.radians(40)
        cr.new_sub_path()
        cr.arc(cx, cy, r, math.pi / 2 + spread, math.pi / 2 - spread + 2 * math.pi)
        cr.line_to(cx, h - 3)
        cr.close_path()
        _finish(cr, colour, filled)
        cr.arc(cx, cy, 2.8, 0, 2 * math.pi)
        if filled:
            cr.set_source_rgb(*WHITE)
            cr.fill()
        else:
            _finish(cr, colour, False)
    return paint


def star(colour, filled):
    """A five-pointed star: the shortcuts kept."""
    def paint(cr, w, h):
        cx, cy = w / 2, h / 2 + 1
        outer, inner = 12.5, 5.2
        cr.new_path()
        for i in range(10):
            radius = outer if i % 2 == 0 else inner
            angle = -math.pi / 2 + i * math.pi / 5
            cr.line_to(cx + radius * math.cos(angle), cy + radius * math.sin(angle))
        cr.close_path()
        _finish(cr, colour, filled)
    return paint


def folded_map(colour, filled):
    """A map folded in three panels, the middle one set back."""
    def paint(cr, w, h):
        top, bottom = 6.0, h - 6.0
        xs = [3.5, 11.0, 19.0, w - 3.5]
        drop = 2.5
        # The panels' top corners alternate up and down along the folds.
        ups = [top + drop, top, top + drop, top]
        cr.new_path()
        for x, y in zip(xs, ups):
            cr.line_to(x, y)
        for x, y in zip(reversed(xs), reversed(ups)):
            cr.line_to(x, y + (bottom - top) - drop)
        cr.close_path()
        _finish(cr, colour, filled)
        cr.set_line_width(1.2 if filled else LINE)
        cr.set_source_rgb(*(WHITE if filled else colour))
        for x, y in zip(xs[1:3], ups[1:3]):
            cr.move_to(x, y + (1.2 if filled else 0))
            cr.line_to(x, y + (bottom - top) - drop - (1.2 if filled else 0))
        cr.stroke()
    return paint


def refresh(cr, w, h):
    """A circular arrow: the list again, beside the navigation bar's title."""
    cx, cy, r = w / 2, h / 2 + 0.5, 7.0
    cr.set_source_rgb(*BAR_BLUE)
    cr.set_line_width(2.5)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    # Clockwise from the right round to the top, where the head points on.
    start, end = math.radians(-20), math.radians(265)
    cr.arc(cx, cy, r, start, end)
    cr.stroke()
    end_point = (cx + r * math.cos(end), cy + r * math.sin(end))
    along = (-math.sin(end), math.cos(end))
    outward = (math.cos(end), math.sin(end))
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.set_line_width(1.0)
    cr.move_to(end_point[0] + along[0] * 3.5, end_point[1] + along[1] * 3.5)
    for side in (1, -1):
        cr.line_to(end_point[0] - along[0] * 1.0 + side * outward[0] * 3.8,
                   end_point[1] - along[1] * 1.0 + side * outward[1] * 3.8)
    cr.close_path()
    cr.fill_preserve()
    cr.stroke()


def home(cr, w, h):
    """A house in the back button's line: leave for the dashboard."""
    cr.set_source_rgb(*BAR_BLUE)
    cr.set_line_width(2.5)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    # The roof, then the walls down to the floor.
    cr.move_to(3.5, 11.5)
    cr.line_to(w / 2, 4.0)
    cr.line_to(w - 3.5, 11.5)
    cr.stroke()
    cr.move_to(6.5, 10.0)
    cr.line_to(6.5, 20.0)
    cr.line_to(w - 6.5, 20.0)
    cr.line_to(w - 6.5, 10.0)
    cr.stroke()
    # The door.
    cr.set_line_width(2.0)
    cr.move_to(w / 2 - 2.0, 20.0)
    cr.line_to(w / 2 - 2.0, 15.0)
    cr.line_to(w / 2 + 2.0, 15.0)
    cr.line_to(w / 2 + 2.0, 20.0)
    cr.stroke()


PICTURES = {"btn_top_refresh_": (24, 24, refresh), "btn_top_home_": (24, 24, home)}
for _name, _shape in (("tab_dir_", providers), ("tab_near_", pin), ("tab_shortcut_", star),
                      ("tab_map_", folded_map)):
    PICTURES[_name] = (30, 30, _shape(TAB_GREY, False))
    PICTURES[_name + "P_"] = (30, 30, _shape(TAB_BLUE, True))
