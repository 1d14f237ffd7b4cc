"""The pictures of the job detail page's upload sections: the round cancel
button of a running upload and the disabled looks of both round buttons
(a tapped button stays disabled until the job's next state).

draw-icons.py adds PICTURES to its own table. The buttons share the job
list's ring, so the retry button looks the same on both screens.
"""
import cairo

from job_list import button_ring, reload_button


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


PICTURES = {
    "btn_details_CANCEL_N_": (44, 44, cancel_button(False)),
    "btn_details_CANCEL_P_": (44, 44, cancel_button(True)),
    "btn_details_CANCEL_UN_": (44, 44, cancel_button(False, disabled=True)),
    "btn_details_RELOAD_UN_": (44, 44, reload_button(False, disabled=True)),
}
