/*
 * Builds an album row's views once in the constructor, at fixed places in a row 320 wide, and
 * afterwards changes only their content. Selection swaps the title colour and the background
 * picture together. Before a row is reused it is set back to unselected and loses its picture and
 * album identifier.
 */
#include "Sources/Photos/AlbumTableViewCell.h"

namespace lumora {

using platform::Rect;

namespace {

const platform::Color kTitleGrey = platform::Color::fromRgb(60, 60, 60);

}  // namespace

AlbumTableViewCell::AlbumTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {
    setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    // The row's pictures show the highlight.
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // Added first, because later subviews are drawn above earlier ones; added last, it would cover
    // the row.
    background_ = std::make_shared<platform::ImageView>(Rect::make(0, 0, 320, kRowHeight));
    background_->setImageNamed("list_bkg_NORMAL_");
    background_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    addSubview(background_);

    thumbnail_ = std::make_shared<platform::ImageView>(Rect::make(0, 0, 75.5, 75.5));
    thumbnail_->setTag(kThumbnailTag);
    // Aspect fill lets a picture that is not square reach past the frame, so it has to be clipped.
    thumbnail_->setClipsToBounds(true);
    thumbnail_->setBackgroundColor(platform::Color{0, 0, 0, 38});
    thumbnail_->setContentMode(platform::ContentMode::ScaleAspectFill);
    addSubview(thumbnail_);

    badge_ = std::make_shared<platform::Label>(Rect::make(270, 25, 24, 24));
    badge_->setTag(kBadgeTag);
    // Half of the side of 24, which makes the badge a circle.
    badge_->setCornerRadius(12);
    badge_->setClipsToBounds(true);
    badge_->setBackgroundColor(platform::Color::fromRgb(43, 126, 156));
    badge_->setBold(true);
    badge_->setFontSize(13);
    badge_->setTextColor(platform::Color::fromRgb(255, 255, 255));
    badge_->setTextAlignment(platform::TextAlignment::Center);
    badge_->setHidden(true);
    addSubview(badge_);

    // The row's pictures cover the place where the accessory is drawn: the
    // row shows its own chevron above them.
    auto chevron = std::make_shared<platform::ImageView>(Rect::make(300, 30, 10, 16));
    chevron->setImageNamed("list_disclosure_");
    // Keeps the distance to the right edge: when the row grows from 320 to 480, the chevron moves
    // from x 300 to 460.
    chevron->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    chevron->setUserInteractionEnabled(false);
    addSubview(chevron);

    title_ = std::make_shared<platform::Label>(Rect::make(80, 1, 190, 75));
    title_->setTag(kTitleTag);
    title_->setBackgroundColor(std::nullopt);
    title_->setBold(true);
    title_->setFontSize(15);
    title_->setAdjustsFontSizeToFitWidth(true);
    // Lets a long title shrink from 15 points to 11 but no further.
    title_->setMinimumScaleFactor(11.0 / 15.0);
    title_->setTextColor(kTitleGrey);
    addSubview(title_);
}

void AlbumTableViewCell::setSelected(bool on, bool animated) {
    TableViewCell::setSelected(on, animated);
    title_->setTextColor(on ? platform::Color::fromRgb(255, 255, 255) : kTitleGrey);
    background_->setImageNamed(on ? "list_bkg_NORMAL_H_" : "list_bkg_NORMAL_");
}

void AlbumTableViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // Goes through the override above, so the title colour and the background are reset too.
    setSelected(false);
    thumbnail_->setImage({});
    // With no identifier, a thumbnail found late for the previous album no longer matches this
    // row.
    albumID_.clear();
}

}  // namespace lumora
