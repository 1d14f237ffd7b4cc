/*
 * Builds the heads shown above groups of results: a band image across the full width with a title
 * over it. The support variant starts from the plain head and adds an icon in the space left of
 * the title.
 */
#include "Destinations/Results/ResultSectionHead.h"

#include "Platform/UI/Label.h"

namespace lumora {

using platform::Rect;

namespace {

constexpr double kSectionHeadHeight = 36;

}  // namespace

std::shared_ptr<platform::ImageView> makeResultSectionHead(double width, double labelX,
                                                           const std::string& title,
                                                           const platform::ResizableImage& band) {
    const Rect frame = Rect::make(0, 0, width, kSectionHeadHeight);
    auto head = std::make_shared<platform::ImageView>(frame);
    auto picture = std::make_shared<platform::ImageView>(frame);
    picture->setImage(band);
    // Added before the label, so the band is drawn behind the text.
    head->addSubview(picture);
    // The width stops at the head's right edge: with width 320 and labelX 38 the label is 282
    // wide.
    auto label = std::make_shared<platform::Label>(Rect::make(labelX, 3, width - labelX, kSectionHeadHeight));
    label->setBackgroundColor(std::nullopt);
    label->setTextColor(platform::Color::fromRgb(60, 60, 60));
    label->setFontSize(15);
    label->setText(title);
    head->addSubview(label);
    return head;
}

std::shared_ptr<platform::ImageView> makeSupportGroupHead(double width, const std::string& title,
                                                          const platform::ResizableImage& band,
                                                          const platform::ResizableImage& icon) {
    // The icon spans 9 to 33, so a title starting at 38 clears it by 5.
    auto head = makeResultSectionHead(width, 38, title, band);
    auto mark = std::make_shared<platform::ImageView>(Rect::make(9, 8, 24, 24));
    mark->setImage(icon);
    head->addSubview(mark);
    return head;
}

}  // namespace lumora
