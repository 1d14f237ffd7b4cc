/*
 * Builds images that carry a resource name, shared pixels and stretch caps, and answers their size
 * in points. Instances are changed only by copying: the cap methods return a new value sharing the
 * same pixels.
 */
#include "Platform/UI/ResizableImage.h"

#include <algorithm>

namespace platform {

ResizableImage ResizableImage::named(std::string_view name) {
    ResizableImage r;
    r.name_ = std::string(name);
    r.image_ = Image::imageNamed(name);
    return r;
}

ResizableImage ResizableImage::fromImage(std::shared_ptr<Image> image) {
    ResizableImage r;
    // The name must be read before the pointer is moved away below.
    if (image) r.name_ = image->resourceName();
    r.image_ = std::move(image);
    return r;
}

ResizableImage ResizableImage::stretchableImage(double leftCapWidth, double topCapHeight) const {
    Size s = size();
    EdgeInsets caps;
    caps.left = std::max(0.0, leftCapWidth);
    caps.top = std::max(0.0, topCapHeight);
    // The right cap is what is left after the one stretching column.
    caps.right = caps.left > 0 ? std::max(0.0, s.width - caps.left - 1) : 0;
    // A 21-point height with a top cap of 10 leaves a bottom cap of 10 and one stretching row;
    // without a top cap there is no bottom cap either.
    caps.bottom = caps.top > 0 ? std::max(0.0, s.height - caps.top - 1) : 0;
    return resizableImageWithCapInsets(caps);
}

ResizableImage ResizableImage::resizableImageWithCapInsets(EdgeInsets caps) const {
    ResizableImage r = *this;
    r.caps_ = caps;
    return r;
}

Size ResizableImage::size() const {
    // Also guards the division by the scale.
    if (!image_ || image_->scale() <= 0) return {};
    return {image_->pixelWidth() / image_->scale(), image_->pixelHeight() / image_->scale()};
}

std::string ResizableImage::describeName() const {
    if (name_.empty()) return "(unnamed)";
    if (!image_ || image_->isEmpty()) return name_ + " (missing)";
    return name_;
}

}  // namespace platform
