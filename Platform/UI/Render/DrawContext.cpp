#include "Platform/UI/Render/DrawContext.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "Platform/UI/Render/TextLayout.h"

namespace platform {

void DrawContext::setColor(Color c) {
    cairo_set_source_rgba(cr_, c.redComponent(), c.greenComponent(), c.blueComponent(), c.alphaComponent());
}

void DrawContext::roundedRectPath(Rect r, double radius) {
    cairo_new_path(cr_);
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
        return;
    }
    constexpr double kQuarter = std::numbers::pi / 2;
    cairo_arc(cr_, r.maxX() - radius, r.minY() + radius, radius, -kQuarter, 0);
    cairo_arc(cr_, r.maxX() - radius, r.maxY() - radius, radius, 0, kQuarter);
    cairo_arc(cr_, r.minX() + radius, r.maxY() - radius, radius, kQuarter, 2 * kQuarter);
    cairo_arc(cr_, r.minX() + radius, r.minY() + radius, radius, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(cr_);
}

void DrawContext::fillRect(Rect r, Color c, double radius) {
    if (r.width() <= 0 || r.height() <= 0 || c.alpha == 0) return;
    roundedRectPath(r, radius);
    setColor(c);
    cairo_fill(cr_);
}

void DrawContext::strokeRect(Rect r, Color c, double width, double radius) {
    if (width <= 0 || r.width() <= 0 || r.height() <= 0 || c.alpha == 0) return;
    const double half = width / 2;
    roundedRectPath(EdgeInsets{half, half, half, half}.inset(r), std::max(0.0, radius - half));
    setColor(c);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void DrawContext::fillCircle(Point center, double radius, Color c) {
    cairo_new_path(cr_);
    cairo_arc(cr_, center.x, center.y, radius, 0, 2 * std::numbers::pi);
    setColor(c);
    cairo_fill(cr_);
}

void DrawContext::line(Point from, Point to, Color c, double width) {
    cairo_new_path(cr_);
    cairo_move_to(cr_, from.x, from.y);
    cairo_line_to(cr_, to.x, to.y);
    setColor(c);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void DrawContext::drawText(std::string_view text, Rect r, const TextStyle& style) {
    if (text.empty() || r.width() <= 0 || r.height() <= 0 || style.color.alpha == 0) return;
    TextLayoutOptions options;
    options.fontSize = style.fontSize;
    options.bold = style.bold;
    options.width = r.width();
    options.ellipsize = true;
    options.wrap = style.maxLines != 1;
    options.maxLines = style.maxLines;
    options.maxHeight = r.height();
    options.alignment = style.alignment;
    options.leadColor = style.leadColor;
    TextLayout layout(text, options);
    const Size size = layout.size();
    const double y = style.centerVertically ? r.minY() + (r.height() - size.height) / 2 : r.minY();
    cairo_save(cr_);
    cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
    cairo_clip(cr_);
    setColor(style.color);
    cairo_move_to(cr_, r.minX(), y);
    pango_cairo_show_layout(cr_, layout.get());
    cairo_restore(cr_);
}

namespace {

// Cuts one axis into [cap, middle, cap] in source pixels and in points,
// shrinking the caps when the destination is smaller than both together.
struct Slices {
    double src[4];
    double dst[4];
};

Slices slice(double srcLength, double scale, double capStart, double capEnd, double dstStart,
             double dstLength) {
    double a = std::max(0.0, capStart);
    double b = std::max(0.0, capEnd);
    if (a + b > dstLength && a + b > 0) {
        const double f = dstLength / (a + b);
        a *= f;
        b *= f;
    }
    const double srcA = std::min(srcLength, std::round(std::max(0.0, capStart) * scale));
    const double srcB = std::min(srcLength - srcA, std::round(std::max(0.0, capEnd) * scale));
    return {{0, srcA, srcLength - srcB, srcLength},
            {dstStart, dstStart + a, dstStart + dstLength - b, dstStart + dstLength}};
}

}  // namespace

void DrawContext::drawImage(const Image& image, Rect r, EdgeInsets caps) {
    if (image.isEmpty() || r.width() <= 0 || r.height() <= 0) return;
    cairo_surface_t* surface = surfaceFromImage(image);
    const double s = image.scale() > 0 ? image.scale() : 1.0;
    const Slices xs = slice(image.pixelWidth(), s, caps.left, caps.right, r.minX(), r.width());
    const Slices ys = slice(image.pixelHeight(), s, caps.top, caps.bottom, r.minY(), r.height());
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const double sw = xs.src[col + 1] - xs.src[col];
            const double sh = ys.src[row + 1] - ys.src[row];
            const double dw = xs.dst[col + 1] - xs.dst[col];
            const double dh = ys.dst[row + 1] - ys.dst[row];
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
            cairo_save(cr_);
            cairo_rectangle(cr_, xs.dst[col], ys.dst[row], dw, dh);
            cairo_clip(cr_);
            cairo_translate(cr_, xs.dst[col], ys.dst[row]);
            cairo_scale(cr_, dw / sw, dh / sh);
            // Each slice on its own, its edges repeated: a stretched middle
            // never blends in the caps' pixels next to it.
            cairo_surface_t* part =
                cairo_surface_create_for_rectangle(surface, xs.src[col], ys.src[row], sw, sh);
            cairo_set_source_surface(cr_, part, 0, 0);
            cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
            cairo_paint(cr_);
            cairo_restore(cr_);
            cairo_surface_destroy(part);
        }
    }
    cairo_surface_destroy(surface);
}

void DrawContext::drawResizableImage(const ResizableImage& image, Rect r) {
    if (image.isEmpty()) return;
    if (image.image() && !image.image()->isEmpty()) {
        drawImage(*image.image(), r, image.capInsets());
    } else {
        drawMissingImage(image.name(), r);
    }
}

void DrawContext::drawMissingImage(std::string_view name, Rect r) {
    if (r.width() <= 0 || r.height() <= 0) return;
    fillRect(r, Color{200, 200, 205, 255}, 3);
    strokeRect(r, Color{150, 150, 160, 255}, 1, 3);
    TextStyle style;
    style.fontSize = std::clamp(r.height() / 3, 5.0, 9.0);
    style.color = Color{90, 90, 100, 255};
    style.alignment = TextAlignment::Center;
    style.maxLines = 0;
    drawText(name, EdgeInsets{1, 2, 1, 2}.inset(r), style);
}

// The two conversions below run for every screen shot and every comparison
// of screens, over every pixel: their loops call nothing, and each pixel is
// one load and one store of a whole word (the sanitizers then check each
// pixel once rather than each byte, and keep the loop's values in
// registers), so that they stay quick in the sanitizer builds too. The
// buffers hold bytes, so a word is copied out of them and into them rather
// than read through a pointer to a word, which would read bytes as another
// type; the copy compiles to the same load or store. An RGBA buffer comes
// from the allocator and a surface's rows from cairo, both aligned for a
// word: said so, the copy is one aligned access, which the sanitizers check
// once rather than at both of its ends.
namespace {

// Where each channel of an RGBA pixel lies in the word its four bytes make.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr int kRedShift = kLittleEndian ? 0 : 24;
constexpr int kGreenShift = kLittleEndian ? 8 : 16;
constexpr int kBlueShift = kLittleEndian ? 16 : 8;
constexpr int kAlphaShift = kLittleEndian ? 24 : 0;

std::uint32_t loadWord(const unsigned char* at) {
    std::uint32_t word;
    std::memcpy(&word, std::assume_aligned<alignof(std::uint32_t)>(at), sizeof word);
    return word;
}

void storeWord(unsigned char* at, std::uint32_t word) {
    std::memcpy(std::assume_aligned<alignof(std::uint32_t)>(at), &word, sizeof word);
}

}  // namespace

cairo_surface_t* surfaceFromImage(const Image& image) {
    const int width = image.pixelWidth();
    const int height = image.pixelHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* in = image.rgba().data();
    for (int y = 0; y < height; ++y) {
        unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, in += sizeof(std::uint32_t)) {
            const std::uint32_t px = loadWord(in);
            const std::uint32_t a = (px >> kAlphaShift) & 0xFF;
            std::uint32_t r = (px >> kRedShift) & 0xFF, g = (px >> kGreenShift) & 0xFF,
                          b = (px >> kBlueShift) & 0xFF;
            if (a != 255) {
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            storeWord(row + static_cast<std::ptrdiff_t>(x) * sizeof px, (a << 24) | (r << 16) | (g << 8) | b);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

std::shared_ptr<Image> imageFromSurface(cairo_surface_t* surface, double scale) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    unsigned char* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, out += sizeof(std::uint32_t)) {
            const std::uint32_t px = loadWord(row + static_cast<std::ptrdiff_t>(x) * sizeof(std::uint32_t));
            const std::uint32_t a = px >> 24;
            std::uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            if (a == 0) {
                r = g = b = 0;
            } else if (a != 255) {
                // Premultiplied: a colour channel above alpha is not a
                // colour, and saturates.
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
                r = r > 255 ? 255 : r;
                g = g > 255 ? 255 : g;
                b = b > 255 ? 255 : b;
            }
            storeWord(out, r << kRedShift | g << kGreenShift | b << kBlueShift | a << kAlphaShift);
        }
    }
    return std::make_shared<Image>(width, height, scale, std::move(rgba));
}

}  // namespace platform
