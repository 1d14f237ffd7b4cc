#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Geometry.h"

namespace platform {

// An image as the screen layer shows it: the decoded pixels (when the
// resource exists), the resource name it was asked by (kept even when the
// resource is missing, so describe() and tests still see what a screen
// meant to show), and the caps that stay unstretched when it is drawn
// larger than its size.
class ResizableImage {
public:
    ResizableImage() = default;
    static ResizableImage named(std::string_view name);
    static ResizableImage fromImage(std::shared_ptr<Image> image);

    // Caps of a stretchable image: only the column after the left cap and
    // the row after the top cap stretch (a cap of 0 stretches the whole
    // axis), as the older stretchable-image call did.
    ResizableImage stretchableImage(double leftCapWidth, double topCapHeight) const;
    ResizableImage resizableImageWithCapInsets(EdgeInsets caps) const;

    bool isEmpty() const { return name_.empty() && !image_; }
    const std::string& name() const { return name_; }
    const std::shared_ptr<Image>& image() const { return image_; }
    const EdgeInsets& capInsets() const { return caps_; }
    // Size in points: pixels divided by the image's scale; 0 x 0 when the
    // resource is missing.
    Size size() const;
    // The name as describe() lines show it: "(unnamed)" for pixels without
    // a name, and " (missing)" after a name the resources lack.
    std::string describeName() const;

    friend bool operator==(const ResizableImage& a, const ResizableImage& b) {
        return a.name_ == b.name_ && a.image_ == b.image_ && a.caps_ == b.caps_;
    }

private:
    std::string name_;
    std::shared_ptr<Image> image_;
    EdgeInsets caps_;
};

}  // namespace platform
