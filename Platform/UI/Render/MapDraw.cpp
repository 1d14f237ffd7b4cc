// The map stand-in's pictures: the canvas with its graticule and scale bar,
// the pins, the user's dot and the callout bubble.
#include <cairo.h>
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <numbers>

#include "Platform/UI/AnnotationView.h"
#include "Platform/UI/MapCalloutView.h"
#include "Platform/UI/MapView.h"
#include "Platform/UI/Render/DrawContext.h"

namespace platform {

namespace {

constexpr Color kMapLand{238, 235, 226, 255};
constexpr Color kGraticule{206, 201, 188, 255};
constexpr Color kScaleInk{70, 70, 70, 255};
constexpr Color kUserBlue{0, 122, 255, 255};
constexpr Color kUserHalo{0, 122, 255, 46};
constexpr Color kMapWhite{255, 255, 255, 255};
constexpr Color kCalloutBorder{160, 160, 160, 255};
constexpr Color kNeedle{120, 120, 120, 255};

// The round step of 1, 2 or 5 times a power of ten at most `most`.
double roundStepAtMost(double most) {
    // Written as a negation so that NaN fails too. Callers take 0 as "draw nothing"; a zero step
    // would keep the graticule's loops from ending.
    if (!(most > 0) || !std::isfinite(most)) return 0;
    // For 340 the power is 100: 500 is too much, 200 fits. For 0.07 it is 0.01, which gives 0.05.
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    for (double factor : {5.0, 2.0, 1.0}) {
        if (factor * power <= most) return factor * power;
    }
    // Reached only through rounding: just under a power of ten, log10 can round up to the whole
    // number, and then even factor 1 is too large.
    return power;
}

std::string scaleBarText(double meters) {
    if (meters >= 1000) return fmt::format("{:g} km", meters / 1000);
    return fmt::format("{:g} m", meters);
}

// Lines of equal latitude and longitude at round steps, about five across.
void drawGraticule(const MapView& map, DrawContext& context) {
    const Rect b = map.bounds();
    const MapProjection projection = map.projection();
    const LocationCoordinate2D topLeft = projection.coordinateForPoint({b.minX(), b.minY()});
    const LocationCoordinate2D bottomRight = projection.coordinateForPoint({b.maxX(), b.maxY()});
    // A quarter of the span, rounded down to a round step: a span of 1 degree gives 0.25, so lines
    // every 0.2.
    const double latitudeStep = roundStepAtMost((topLeft.latitude - bottomRight.latitude) / 4);
    double longitudeSpan = bottomRight.longitude - topLeft.longitude;
    // The view crosses the 180th meridian: from 170 to -170 the difference is -340, and the real
    // span 20.
    if (longitudeSpan < 0) longitudeSpan += 360;
    const double longitudeStep = roundStepAtMost(longitudeSpan / 4);
    const double width = context.hairline() * 1.5;
    if (latitudeStep > 0) {
        // Starts at the first multiple of the step inside the view, so the lines keep to the same
        // latitudes while the map moves.
        for (double lat = std::ceil(bottomRight.latitude / latitudeStep) * latitudeStep;
             lat <= topLeft.latitude; lat += latitudeStep) {
            const double y = projection.pointForCoordinate({lat, topLeft.longitude}).y;
            context.line({b.minX(), y}, {b.maxX(), y}, kGraticule, width);
        }
    }
    if (longitudeStep > 0) {
        const double first = std::ceil(topLeft.longitude / longitudeStep) * longitudeStep;
        // Past the 180th meridian the longitude counts on, 185 rather than -175, so that the
        // comparison with the end still holds.
        for (double lon = first; lon <= topLeft.longitude + longitudeSpan; lon += longitudeStep) {
            const double x = projection.pointForCoordinate({topLeft.latitude, lon}).x;
            context.line({x, b.minY()}, {x, b.maxY()}, kGraticule, width);
        }
    }
}

// A round distance at most a third of the width, at the bottom left.
void drawScaleBar(const MapView& map, DrawContext& context) {
    const Rect b = map.bounds();
    const double metersPerPoint = map.projection().metersPerPoint();
    // At 10 metres a point and 320 points across, a third is about 1067 m: the bar stands for 1000
    // m, is 100 points long and reads "1 km".
    const double meters = roundStepAtMost(b.width() / 3 * metersPerPoint);
    if (meters <= 0) return;
    const double length = meters / metersPerPoint;
    constexpr double kLeft = 10;
    const double y = b.maxY() - 12;
    context.fillRect(Rect::make(kLeft - 3, y - 18, length + 6, 24), Color{255, 255, 255, 170}, 3);
    context.line({kLeft, y}, {kLeft + length, y}, kScaleInk, 2);
    context.line({kLeft, y - 5}, {kLeft, y + 1}, kScaleInk, 1.5);
    context.line({kLeft + length, y - 5}, {kLeft + length, y + 1}, kScaleInk, 1.5);
    TextStyle style;
    style.fontSize = 10;
    style.color = kScaleInk;
    // At least 60 points of room, since drawText would end the label with an ellipsis over a short
    // bar.
    context.drawText(scaleBarText(meters), Rect::make(kLeft, y - 17, std::max(length, 60.0), 13), style);
}

}  // namespace

// Later drawings cover earlier ones, so the land comes first and the scale bar last. The renderer
// paints subviews after this, over all of it.
void MapView::draw(DrawContext& context) const {
    context.fillRect(bounds(), kMapLand);
    drawGraticule(*this, context);
    // How far off the dot may be, as a pale disc under it.
    if (showsUserLocation_ && userLocation_->location() && userLocation_->location()->horizontalAccuracy) {
        // Metres to points: an accuracy of 65 m at 5 metres a point is a radius of 13. A disc no
        // larger than the dot is left out, as is an infinite radius.
        const double radius = *userLocation_->location()->horizontalAccuracy / projection().metersPerPoint();
        if (radius > UserLocationView::kDiameter / 2 && std::isfinite(radius))
            context.fillCircle(convertCoordinateToPoint(userLocation_->coordinate()), radius, kUserHalo);
    }
    drawScaleBar(*this, context);
}

void PinAnnotationView::draw(DrawContext& context) const {
    const Rect b = bounds();
    const Point tip{b.midX(), b.maxY()};
    // The needle goes first, so that the head covers its upper end; its tip is the bottom centre
    // of the bounds.
    context.line({tip.x, kHeadCenter.y}, tip, kNeedle, 2);
    const Color color = colorOf(pinColor_);
    context.fillCircle(kHeadCenter, kHeadRadius, color);
    // A glint, so the head reads as round.
    context.fillCircle({kHeadCenter.x - 2.5, kHeadCenter.y - 2.5}, 2, Color{255, 255, 255, 150});
}

void UserLocationView::draw(DrawContext& context) const {
    const Point c = bounds().center();
    // Three discs, largest first: a faint dark rim 1 point wide, a white ring of 3 points, and the
    // blue centre.
    context.fillCircle(c, kDiameter / 2, Color{0, 0, 0, 40});
    context.fillCircle(c, kDiameter / 2 - 1, kMapWhite);
    context.fillCircle(c, kDiameter / 2 - 4, kUserBlue);
}

void MapCalloutView::draw(DrawContext& context) const {
    const Rect b = bounds();
    // The box leaves the lowest kArrowHeight points of the bounds to the arrow.
    const Rect box = Rect::make(b.minX(), b.minY(), b.width(), b.height() - kArrowHeight);
    cairo_t* cr = context.cairo();
    // The bubble and its arrow as one outline.
    context.roundedRectPath(box, 8);
    // Adds a second closed figure to the path, so it must follow roundedRectPath, which starts a
    // new one. The base lies 1 point inside the box so that the two overlap.
    cairo_move_to(cr, arrowX() - kArrowHalfWidth, box.maxY() - 1);
    cairo_line_to(cr, arrowX(), b.maxY());
    cairo_line_to(cr, arrowX() + kArrowHalfWidth, box.maxY() - 1);
    cairo_close_path(cr);
    context.setColor(kMapWhite);
    // Keeps the path, which the border's stroke below needs again.
    cairo_fill_preserve(cr);
    context.setColor(kCalloutBorder);
    cairo_set_line_width(cr, context.hairline() * 2);
    cairo_stroke(cr);
    // The arrow's base inside the box, without the border across it.
    context.fillRect(Rect::make(arrowX() - kArrowHalfWidth + 1, box.maxY() - 2, 2 * kArrowHalfWidth - 2, 2),
                     kMapWhite);
}

}  // namespace platform
