// The select-printer screen's two lists (the nearby printers by support, the
// shortcuts), the grid's tiles, and the screens they open.
#include <algorithm>
#include <mutex>

#include "App/Kit/Nearby/MapLocationsTaker.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Widgets/SearchLoadingView.h"
#include "Destinations/Grid/DirectoryPrintingGrid.h"
#include "Destinations/Results/ResultSectionHead.h"
#include "Destinations/Results/SearchResultCell.h"
#include "Destinations/Results/ServiceDetailsOpening.h"
#include "Destinations/SelectPrinter/SelectPrinterViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/Favorite.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LastUsed.h"
#include "Services/DataModel/Service.h"

namespace lumora {

using platform::Rect;

namespace {

// Reads the rows of one entity sorted by their Timestamp: ascending false puts the latest first,
// as the last used printers need. It takes no lock itself, so the caller holds appMergeLock()
// around it.
template <class Row>
std::vector<std::shared_ptr<Row>> storedRows(const char* entity, bool ascending) {
    std::vector<std::shared_ptr<Row>> rows;
    const auto found = DataAccessHelper::getDataArray(std::string("Timestamp"), entity, ascending);
    // No answer from the store counts as no rows, so callers need no check for null.
    if (!found) return rows;
    // An object of another class fails the cast and is left out, so no entry of the result is
    // null.
    for (const auto& object : *found)
        if (auto row = std::dynamic_pointer_cast<Row>(object)) rows.push_back(row);
    return rows;
}

// A row whose service left the store is not shown; the row itself stays.
template <class Row>
void dropRowsWithoutService(std::vector<std::shared_ptr<Row>>& rows) {
    // remove_if keeps the order of the rows that stay, so the sorting by Timestamp survives.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const auto& row) {
                                  // A null row counts as one without a service. A service that can
                                  // still be reached but is marked deleted is dropped as well,
                                  // because its row may go on pointing at it.
                                  auto service = row ? row->Service() : nullptr;
                                  return !service || service->isDeleted();
                              }),
               rows.end());
}

}  // namespace

// Shortcuts.

void SelectPrinterViewController::loadShortcutsArrays() {
    {
        // One lock spans the reading and the filtering, so that both lists show the same state of
        // the store. The block ends before the tables reload, because the cell method takes this
        // lock too.
        std::lock_guard lock(appMergeLock());
        lastUsedArray_ = storedRows<LastUsed>(LastUsed::kEntityName, false);
        favoritesArray_ = storedRows<Favorite>(Favorite::kEntityName, true);
        removeInvalidLastUsedObjects();
        removeInvalidFavoritebjects();
    }
    // The outlets are bound only when the view loads. Before that the arrays are filled and the
    // tables left alone.
    if (!isViewLoaded()) return;
    acceleratorTableView_->reloadData();
    resultTableView_->reloadData();
    // The other tabs hide this view themselves, so it is touched only while Shortcuts is chosen.
    // One row in either list is enough to hide it: one favorite and nothing last used gives false
    // || true.
    if (selectedTab_ == kTabShortcuts)
        emptyShortcutsView_->setHidden(!favoritesArray_.empty() || !lastUsedArray_.empty());
}

// Filters the array in place and takes no lock; loadShortcutsArrays calls it with the lock held.
void SelectPrinterViewController::removeInvalidLastUsedObjects() {
    dropRowsWithoutService(lastUsedArray_);
}

void SelectPrinterViewController::removeInvalidFavoritebjects() {
    dropRowsWithoutService(favoritesArray_);
}

// Switches the face to the shortcuts. selectedTab_ has to be set first: the fades compare it when
// they end, and loadShortcutsArrays reads it to decide on the empty view.
void SelectPrinterViewController::shortcutsClicked() {
    selectedTab_ = kTabShortcuts;
    setShortcutsTableHidden(false);
    setNearbyTableHidden(true);
    setDirectoryTableHidden(true);
    placeSearchBar(true, true);
    layoutContent();
    navigationItem().rightBarButtonItem = nullptr;
    // This tab has no refresh button, which is why the search methods check refreshButton_ for
    // null before they use it.
    refreshButton_.reset();
    setTitle(platform::localizedString("Shortcuts"));
    loadShortcutsArrays();
    emptyNearView_->setHidden(true);
    // Only the overlay goes. A nearby search or directory fetch still running keeps its flag, and
    // its tab puts the overlay back when it is chosen again.
    stopLoading();
}

