#pragma once

#include <string>

#include "Platform/UI/ResizableImage.h"
#include "Platform/UI/View.h"

namespace platform {

class ViewClassRegistry;

// How an image view places its image in its bounds.
enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

// Shows one image. Does not take taps unless told to.
class ImageView : public View {
public:
    ImageView();
    explicit ImageView(Rect frame);
    explicit ImageView(ResizableImage image);
    std::string className() const override { return "ImageView"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;

    const ResizableImage& image() const { return image_; }
    void setImage(ResizableImage image) { image_ = std::move(image); }
    void setImageNamed(std::string_view name) { image_ = ResizableImage::named(name); }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }

    // The image's size.
    Size sizeThatFits(Size size) const override { return image_.size(); }

protected:
    std::string describeContent() const override;

private:
    ResizableImage image_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
};

}  // namespace platform
