// Drawing of the bars a screen places itself: the tab bar at its bottom and
// the search bar above a list.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/UI/Render/DrawContext.h"
#include "Platform/UI/Render/RenderParts.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/TabBar.h"

namespace platform {

namespace {

// Also the step from the row's top down to the title, so changing it moves the title and the
// centring in TabBar::draw with it.
constexpr double kTabPictureSide = 30;
constexpr double kTabTitleSize = 10;
constexpr double kTabTitleHeight = 13;
// The picture and the title under it, together, centred in the bar's height.
constexpr double kTabContentHeight = kTabPictureSide + 1 + kTabTitleHeight;
constexpr Color kTabTitleGrey{146, 146, 146, 255};
constexpr Color kSearchBarGrey{201, 201, 206, 255};
constexpr Color kSearchFieldWhite{255, 255, 255, 255};
constexpr Color kMagnifierGrey{142, 142, 147, 255};

// A picture at its own size in a square, made smaller when it would not fit.
Rect fittedPicture(const ResizableImage& picture, Rect square) {
    // An empty size would be divided by below; the whole square is returned instead.
    Size size = picture.size();
    if (size.width <= 0 || size.height <= 0) return square;
    // The 1.0 keeps small pictures from growing. A 60 x 40 picture in a 30-point square gets f =
    // min(1, 0.5, 0.75) = 0.5 and is laid out as 30 x 20 in the middle; a 20 x 20 one keeps its
    // size.
    const double f = std::min({1.0, square.width() / size.width, square.height() / size.height});
    size = {size.width * f, size.height * f};
    return Rect::make(square.midX() - size.width / 2, square.midY() - size.height / 2, size.width,
                      size.height);
}

}  // namespace

// Paints the bar's ground and top hairline, then each item's picture and title. pictures_ is read
// by the same index as items_, so the two lists must stay the same length and in the same order.
void TabBar::draw(DrawContext& context) const {
    const Rect b = bounds();
    if (!backgroundColor()) context.fillRect(b, render::kBarBackground);
    context.fillRect(Rect::make(0, 0, b.width(), context.hairline()), render::kBarHairline);
    // Rounded down so the row starts on a whole point: the content is 44 high, so a 49-point bar
    // gives 2.5, then 2. A bar lower than the content starts at 0 and not above its edge.
    const double top = std::max(0.0, std::floor((b.height() - kTabContentHeight) / 2));
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Rect item = itemFrame(i);
        const bool chosen = items_[i] == selected_;
        const ItemPictures& pictures = pictures_[i];
        const ResizableImage& picture =
            chosen && !pictures.chosen.isEmpty() ? pictures.chosen : pictures.normal;
        if (!picture.isEmpty()) {
            const Rect square =
                Rect::make(item.midX() - kTabPictureSide / 2, top, kTabPictureSide, kTabPictureSide);
            context.drawResizableImage(picture, fittedPicture(picture, square));
        }
        TextStyle style;
        style.fontSize = kTabTitleSize;
        style.color = chosen ? tint_ : kTabTitleGrey;
        style.alignment = TextAlignment::Center;
        style.maxLines = 1;
        // Two points are left free on each side so neighbouring titles do not touch; the max keeps
        // the width from going negative on very narrow items.
        context.drawText(items_[i]->title(),
                         Rect::make(item.minX() + 2, top + kTabPictureSide + 1,
                                    std::max(0.0, item.width() - 4), kTabTitleHeight),
                         style);
    }
}

// The ground and bottom hairline come first, then the rounded field box over them, then the
// magnifier in the box's left end.
void SearchBar::draw(DrawContext& context) const {
    const Rect b = bounds();
    if (!backgroundColor()) context.fillRect(b, kSearchBarGrey);
    context.fillRect(Rect::make(0, b.height() - context.hairline(), b.width(), context.hairline()),
                     render::kBarHairline);
    const Rect box = searchFieldBox();
    context.fillRect(box, kSearchFieldWhite, 5);
    // The magnifier reaches about 20 points into the box, so a narrower box is left plain.
    if (box.width() < 20) return;
    // The magnifier: a ring and its handle, down to the right.
    const Point ring{box.minX() + 12, box.midY() - 1.5};
    constexpr double kRadius = 4.5;
    cairo_t* cr = context.cairo();
    // Drops any path left on the shared cairo context; otherwise the arc would be joined to its
    // last point by a line.
    cairo_new_path(cr);
    cairo_arc(cr, ring.x, ring.y, kRadius, 0, 2 * std::numbers::pi);
    context.setColor(kMagnifierGrey);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The ring's point at 45 degrees: 4.5 x 0.707 is about 3.18 right of and below the centre, so
    // the handle starts on the ring and not inside it.
    const double edge = kRadius * std::numbers::sqrt2 / 2;
    context.line(Point{ring.x + edge, ring.y + edge}, Point{ring.x + edge + 3.5, ring.y + edge + 3.5},
                 kMagnifierGrey, 1.8);
}

}  // namespace platform
