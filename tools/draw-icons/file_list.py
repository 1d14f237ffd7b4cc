"""The file list of a print: the band behind its heads (the selection's
summary, the files the printer refuses), stretched to each head's height."""
import cairo


def alert_band(cr, w, h):
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, 0.97, 0.96, 0.93)
    g.add_color_stop_rgb(1, 0.92, 0.91, 0.88)
    cr.rectangle(0, 0, w, h)
    cr.set_source(g)
    cr.fill()
    cr.rectangle(0, h - 1, w, 1)
    cr.set_source_rgb(0.80, 0.78, 0.74)
    cr.fill()


PICTURES = {
    "list_bkg_ALERT_": (320, 50, alert_band),
}
