// The page of the directory grid: the header, the tiles row by row and the
// heads of the partly and not supporting groups.
#include <algorithm>

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "Destinations/Grid/DirectoryGridTile.h"
#include "Destinations/Grid/DirectoryPrintingGrid.h"
#include "Destinations/Grid/TileButton.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

using platform::Rect;

namespace {

constexpr const char* kGridHeaderKey = "hint98";
const platform::Color kGridTextColor = platform::Color::fromRgb(60, 60, 60);

}  // namespace

std::shared_ptr<platform::ScrollView> DirectoryPrintingGrid::page() const {
    return page_;
}

std::vector<std::shared_ptr<TileButton>> DirectoryPrintingGrid::tiles() const {
    std::vector<std::shared_ptr<TileButton>> out;
    if (!page_) return out;
    // Walks the page's direct subviews in the order they were added. The header, divider lines,
    // icons and head labels share that list and drop out at the cast, so positions here are not
    // subview indexes.
    for (const auto& view : page_->subviews()) {
        if (auto tile = std::dynamic_pointer_cast<TileButton>(view)) out.push_back(std::move(tile));
    }
    return out;
}

const platform::ResizableImage& DirectoryPrintingGrid::picture(const std::string& name) {
    // try_emplace puts in an empty image only when the name is new, so a picture is read on its
    // first use and found in the map afterwards. The returned reference stays good while more
    // pictures are added, because a std::map never moves its entries.
    auto [entry, fresh] = pictures_.try_emplace(name);
    if (fresh) entry->second = platform::ResizableImage::named(name);
    return entry->second;
}

void DirectoryPrintingGrid::removePage() {
    if (!page_) return;
    page_->removeFromSuperview();
    page_.reset();
}

void DirectoryPrintingGrid::createUI() {
    platform::assertMainThread();
    // The old page goes before the new one is made, so the grid holds one page at a time. With no
    // page yet this does nothing.
    removePage();
    const double width = bounds().width();
    const double margin = tileMargin_;
    const double padding = tileLeftPadding_;
    pageWidth_ = width;

    page_ = std::make_shared<platform::ScrollView>(Rect::make(0, 0, width, bounds().height()));
    page_->setTag(kPageTag);
    page_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                               platform::ViewAutoresizingFlexibleHeight);
    addSubview(page_);

    // The label starts with no height. Its real height is measured below, with 100 passed as the
    // maximum, and that has to come after the text, font and line count are set because they
    // decide the result.
    auto header = std::make_shared<platform::Label>(Rect::make(10, 15, width - 20, 0));
    header->setText(platform::localizedString(kGridHeaderKey));
    header->setBold(true);
    header->setFontSize(13);
    header->setTextColor(kGridTextColor);
    header->setTextAlignment(platform::TextAlignment::Center);
    header->setNumberOfLines(0);
    header->setAdjustsFontSizeToFitWidth(true);
    header->setMinimumScaleFactor(0.7);
    header->setFrame(InterfaceHelper::adjustUILabelHeightWithMax(*header, 100));
    page_->addSubview(header);

    nextItemY_ = header->frame().maxY() + 10;
    if (!directoriesCompatible_.empty()) nextItemY_ += 5;
    // The x of the last tile placed; the first tile of a row goes to the
    // padding.
    double x = padding - margin - kTileWidth;
    bool placedTile = false;
    // The enterprise tile is placed by hand at the start of the first row. Setting x to its left
    // edge lets the next placeTile call carry on beside it: with a padding and margin of 8, that
    // is 8 + 8 + 148 = 164.
    if (enterprise_) {
        auto tile = createTileForDirectory(enterprise_, kEnterpriseTileNormal, kEnterpriseTilePressed);
        tile->setFrame(Rect::make(padding, nextItemY_, kTileWidth, kTileHeight));
        page_->addSubview(tile);
        x = padding;
        placedTile = true;
    }
    for (const auto& directory : directoriesCompatible_) {
        placeTile(createTileForDirectory(directory, kFullTileNormal, kFullTilePressed), x);
        placedTile = true;
    }
    struct Group {
        const std::vector<std::shared_ptr<LMDirectory>>& directories;
        SupportGroupHead head;
        const char* normal;
        const char* pressed;
    };
    // Both groups go through the same loop below, in page order. The entries refer to the grid's
    // own lists and do not copy them, which is enough because the array ends with this call.
    const Group groups[] = {
        {directoriesPartialCompatible_, kPartialSupportHead, kPartialTileNormal, kPartialTilePressed},
        {directoriesNotCompatible_, kNoSupportHead, kNoSupportTileNormal, kNoSupportTilePressed},
    };
    for (const auto& group : groups) {
        if (group.directories.empty()) continue;
        // A head directly under the header needs no empty row above it.
        if (placedTile) {
            // nextItemY_ is still the top of the last tile row, so the head must first move past
            // that row and its margin. x goes back to its starting value so that the group's first
            // tile opens a row of its own.
            nextItemY_ += margin + kTileHeight;
            x = padding - margin - kTileWidth;
        }
        addSectionHead(group.head);
        for (const auto& directory : group.directories) {
            placeTile(createTileForDirectory(directory, group.normal, group.pressed), x);
            placedTile = true;
        }
    }
    // nextItemY_ is the top of the last row, not its bottom, so the height of one tile is added,
    // then the margin and 15 more. With a margin of 8 the page ends 123 below that top.
    page_->setContentSize({width, nextItemY_ + kTileHeight + margin + 15});
    poolForEnterpriseConnectivity();
}

