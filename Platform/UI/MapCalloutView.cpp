/*
 * Creates the labels once and works out every frame afresh on each placeAt call. Measured text and
 * the accessory's size give the bubble's width and height, the anchor gives its origin, and the
 * children are then laid out in the bubble's own coordinates. arrowX_ is computed last because it
 * depends on where the clamped bubble ended up.
 */
#include "Platform/UI/MapCalloutView.h"

#include <algorithm>

#include "Platform/UI/TextMeasure.h"

namespace platform {

MapCalloutView::MapCalloutView(std::string title, std::string subtitle, std::shared_ptr<View> accessory)
    : accessory_(std::move(accessory)) {
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setText(std::move(title));
    titleLabel_->setFontSize(kTitleSize);
    titleLabel_->setBold(true);
    titleLabel_->setBackgroundColor(std::nullopt);
    addSubview(titleLabel_);
    if (!subtitle.empty()) {
        subtitleLabel_ = std::make_shared<Label>();
        subtitleLabel_->setText(std::move(subtitle));
        subtitleLabel_->setFontSize(kSubtitleSize);
        subtitleLabel_->setTextColor(Color{100, 100, 100, 255});
        subtitleLabel_->setBackgroundColor(std::nullopt);
        addSubview(subtitleLabel_);
    }
    if (accessory_) addSubview(accessory_);
}

void MapCalloutView::placeAt(Point anchor, Rect bounds) {
    const double titleLine = TextMeasure::lineHeight(kTitleSize, true);
    const double subtitleLine = subtitleLabel_ ? TextMeasure::lineHeight(kSubtitleSize) : 0;
    // The accessory's current frame is its wanted size, so it must be sized before this call. Only
    // its origin changes below, so repeated calls agree.
    const Size accessorySize = accessory_ ? accessory_->frame().size : Size{};
    const double textWidth = std::max(
        TextMeasure::sizeOfText(titleLabel_->text(), kTitleSize, 0, 1, true).width,
        subtitleLabel_ ? TextMeasure::sizeOfText(subtitleLabel_->text(), kSubtitleSize, 0, 1).width : 0.0);
    const double accessoryRoom = accessory_ ? accessorySize.width + kMargin : 0;
    // Never below kMinimumWidth, since std::clamp needs its low bound no higher than its high one.
    // In bounds 320 wide the limit is 304: text of 100 gives 116, or 154 with an accessory of 30.
    const double widest = std::max(kMinimumWidth, bounds.width() - 2 * kMargin);
    const double width = std::clamp(textWidth + 2 * kMargin + accessoryRoom, kMinimumWidth, widest);
    const double boxHeight = std::max(titleLine + subtitleLine, accessorySize.height) + 2 * kMargin;
    const double height = boxHeight + kArrowHeight;

    double x = std::clamp(anchor.x - width / 2, bounds.minX() + kMargin,
                          std::max(bounds.minX() + kMargin, bounds.maxX() - kMargin - width));
    double y = std::max(bounds.minY() + kMargin, anchor.y - height);
    setFrame(Rect::make(x, y, width, height));
    // With the anchor at 20 and a width of 116, x is held at 8 and the tip would be 12; it is
    // moved to 17 to clear the corner.
    arrowX_ = std::clamp(anchor.x - x, kMargin + kArrowHalfWidth, width - kMargin - kArrowHalfWidth);

    const double textRight = width - kMargin - accessoryRoom;
    const double textTop = (boxHeight - titleLine - subtitleLine) / 2;
    titleLabel_->setFrame(Rect::make(kMargin, textTop, std::max(0.0, textRight - kMargin), titleLine));
    if (subtitleLabel_) {
        subtitleLabel_->setFrame(
            Rect::make(kMargin, textTop + titleLine, std::max(0.0, textRight - kMargin), subtitleLine));
    }
    if (accessory_) {
        accessory_->setFrame(Rect::make(width - kMargin - accessorySize.width,
                                        (boxHeight - accessorySize.height) / 2, accessorySize.width,
                                        accessorySize.height));
    }
}

}  // namespace platform
