#include "Platform/UI/ViewSnapshot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"

namespace platform {
namespace {

struct Canvas {
    int width;
    int height;
    double scale;
    std::vector<std::uint8_t> rgba;

    // Pixel range [from, to) of a rectangle in points, clipped to the canvas.
    void span(double start, double length, int limit, int& from, int& to) const {
        from = std::clamp(static_cast<int>(std::lround(start * scale)), 0, limit);
        to = std::clamp(static_cast<int>(std::lround((start + length) * scale)), 0, limit);
    }

    void blend(int x, int y, const std::uint8_t* src, double opacity) {
        const double a = src[3] / 255.0 * opacity;
        if (a <= 0) return;
        auto* dst = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        const double dstA = dst[3] / 255.0;
        const double outA = a + dstA * (1 - a);
        for (int c = 0; c < 3; ++c) {
            const double v = (src[c] * a + dst[c] * dstA * (1 - a)) / outA;
            dst[c] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
        }
        dst[3] = static_cast<std::uint8_t>(std::lround(outA * 255.0));
    }

    void fill(const Rect& r, const Color& color, double opacity) {
        int x0, x1, y0, y1;
        span(r.minX(), r.width(), width, x0, x1);
        span(r.minY(), r.height(), height, y0, y1);
        const std::uint8_t src[4] = {color.red, color.green, color.blue, color.alpha};
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) blend(x, y, src, opacity);
        }
    }

    void draw(const Rect& r, const Image& image, double opacity) {
        if (image.isEmpty()) return;
        int x0, x1, y0, y1;
        span(r.minX(), r.width(), width, x0, x1);
        span(r.minY(), r.height(), height, y0, y1);
        const double pixelsWide = r.width() * scale;
        const double pixelsHigh = r.height() * scale;
        for (int y = y0; y < y1; ++y) {
            const double v = (y + 0.5 - r.minY() * scale) / pixelsHigh;
            const int sy = std::clamp(static_cast<int>(v * image.pixelHeight()), 0, image.pixelHeight() - 1);
            for (int x = x0; x < x1; ++x) {
                const double u = (x + 0.5 - r.minX() * scale) / pixelsWide;
                const int sx = std::clamp(static_cast<int>(u * image.pixelWidth()), 0, image.pixelWidth() - 1);
                blend(x, y, &image.rgba()[(static_cast<std::size_t>(sy) * image.pixelWidth() + sx) * 4], opacity);
            }
        }
    }
};

void paint(const View& view, Point origin, double opacity, Canvas& canvas) {
    if (!view.isVisible()) return;
    const double alpha = opacity * view.alpha();
    const Rect frame{origin, view.frame().size};
    if (auto color = view.backgroundColor()) {
        canvas.fill(frame, *color, alpha);
    }
    if (const auto* imageView = dynamic_cast<const ImageView*>(&view)) {
        if (const auto& image = imageView->image().image()) {
            canvas.draw(frame, *image, alpha);
        }
    }
    for (const auto& child : view.subviews()) {
        paint(*child, Point{origin.x + child->frame().minX(), origin.y + child->frame().minY()}, alpha, canvas);
    }
}

}  // namespace

std::shared_ptr<Image> snapshotView(const View& view, Size size, double scale) {
    Canvas canvas{std::max(0, static_cast<int>(std::lround(size.width * scale))),
                  std::max(0, static_cast<int>(std::lround(size.height * scale))), scale, {}};
    canvas.rgba.assign(static_cast<std::size_t>(canvas.width) * canvas.height * 4, 0);
    // The view itself sits at the picture's origin, whatever its frame.
    paint(view, Point{0, 0}, 1.0, canvas);
    return std::make_shared<Image>(canvas.width, canvas.height, scale, std::move(canvas.rgba));
}

}  // namespace platform
