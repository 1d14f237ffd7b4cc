#pragma once

#include <memory>
#include <string>

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"

namespace lumora {

// An album's row: its newest photo, its name with the number of photos, and
// a badge counting the photos chosen in it. The title turns white while the
// row is highlighted.
class AlbumTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "AlbumTableViewCellIdentifier";
    static constexpr int kThumbnailTag = 1001;
    static constexpr int kTitleTag = 1002;
    static constexpr int kBadgeTag = 1004;
    static constexpr double kRowHeight = 76;

    AlbumTableViewCell();
    std::string className() const override { return "AlbumTableViewCell"; }
    void setSelected(bool on, bool animated = false) override;
    void prepareForReuse() override;

    platform::ImageView& thumbnailView() { return *thumbnail_; }
    platform::Label& titleLabel() { return *title_; }
    platform::Label& badgeLabel() { return *badge_; }
    // The album the row shows now (its persistent identifier): a thumbnail
    // found later lands only while the row still shows that album.
    const std::string& albumID() const { return albumID_; }
    void setAlbumID(std::string id) { albumID_ = std::move(id); }

private:
    std::shared_ptr<platform::ImageView> background_;
    std::shared_ptr<platform::ImageView> thumbnail_;
    std::shared_ptr<platform::Label> badge_;
    std::shared_ptr<platform::Label> title_;
    std::string albumID_;
};

}  // namespace lumora
