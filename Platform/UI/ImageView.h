#pragma once

#include <string>

#include "Platform/UI/ResizableImage.h"
#include "Platform/UI/View.h"

namespace platform {

// Shows one image. Does not take taps unless told to.
class ImageView : public View {
public:
    ImageView();
    explicit ImageView(Rect frame);
    explicit ImageView(ResizableImage image);
    std::string className() const override { return "ImageView"; }

    const ResizableImage& image() const { return image_; }
    void setImage(ResizableImage image) { image_ = std::move(image); }
    void setImageNamed(std::string_view name) { image_ = ResizableImage::named(name); }

    // The image's size.
    Size sizeThatFits(Size size) const override { return image_.size(); }

protected:
    std::string describeContent() const override;

private:
    ResizableImage image_;
};

}  // namespace platform
