// Drawing of table rows: background, selection, separator and accessory.
#include <cairo.h>

#include <numbers>

#include "Platform/UI/Render/DrawContext.h"
#include "Platform/UI/Render/RenderParts.h"
#include "Platform/UI/TableViewCell.h"

namespace platform {

namespace {

void chevron(DrawContext& context, Point tip, Color color) {
    cairo_t* cr = context.cairo();
    cairo_new_path(cr);
    cairo_move_to(cr, tip.x - 4.5, tip.y - 6.5);
    cairo_line_to(cr, tip.x, tip.y);
    cairo_line_to(cr, tip.x - 4.5, tip.y + 6.5);
    context.setColor(color);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

}  // namespace

// The order matters: the selection goes over the ground, the separator over the selection so it
// stays seen in a selected row, and the delete control last.
void TableViewCell::draw(DrawContext& context) const {
    const Rect b = bounds();
    // A row is white unless it says otherwise (the renderer filled its own colour).
    if (!backgroundColor()) context.fillRect(b, Color{255, 255, 255, 255});
    if (selected_) context.fillRect(b, render::kSelection);
    const double line = context.hairline();
    // Starts 15 points in and runs to the right edge, lying inside the row's last hairline: a
    // 320-point row gets a 305-point line.
    if (!separatorHidden_)
        context.fillRect(Rect::make(15, b.maxY() - line, b.width() - 15, line), render::kSeparator);
    if (editControl_) {
        // The delete control: a red disc with a bar, turned upright while
        // the row offers its "Delete" button.
        cairo_t* cr = context.cairo();
        // With its radius of 10 the disc covers x from 9 to 29, centred in the row's height.
        const Point c{19, b.midY()};
        cairo_new_path(cr);
        cairo_arc(cr, c.x, c.y, 10, 0, 2 * std::numbers::pi);
        context.setColor(Color{255, 59, 48, 255});
        cairo_fill(cr);
        // The presence of the delete button is the only state read here; the bar is the same 11 x
        // 2 shape with its sides swapped.
        const bool upright = deleteButton_ != nullptr;
        context.fillRect(
            upright ? Rect::make(c.x - 1, c.y - 5.5, 2, 11) : Rect::make(c.x - 5.5, c.y - 1, 11, 2),
            Color{255, 255, 255, 255});
    }
}

// Draws the accessory from one anchor, 15 points in from the right edge at mid height; the shapes
// below are offsets from it, so moving the tip moves them all.
void TableViewCell::drawOver(DrawContext& context) const {
    const Rect b = bounds();
    const Point tip{b.maxX() - 15, b.midY()};
    const Color grey{199, 199, 204, 255};
    switch (accessory_) {
        case TableViewCellAccessoryType::None:
            break;
        case TableViewCellAccessoryType::DisclosureIndicator:
            chevron(context, tip, grey);
            break;
        case TableViewCellAccessoryType::DetailDisclosureButton: {
            chevron(context, tip, grey);
            // The ring of radius 10 spans from 34 to 14 points left of the tip, which leaves room
            // before the chevron's arms begin at 4.5.
            const Point info{tip.x - 24, tip.y};
            cairo_t* cr = context.cairo();
            cairo_new_path(cr);
            cairo_arc(cr, info.x, info.y, 10, 0, 2 * std::numbers::pi);
            context.setColor(render::kTint);
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
            TextStyle style;
            style.fontSize = 13;
            style.bold = true;
            style.color = render::kTint;
            style.alignment = TextAlignment::Center;
            // The 20 x 20 box is the ring's own bounding square, so centring the letter in it
            // centres it in the ring.
            context.drawText("i", Rect::make(info.x - 10, info.y - 10, 20, 20), style);
            break;
        }
        case TableViewCellAccessoryType::Checkmark: {
            cairo_t* cr = context.cairo();
            cairo_new_path(cr);
            // A short stroke down to the right, then a long one up, ending a point past the tip
            // the chevron uses.
            cairo_move_to(cr, tip.x - 12, tip.y);
            cairo_line_to(cr, tip.x - 7, tip.y + 5);
            cairo_line_to(cr, tip.x + 1, tip.y - 6);
            context.setColor(render::kTint);
            cairo_set_line_width(cr, 2);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(cr);
            break;
        }
    }
}

}  // namespace platform
