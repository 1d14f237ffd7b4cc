#pragma once

#include <cairo.h>

#include <optional>
#include <string_view>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImage.h"

namespace platform {

// The text of one draw call: font, colour, placement and limits.
struct TextStyle {
    double fontSize = 17;
    bool bold = false;
    Color color{0, 0, 0, 255};
    TextAlignment alignment = TextAlignment::Left;
    std::size_t maxLines = 1;      // 0: as many as the rectangle holds
    bool centerVertically = true;  // else from the top
    // The part before the first line break bold and in this colour.
    std::optional<Color> leadColor;
};

// What a view draws on: a cairo context in points (the scale to pixels is
// already applied), with the few shapes the screens are made of. Every
// shape is filled or stroked with the colour's own alpha; the view's alpha
// is applied by the renderer around the whole view.
class DrawContext {
public:
    DrawContext(cairo_t* cr, double scale) : cr_(cr), scale_(scale) {}
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    cairo_t* cairo() const { return cr_; }
    // Pixels per point of the picture being drawn.
    double scale() const { return scale_; }
    // One device pixel, in points: the width of a hairline.
    double hairline() const { return 1.0 / scale_; }

    void setColor(Color c);
    // A rectangle with rounded corners (radius 0: square) as the path.
    void roundedRectPath(Rect r, double radius);
    void fillRect(Rect r, Color c, double radius = 0);
    // The line lies inside the rectangle.
    void strokeRect(Rect r, Color c, double width, double radius = 0);
    void fillCircle(Point center, double radius, Color c);
    void line(Point from, Point to, Color c, double width);

    // Draws the text in the rectangle (clipped to it), wrapped at its width,
    // ended with an ellipsis when it does not fit the lines or the height.
    void drawText(std::string_view text, Rect r, const TextStyle& style);

    // The pixels over the rectangle, stretched; with caps, the caps keep
    // their size and only the middle stretches.
    void drawImage(const Image& image, Rect r, EdgeInsets caps = {});
    // A resource image; one that the resources lack shows as a small grey
    // box with its name, so a picture shows what is missing.
    void drawResizableImage(const ResizableImage& image, Rect r);
    void drawMissingImage(std::string_view name, Rect r);

private:
    cairo_t* cr_;
    double scale_;
};

// A cairo surface of an image's pixels (premultiplied, as cairo keeps them);
// the caller destroys it.
cairo_surface_t* surfaceFromImage(const Image& image);
// The pixels of a cairo image surface as an Image of the given scale.
std::shared_ptr<Image> imageFromSurface(cairo_surface_t* surface, double scale);

}  // namespace platform
