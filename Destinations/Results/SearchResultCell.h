#pragma once

#include <memory>
#include <string>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"

namespace lumora {

// The row of one print service in the lists of services: name, description,
// distance with its pin, status icon, and a background for each of the
// row's two states. Laid out by its interface file; SearchResultRow fills it.
//
// The row's pictures cover the whole row, and the screen layer draws a row's
// own accessory mark beneath its subviews, so the row shows a chevron of its
// own over them (showDisclosureIndicator).
class SearchResultCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterface = "SearchResultCell";
    static constexpr const char* kReuseIdentifier = "SearchResultCell";

    explicit SearchResultCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                              std::string reuseIdentifier = kReuseIdentifier)
        : TableViewCell(style, std::move(reuseIdentifier)) {}
    std::string className() const override { return "SearchResultCell"; }

    // A row from the interface file: its first SearchResultCell with the
    // outlets bound, or nothing when the file does not load or holds none.
    static std::shared_ptr<SearchResultCell> cellFromNib();
    static std::string reuseIdentifierForCells() { return kReuseIdentifier; }

    std::shared_ptr<platform::Label> serviceName() const { return serviceName_; }
    std::shared_ptr<platform::Label> serviceDescription() const { return serviceDescription_; }
    std::shared_ptr<platform::Label> serviceRecommendations() const { return serviceRecommendations_; }
    std::shared_ptr<platform::Label> serviceDistance() const { return serviceDistance_; }
    std::shared_ptr<platform::ImageView> serviceDistanceIcon() const { return serviceDistanceIcon_; }
    std::shared_ptr<platform::ImageView> iconImageView() const { return iconImageView_; }
    std::shared_ptr<platform::ImageView> backgroundNormal() const { return backgroundNormal_; }
    std::shared_ptr<platform::ImageView> backgroundSelected() const { return backgroundSelected_; }

    // The disclosure indicator as the accessory, drawn over the row's
    // pictures.
    void showDisclosureIndicator();
    bool showsDisclosureMark() const { return disclosureMark_ && !disclosureMark_->isHidden(); }

    // The selected background replaces the normal one while the row is
    // selected, and the texts turn white over it.
    void setSelected(bool on, bool animated = false) override;
    void prepareForReuse() override;

protected:
    std::string defaultAccessibilityLabel() const override {
        return serviceName_ ? serviceName_->text() : std::string();
    }

private:
    std::shared_ptr<platform::Label> serviceName_;
    std::shared_ptr<platform::Label> serviceDescription_;
    std::shared_ptr<platform::Label> serviceRecommendations_;
    std::shared_ptr<platform::Label> serviceDistance_;
    std::shared_ptr<platform::ImageView> serviceDistanceIcon_;
    std::shared_ptr<platform::ImageView> iconImageView_;
    std::shared_ptr<platform::ImageView> backgroundNormal_;
    std::shared_ptr<platform::ImageView> backgroundSelected_;
    std::shared_ptr<platform::ImageView> disclosureMark_;
    // The texts' colours as the file gives them, for the end of a selection.
    platform::Color nameColor_;
    platform::Color descriptionColor_;
    platform::Color distanceColor_;
};

}  // namespace lumora
