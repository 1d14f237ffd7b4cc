/*
 * Sets up an image view through each of its constructors, adds the image to the view's text
 * description and registers the class, with its "image" property, for interface files.
 */
#include "Platform/UI/ImageView.h"

#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

ImageView::ImageView() {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

// The base class is initialised before the members, so it reads the size while the argument still
// holds the image.
ImageView::ImageView(ResizableImage image) : View(Rect{{0, 0}, image.size()}), image_(std::move(image)) {
    setUserInteractionEnabled(false);
}

std::string ImageView::describeContent() const {
    if (image_.isEmpty()) return {};
    return " image=" + image_.describeName();
}

void ImageView::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<ImageView>("ImageView", "View")
        .string("image", &ImageView::setImageNamed)
        .registerIn(registry);
}

}  // namespace platform