// Maps a table position to a service: section 0 is the favorites, section 1 the last used. A row
// past the end gives null rather than an error. It takes no lock; both callers hold
// appMergeLock().
std::shared_ptr<Service> SelectPrinterViewController::shortcutServiceAt(std::size_t section,
                                                                        std::size_t row) const {
    if (section == 0) return row < favoritesArray_.size() ? favoritesArray_[row]->Service() : nullptr;
    if (section == 1) return row < lastUsedArray_.size() ? lastUsedArray_[row]->Service() : nullptr;
    return nullptr;
}

std::shared_ptr<Service> SelectPrinterViewController::nearbyServiceAt(std::size_t section,
                                                                      std::size_t row) const {
    // The order has to match the levels in tableViewTitleForHeaderInSection: full, partial, none.
    // Otherwise printers would stand under the wrong head.
    const std::vector<std::shared_ptr<Service>>* lists[] = {&resultListArray_, &resultListArrayPartial_,
                                                            &resultListArrayExcluded_};
    // The section is checked first, since it indexes the array of lists in the second test.
    // Section 2, row 0 with nothing excluded gives null.
    if (section >= 3 || row >= lists[section]->size()) return nullptr;
    return (*lists[section])[row];
}

// Table operations of both lists.

std::size_t SelectPrinterViewController::numberOfSectionsInTableView(platform::TableView& table) {
    // The tables are told apart by address. One that is not the shortcuts table is treated as the
    // nearby list, here and in the methods below.
    return &table == acceleratorTableView_.get() ? 2 : 3;
}

std::size_t SelectPrinterViewController::tableViewNumberOfRowsInSection(platform::TableView& table,
                                                                        std::size_t section) {
    if (&table == acceleratorTableView_.get()) {
        if (section == 0) return favoritesArray_.size();
        return section == 1 ? lastUsedArray_.size() : 0;
    }
    switch (section) {
        case 0:
            return resultListArray_.size();
        case 1:
            return resultListArrayPartial_.size();
        case 2:
            return resultListArrayExcluded_.size();
        default:
            return 0;
    }
}

std::shared_ptr<platform::TableViewCell> SelectPrinterViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    const bool shortcuts = &table == acceleratorTableView_.get();
    // Held until the cell is built, not just until the service is found, because the cell is
    // filled from the service's stored data.
    std::lock_guard lock(appMergeLock());
    const auto service =
        shortcuts ? shortcutServiceAt(ip.section, ip.row) : nearbyServiceAt(ip.section, ip.row);
    auto cell = SearchResultRow::cellForService(
        table, service, shortcuts ? ResultList::Shortcuts : ResultList::Nearby, backgrounds_);
    // The table has to get a cell for each row it asks about, so a row that yields none gets a
    // blank one.
    if (cell) return cell;
    return std::make_shared<platform::TableViewCell>();
}

std::optional<std::string> SelectPrinterViewController::tableViewTitleForHeaderInSection(
    platform::TableView& table, std::size_t section) {
    if (&table == acceleratorTableView_.get()) {
        if (section == 0) return platform::localizedString("Favorites");
        if (section == 1) return platform::localizedString("Last Used");
        return std::nullopt;
    }
    const auto level = section == 1 ? ContentSupportLevel::Partial
                                    : (section == 2 ? ContentSupportLevel::None : ContentSupportLevel::Full);
    // A level may have no head of its own. The missing title then makes the height method answer 0
    // and the view method null.
    const auto head = PendingContentSupport::headOf(level);
    if (!head) return std::nullopt;
    return platform::localizedString(head->textKey);
}

std::optional<double> SelectPrinterViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&) {
    return SearchResultRow::kRowHeight;
}

std::optional<double> SelectPrinterViewController::tableViewHeightForHeaderInSection(
    platform::TableView& table, std::size_t section) {
    // A section without a title or without rows takes no space. With 4 fully supported printers,
    // none partly and 2 unsupported, section 1 gets 0 and section 2, if it has a title,
    // kHeadHeight.
    if (!tableViewTitleForHeaderInSection(table, section)) return 0.0;
    return tableViewNumberOfRowsInSection(table, section) > 0 ? kHeadHeight : 0.0;
}

