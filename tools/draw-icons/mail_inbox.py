"""The inbox rows' attachment badges: a small page per kind of part."""
from service_details import document, glyph_lines, glyph_pdf, glyph_photo, glyph_pie

PICTURES = {
    "icon_Email_office_": (20, 20, document((0.17, 0.40, 0.78), glyph_pie)),
    "icon_Email_pdf_": (20, 20, document((0.84, 0.16, 0.14), glyph_pdf)),
    "icon_Email_image_": (20, 20, document((0.36, 0.70, 0.25), glyph_photo)),
    "icon_Email_other_": (20, 20, document((0.62, 0.63, 0.65), glyph_lines)),
}
