/*
 * Makes rows from the interface file and switches their look as they are selected. cellFromNib has
 * the loader put the file's views into the outlets of a blank row, then copies them into the first
 * SearchResultCell among the loaded objects and notes the text colours found there. setSelected
 * later moves between those colours and white, and between the two backgrounds. prepareForReuse
 * goes through setSelected too, so a recycled row starts out unselected.
 */
#include "Destinations/Results/SearchResultCell.h"

#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace lumora {

using platform::InterfaceBindings;
using platform::InterfaceLoader;

namespace {

void registerSearchResultCellClass() {
    // Asked before every load; the registry refuses the second registration.
    platform::ViewClassBuilder<SearchResultCell>("SearchResultCell", "TableViewCell")
        .registerIn(platform::ViewClassRegistry::shared());
}

}  // namespace

std::shared_ptr<SearchResultCell> SearchResultCell::cellFromNib() {
    platform::assertMainThread();
    registerSearchResultCellClass();
    // Bound into a blank row first: a failed load must leave no row half made.
    const auto blank = std::make_shared<SearchResultCell>();
    // The bindings take the addresses of this row's members, so the blank row has to stay alive
    // until the load is over.
    SearchResultCell& outlets = *blank;
    InterfaceBindings bindings;
    bindings.bindOutlet("serviceName", &outlets.serviceName_);
    bindings.bindOutlet("serviceDescription", &outlets.serviceDescription_);
    bindings.bindOutlet("serviceRecommendations", &outlets.serviceRecommendations_);
    bindings.bindOutlet("serviceDistance", &outlets.serviceDistance_);
    bindings.bindOutlet("serviceDistanceIcon", &outlets.serviceDistanceIcon_);
    bindings.bindOutlet("iconImageView", &outlets.iconImageView_);
    bindings.bindOutlet("backgroundNormal", &outlets.backgroundNormal_);
    bindings.bindOutlet("backgroundSelected", &outlets.backgroundSelected_);
    bindings.bindOutlet("disclosureMark", &outlets.disclosureMark_);
    auto loaded = InterfaceLoader::loadNamed(kInterface, bindings);
    if (!loaded.ok()) return nullptr;
    for (const auto& object : loaded.objects) {
        auto cell = std::dynamic_pointer_cast<SearchResultCell>(object);
        if (!cell) continue;
        cell->serviceName_ = outlets.serviceName_;
        cell->serviceDescription_ = outlets.serviceDescription_;
        cell->serviceRecommendations_ = outlets.serviceRecommendations_;
        cell->serviceDistance_ = outlets.serviceDistance_;
        cell->serviceDistanceIcon_ = outlets.serviceDistanceIcon_;
        cell->iconImageView_ = outlets.iconImageView_;
        cell->backgroundNormal_ = outlets.backgroundNormal_;
        cell->backgroundSelected_ = outlets.backgroundSelected_;
        cell->disclosureMark_ = outlets.disclosureMark_;
        // Read while the texts still have the file's colours; once setSelected has turned them
        // white, these copies are what brings the colours back.
        cell->nameColor_ = cell->serviceName_->textColor();
        cell->descriptionColor_ = cell->serviceDescription_->textColor();
        cell->distanceColor_ = cell->serviceDistance_->textColor();
        // The row's own pictures show the selection.
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        // SearchResultRow asks the table for reusable rows by this identifier, so the row must
        // carry it to be found again.
        cell->setReuseIdentifier(kReuseIdentifier);
        return cell;
    }
    return nullptr;
}

void SearchResultCell::showDisclosureIndicator() {
    setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    // The mark covers the same spot as the accessory, which the row's pictures hide; a row without
    // the outlet keeps the accessory alone.
    if (disclosureMark_) disclosureMark_->setHidden(false);
}

// A row built by the constructor alone has no outlets, hence the checks. The recommendations label
// keeps its colour in both states.
void SearchResultCell::setSelected(bool on, bool animated) {
    TableViewCell::setSelected(on, animated);
    if (backgroundSelected_) backgroundSelected_->setHidden(!on);
    if (backgroundNormal_) backgroundNormal_->setHidden(on);
    const platform::Color white = platform::Color::fromRgb(255, 255, 255);
    if (serviceName_) serviceName_->setTextColor(on ? white : nameColor_);
    if (serviceDescription_) serviceDescription_->setTextColor(on ? white : descriptionColor_);
    if (serviceDistance_) serviceDistance_->setTextColor(on ? white : distanceColor_);
}

void SearchResultCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    setSelected(false);
}

}  // namespace lumora