std::shared_ptr<platform::View> SelectPrinterViewController::tableViewViewForHeaderInSection(
    platform::TableView& table, std::size_t section) {
    const auto title = tableViewTitleForHeaderInSection(table, section);
    // The same two conditions as in the height method; keep them in step, or a head would be drawn
    // without room or leave a gap.
    if (!title || tableViewNumberOfRowsInSection(table, section) == 0) return nullptr;
    const double width = view()->bounds().width();
    if (&table != acceleratorTableView_.get())
        return makeSupportGroupHead(width, *title, headBand_,
                                    section == 2 ? noSupportHeadIcon_ : partialHeadIcon_);
    auto head = makeResultSectionHead(width, 18, *title, headBand_);
    // A stripe from x 9 to 12 and y 10 to 30 marks the section, orange for the favorites and green
    // for the last used.
    auto bar = std::make_shared<platform::View>(Rect::make(9, 10, 3, 20));
    bar->setBackgroundColor(section == 0 ? platform::Color::fromRgb(247, 148, 30)
                                         : platform::Color::fromRgb(0, 148, 68));
    head->addSubview(bar);
    return head;
}

// Choosing.

void SelectPrinterViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                   const platform::IndexPath& ip) {
    // A second tap while the next screen slides in would push it twice. The flag is shared with
    // the grid's selection, and viewDidAppear clears it when this screen is back.
    if (didSelectRow_) return;
    std::shared_ptr<Service> service;
    {
        // Needed only to find the service; the shared pointer keeps the object alive once the lock
        // is released.
        std::lock_guard lock(appMergeLock());
        service = &table == acceleratorTableView_.get() ? shortcutServiceAt(ip.section, ip.row)
                                                        : nearbyServiceAt(ip.section, ip.row);
    }
    if (!service) return;
    // Set only after a service was found, so that a tap on an empty row does not block the next
    // one.
    didSelectRow_ = true;
    // Kept in a local so that the raw pointer handed to the filter stays valid during the call.
    const auto directory = service->Directory();
    pushToServiceDetailsWithPrintContent(
        service,
        PendingContentSupport::filterPrintContentAccordingToDirectory(directory.get(), printContent_));
}

void SelectPrinterViewController::pushToServiceDetailsWithPrintContent(
    const std::shared_ptr<Service>& service, PendingContent content) {
    pushScreen(makeServiceDetailsScreen(service, std::move(content)));
}

// Finds the tapped directory, filters the content for it and chooses the screen: an enterprise
// directory opens its list of services, another one goes straight to the details of its nearby
// service.
void SelectPrinterViewController::directoryGridDidSelectDirectoryOfType(const std::string& directoryId,
                                                                        const std::string& directoryType) {
    if (didSelectRow_) return;
    // The grid knows its directories without a type too; such a directory
    // is an enterprise one (its type code is 0).
    auto directory = directoryPrintingGrid_
                         ? directoryPrintingGrid_->directoryWithIdAndType(directoryId, directoryType)
                         : DataAccessHelper::getDirectoryWithIdAndType(directoryId, directoryType);
    // Returning before the flag is set leaves the grid open to another tap.
    if (!directory) return;
    didSelectRow_ = true;
    auto content =
        PendingContentSupport::filterPrintContentAccordingToDirectory(directory.get(), printContent_);
    std::shared_ptr<platform::ViewController> next;
    if (PendingContentSupport::isEnterpriseDestination(directory.get())) {
        next = ScreenCatalogue::shared().make("EnterpriseServicesViewController");
        // The cast gives null both for no screen and for one that takes no pending print, so the
        // content is moved only when there is a taker.
        if (auto* taker = dynamic_cast<PendingPrint*>(next.get()))
            taker->setPendingPrint(std::move(content), nullptr, false);
    } else {
        next = ScreenCatalogue::shared().make("ServiceDetailsViewController");
        if (auto* taker = dynamic_cast<PendingPrint*>(next.get()))
            taker->setPendingDirectoryPrint(std::move(content), directory, directory->serviceNearby());
    }
    pushScreen(std::move(next));
}

void SelectPrinterViewController::map() {
    // The map pins the fully supported printers only, and offers printing
    // the content from their callouts.
    auto next = ScreenCatalogue::shared().make("MapSearchResultViewController");
    if (auto* taker = dynamic_cast<MapLocationsTaker*>(next.get()))
        taker->setServices(resultListArray_, printContent_);
    pushScreen(std::move(next));
}

void SelectPrinterViewController::pushScreen(std::shared_ptr<platform::ViewController> screen) {
    if (auto nav = navigationController()) nav->pushViewController(std::move(screen), true);
}

}  // namespace lumora
