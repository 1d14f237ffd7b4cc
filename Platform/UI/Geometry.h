#pragma once

#include <algorithm>

namespace platform {

// Screen geometry in points. The origin is the top-left corner; y grows
// downwards, as every screen of the application lays itself out.
struct Point {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    static constexpr Rect make(double x, double y, double w, double h) { return Rect{{x, y}, {w, h}}; }

    constexpr double minX() const { return origin.x; }
    constexpr double minY() const { return origin.y; }
    constexpr double maxX() const { return origin.x + size.width; }
    constexpr double maxY() const { return origin.y + size.height; }
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double midY() const { return origin.y + size.height / 2; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    constexpr Point center() const { return {midX(), midY()}; }
    // Half-open: a point on the right or bottom edge is outside.
    constexpr bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    constexpr Rect offsetBy(double dx, double dy) const {
        return make(origin.x + dx, origin.y + dy, size.width, size.height);
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Insets of a rectangle's four edges (content insets, the caps of a
// stretchable image).
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    constexpr Rect inset(const Rect& r) const {
        return Rect::make(r.origin.x + left, r.origin.y + top, std::max(0.0, r.size.width - left - right),
                          std::max(0.0, r.size.height - top - bottom));
    }
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A view's scale and rotation about its centre (radians, clockwise on the
// screen). Kept as a value: nothing is drawn here.
struct ViewTransform {
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;

    static constexpr ViewTransform identity() { return {}; }
    static constexpr ViewTransform scale(double sx, double sy) { return {sx, sy, 0}; }
    static constexpr ViewTransform rotationBy(double radians) { return {1, 1, radians}; }
    constexpr bool isIdentity() const { return scaleX == 1 && scaleY == 1 && rotation == 0; }
    friend constexpr bool operator==(const ViewTransform&, const ViewTransform&) = default;
};

}  // namespace platform