void DirectoryPrintingGrid::placeTile(const std::shared_ptr<TileButton>& tile, double& x) {
    // x comes in as the left edge of the previous tile and leaves as the edge of this one. With a
    // margin and padding of 8 and a width of 320, the tiles of a fresh row go to 8 and 164. The
    // second ends at 312 and fits; the third would start at 320 and end at 468, so it wraps to x
    // 8, 108 lower. A tile that ends exactly at the width stays on its row.
    x += tileMargin_ + kTileWidth;
    if (x + kTileWidth > bounds().width()) {
        nextItemY_ += tileMargin_ + kTileHeight;
        x = tileLeftPadding_;
    }
    tile->setFrame(Rect::make(x, nextItemY_, kTileWidth, kTileHeight));
    page_->addSubview(tile);
}

void DirectoryPrintingGrid::addSectionHead(const SupportGroupHead& head) {
    const double width = bounds().width();
    // The divider is 320 wide and centred, so on a grid 320 wide it starts at x 0.
    auto line = std::make_shared<platform::ImageView>(picture(kSectionLine));
    line->setFrame(Rect::make(width / 2 - 160, nextItemY_ + 10, 320, 26));
    page_->addSubview(line);

    auto icon = std::make_shared<platform::ImageView>(picture(head.imageName));
    const auto iconSize = icon->image().size();
    icon->setFrame(Rect::make(tileLeftPadding_ + 2, nextItemY_ + 20, iconSize.width, iconSize.height));
    page_->addSubview(icon);

    auto text =
        std::make_shared<platform::Label>(Rect::make(tileLeftPadding_ + 32, nextItemY_ + 20, width - 40, 24));
    text->setText(platform::localizedString(head.textKey));
    text->setFontSize(15);
    text->setTextAlignment(platform::TextAlignment::Left);
    text->setAdjustsFontSizeToFitWidth(true);
    text->setMinimumScaleFactor(0.5);
    text->setTextColor(kGridTextColor);
    page_->addSubview(text);
    // Moves past the head, so that the group's first row of tiles starts 55 below where the head
    // began.
    nextItemY_ += 55;
}

std::shared_ptr<TileButton> DirectoryPrintingGrid::createTileForDirectory(
    const std::shared_ptr<LMDirectory>& directory, const char* normal, const char* pressed) {
    auto tile = std::make_shared<TileButton>();
    // A missing id or type is kept as an empty string, since the tile stores plain strings.
    const std::string directoryId = directory->DirectoryId().value_or("");
    tile->setAccessibilityLabel(directoryId);
    tile->setDirectoryId(directoryId);
    tile->setDirectoryType(directory->Type().value_or(""));
    tile->setClipsToBounds(true);
    tile->setFrame(Rect::make(0, 0, kTileWidth, kTileHeight));
    // The grid holds the page, the page its tiles, and each tile its action. A strong reference
    // here would close that circle and keep the grid alive for good.
    std::weak_ptr<platform::View> weak = weak_from_this();
    tile->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control& sender) {
        auto grid = std::static_pointer_cast<DirectoryPrintingGrid>(weak.lock());
        const auto* tapped = dynamic_cast<const TileButton*>(&sender);
        if (grid && tapped) grid->didSelectDirectoryMethod(*tapped);
    });
    tile->setBackgroundImageForState(picture(normal), platform::ControlStateNormal);
    tile->setBackgroundImageForState(picture(pressed), platform::ControlStateHighlighted);
    tile->setBackgroundImageForState(picture(pressed), platform::ControlStateSelected);

    auto face = DirectoryGridTile::viewFromNib();
    // The file is part of the application; a tile without it still taps.
    if (!face) return tile;
    // The face covers the button, so it must let touches through for the tile to receive the tap.
    face->setUserInteractionEnabled(false);
    tile->addSubview(face);

    const auto logo = appService().imageProvider().getImageDirectory(kLogoImageType, directory);
    // A tile shows either the logo or the name. Without a usable logo the directory's name stands
    // in, and a directory with no name leaves the label blank.
    if (logo && !logo->isEmpty()) {
        face->directoryLogo()->setImage(platform::ResizableImage::fromImage(logo));
        face->nameLabel()->setText({});
    } else {
        face->nameLabel()->setText(directory->Name().value_or(""));
    }

    // The distance is looked up only when location use is authorised. An unauthorised grid and an
    // unknown distance both end as no value, which hides the number, its label and its icon
    // together.
    const auto distance = locationUseAuthorised() ? nearestDistanceOf(*directory) : std::nullopt;
    if (distance) face->closesStoreValue()->setText(NumberHelper::stringWithDistance(*distance));
    face->closesStoreValue()->setHidden(!distance);
    face->closesStoreLabel()->setHidden(!distance);
    face->closesStoreIcon()->setHidden(!distance);

    face->enterpriseLabel()->setHidden(!PendingContentSupport::isEnterpriseDestination(directory.get()));
    return tile;
}

}  // namespace lumora
