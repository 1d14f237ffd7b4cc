/*
 * Turns a service into a filled table row. cellForService takes a recycled row or loads a new one
 * and passes it to fill, which finds the display directory, derives the row's kind from it and
 * sets texts, icon and backgrounds. As rows are recycled, fill sets each of these on every path,
 * so nothing of the previous service stays visible. The caller loads the backgrounds once and
 * hands them in for each row.
 */
#include "Destinations/Results/SearchResultRow.h"

#include <cmath>

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "Destinations/Results/SearchResultCell.h"
#include "Destinations/Results/ServiceDisplayDirectory.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/TableView.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"

namespace lumora {

using platform::ResizableImage;

namespace {

// The key of the description every printer of the local network shows.
constexpr const char* kWifiPrinterKey = "Wi-Fi Printer";

// Enterprise is asked first, so a directory that answers yes to both questions counts as
// Enterprise; without a directory the row is Ordinary.
ResultRowKind kindOfDirectory(const std::shared_ptr<LMDirectory>& directory) {
    if (!directory) return ResultRowKind::Ordinary;
    if (directory->isEnterprise()) return ResultRowKind::Enterprise;
    if (directory->isWIFI()) return ResultRowKind::Wifi;
    return ResultRowKind::Ordinary;
}

bool locationUseAuthorised() {
    // Compared by number: Denied and the states numbered below it fail, and the states above it
    // pass.
    return static_cast<int>(platform::LocationManager::authorizationStatus()) >
           static_cast<int>(platform::LocationAuthorizationStatus::Denied);
}

}  // namespace

ResultRowBackgrounds ResultRowBackgrounds::load() {
    // The pictures are matched to the fields by position, so this order must follow the
    // declaration in ResultRowBackgrounds.
    return {
        ResizableImage::named("list_bkg_NORMAL_"),
        ResizableImage::named("list_bkg_NORMAL_H_"),
        ResizableImage::named("list_bkg_PREMIUM_"),
        ResizableImage::named("list_bkg_ENTERPRISE_"),
        ResizableImage::named("list_bkg_ENTERPRISE_PULL_"),
        ResizableImage::named("list_bkg_ENTERPRISE_PULL_H_"),
        ResizableImage::named("list_bkg_AIRPRINT_"),
    };
}

ResultRowKind SearchResultRow::kindOf(const std::shared_ptr<Service>& service) {
    // Judged by the display directory: a partner's service without its own icon takes the kind of
    // the public directory above it.
    return kindOfDirectory(getDirectoryFromService(service));
}

bool SearchResultRow::showsDistance(const std::shared_ptr<Service>& service, ResultRowKind kind) {
    if (!service || kind == ResultRowKind::Wifi) return false;
    const auto distance = service->GeoDistance();
    // A distance the service could not compute arrives as 0, or as a value
    // that is no distance at all.
    if (!distance || !std::isfinite(*distance) || *distance <= 0) return false;
    return locationUseAuthorised();
}

std::shared_ptr<SearchResultCell> SearchResultRow::cellForService(platform::TableView& table,
                                                                  const std::shared_ptr<Service>& service,
                                                                  ResultList list,
                                                                  const ResultRowBackgrounds& backgrounds) {
    platform::assertMainThread();
    auto cell = std::dynamic_pointer_cast<SearchResultCell>(
        table.dequeueReusableCellWithIdentifier(SearchResultCell::kReuseIdentifier));
    if (!cell) {
        cell = SearchResultCell::cellFromNib();
        if (!cell) return nullptr;
        // Set once for a new row; a recycled one comes from the same table and still has both
        // settings.
        cell->showDisclosureIndicator();
        if (list != ResultList::Nearby) cell->setExclusiveTouch(true);
    }
    fill(*cell, service, list, backgrounds);
    return cell;
}

void SearchResultRow::fill(SearchResultCell& cell, const std::shared_ptr<Service>& service, ResultList list,
                           const ResultRowBackgrounds& backgrounds) {
    platform::assertMainThread();
    const auto directory = getDirectoryFromService(service);
    const ResultRowKind kind = kindOfDirectory(directory);

    cell.serviceName()->setText(service ? service->Name().value_or("") : "");

    auto& description = *cell.serviceDescription();
    description.setText(kind == ResultRowKind::Wifi ? platform::localizedString(kWifiPrinterKey)
                                                    : (service ? service->Display().value_or("") : ""));
    // Text and unlimited lines must be in place before the height is measured on the next line.
    description.setNumberOfLines(0);
    description.setFrame(InterfaceHelper::adjustUILabelHeightWithMax(description, kDescriptionMaxHeight));

    // True only for a service that exists and has a distance, which the dereference below relies
    // on.
    const bool distance = showsDistance(service, kind);
    cell.serviceDistance()->setText(distance ? NumberHelper::stringWithDistance(*service->GeoDistance())
                                             : "");
    cell.serviceDistance()->setHidden(!distance);
    cell.serviceDistanceIcon()->setHidden(!distance);

    cell.iconImageView()->setImage(ResizableImage::fromImage(
        InterfaceHelper::getServiceIconDirectorySmallIcon(service, directory, false)));

    // Set before the kind is looked at: it undoes the pull picture a recycled row may carry, and
    // the secure enterprise case below may replace it.
    cell.backgroundSelected()->setImage(backgrounds.selected);
    auto& normal = *cell.backgroundNormal();
    const bool premiumShows = list == ResultList::Nearby || list == ResultList::Search;
    // Premium goes before the kind. With a Top of 1, a secure enterprise service gets the premium
    // picture in the nearby list and returns here, but the pull pictures in the Shortcuts list.
    if (premiumShows && service && service->Top().value_or(0) != 0) {
        normal.setImage(backgrounds.premium);
        return;
    }
    switch (kind) {
        case ResultRowKind::Enterprise:
            if (service && service->Secure()) {
                normal.setImage(backgrounds.pull);
                cell.backgroundSelected()->setImage(backgrounds.pullSelected);
            } else {
                normal.setImage(backgrounds.enterprise);
            }
            break;
        case ResultRowKind::Wifi:
            normal.setImage(backgrounds.airprint);
            break;
        case ResultRowKind::Ordinary:
            normal.setImage(backgrounds.normal);
            break;
    }
}

}  // namespace lumora
