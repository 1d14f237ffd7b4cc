// The select-printer screen's searches: the refresh, the nearby search and
// its results, the directory fetch for the grid, the keyword search.
#include <algorithm>
#include <mutex>

#include "App/Kit/Screens/Alerts.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/SearchLoadingView.h"
#include "Destinations/Grid/DirectoryPrintingGrid.h"
#include "Destinations/Results/MainContextServices.h"
#include "Destinations/Search/KeywordSearchTaker.h"
#include "Destinations/SelectPrinter/SelectPrinterViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationServices.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Tasks/Search/SearchArguments.h"

namespace lumora {

namespace {

// Printers near the user are found from where the user is: the use of the
// location allowed, the location services on and a position known. A
// search without one finds nothing near, and is not made: the user is told
// that location services are off, on every device alike.
bool locationUseAllowed() {
    // Relies on the numeric order of the statuses: Denied and whatever ranks below it fail, what
    // ranks above passes. The position is asked for only when the first two tests hold.
    return static_cast<int>(platform::LocationManager::authorizationStatus()) >
               static_cast<int>(platform::LocationAuthorizationStatus::Denied) &&
           platform::LocationServices::locationServicesEnabled() &&
           platform::LocationServices::currentLocation().has_value();
}

bool online() {
    return isInternetReachable();
}

}  // namespace

void SelectPrinterViewController::showBanner(const std::string& text, int type) {
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        text, static_cast<NotificationViewType>(type), true, {}, errorNotificationContainer_);
}

// This screen is the alert's delegate, held weakly, so its clicks arrive in
// alertViewClickedButtonAtIndex as well. The tag checked there tells it from the question about
// leaving.
void SelectPrinterViewController::showNoDirectoryAlert() {
    showInformationAlert(platform::localizedString("Information"), platform::localizedString("hint16"),
                         weakSelf<platform::AlertViewDelegate>());
}

std::vector<std::shared_ptr<LMDirectory>> SelectPrinterViewController::searchDirectories() const {
    std::vector<std::shared_ptr<LMDirectory>> chosen;
    // Entry 0 carries no directory and stands for all of them. While it is on, the result is
    // empty, so the request names no directory.
    if (directoryArray_.empty() || directoryArray_.front().on) return chosen;
    // Starts behind entry 0. With entry 0 off, A on and B off, the result holds A alone.
    for (std::size_t i = 1; i < directoryArray_.size(); ++i)
        if (directoryArray_[i].on && directoryArray_[i].directory)
            chosen.push_back(directoryArray_[i].directory);
    return chosen;
}

// Runs from the button and once for each appearance. It checks the connection and the directories
// before it hides anything, then clears the faces, starts the overlay of the tab shown and begins
// the searches, whose answers arrive later in updateUI and directoryFetchCompleteMT.
void SelectPrinterViewController::refreshClicked() {
    if (refreshButton_) refreshButton_->setEnabled(false);
    const bool locationAllowed = locationUseAllowed();
    // The providers are fetched without a position, so their tab gets no banner about it.
    if (!locationAllowed && selectedTab_ != kTabProviders)
        showBanner(platform::localizedString("notification18"),
                   static_cast<int>(NotificationViewType::Alert));
    if (!online()) {
        showBanner(platform::localizedString("notification9"), static_cast<int>(NotificationViewType::Error));
        // The button stays disabled on this path until reachabilityChanged reports a connection or
        // a tab makes a new one.
        emptyNearView_->setHidden(false);
        return;
    }
    if (appService().GetDirectoriesForSearch().empty()) {
        emptyNearView_->setHidden(false);
        emptyShortcutsView_->setHidden(true);
        showNoDirectoryAlert();
        // Both flags are cleared so that the guards in fetchNearby and directoryFetch do not block
        // a later refresh.
        isLoadingNearby_ = false;
        isLoadingDirectoryFetch_ = false;
        return;
    }
    setNearbyTableHidden(true);
    setDirectoryTableHidden(true);
    // Clears an overlay left from an earlier search first, since the switch below starts one with
    // the text of the present tab, or none.
    stopLoading();
    switch (selectedTab_) {
        case kTabProviders:
            startLoading("notification64");
            break;
        case kTabNearby:
            if (locationAllowed) {
                startLoading("notification43");
                break;
            }
            // Without a position no nearby search is made, so no answer would enable the button
            // again; that happens here. The directories are still fetched for the Providers tab.
            resultTableView_->setHidden(true);
            emptyNearView_->setHidden(false);
            if (refreshButton_) refreshButton_->setEnabled(true);
            directoryFetch();
            return;
        default:
            break;
    }
    // Both searches run whichever tab is shown, so the other tabs have fresh content when they are
    // chosen.
    if (locationAllowed) fetchNearby();
    directoryFetch();
}

void SelectPrinterViewController::fetchNearby() {
    // One nearby search at a time. The flag falls again in updateUI or in the error method, and in
    // refreshClicked when there is no directory.
    if (isLoadingNearby_) return;
    emptyNearView_->setHidden(true);
    isLoadingNearby_ = true;
    auto request = std::make_shared<SearchArguments>();
    request->setKeywords("");
    request->setMaxResults(static_cast<std::int32_t>(kNearbyMaxResults));
    // serviceSearchChanged compares this tag to tell the answer from those of other searches.
    request->setTag(std::string(kNearbyTag));
    request->setNearBy(true);
    request->setDirectories(searchDirectories());
    appService().directorySearch(request);
}

void SelectPrinterViewController::serviceSearchChanged(const ServiceSearchEvent& event) {
    // Searches of other screens are heard here too. An event without a tag differs from the
    // expected one and is dropped with them.
    if (event.tag != std::optional<std::string>(kNearbyTag)) return;
    switch (event.status) {
        case ServiceSearchStatus::Failed:
            directorySearchFinishedWithErrorMainThread(platform::localizedString("Connection Error"));
            break;
        case ServiceSearchStatus::AllResults:
            updateUI(event.services);
            break;
        // Any other status leaves the flag and the overlay as they are, since the search has not
        // ended.
        default:
            break;
    }
}

// Sorts the answer into the three lists by how far each printer supports the content, replacing
// the old lists whole. An answer may come while another tab is shown; then only the data changes,
// and nearbyClicked builds the face from it later.
void SelectPrinterViewController::updateUI(const std::vector<platform::ObjectId>& results) {
    auto groups = groupAnswerServices(results, printContent_);
    resultListArray_ = std::move(groups.fullySupported);
    resultListArrayPartial_ = std::move(groups.partlySupported);
    resultListArrayExcluded_ = std::move(groups.notSupported);
    const bool anyResults =
        !resultListArray_.empty() || !resultListArrayPartial_.empty() || !resultListArrayExcluded_.empty();
    if (selectedTab_ == kTabNearby) {
        emptyNearView_->setHidden(anyResults);
        emptyShortcutsView_->setHidden(true);
        if (refreshButton_) refreshButton_->setEnabled(true);
        setNearbyTableHidden(false);
        // Has to follow the call above, because fade makes the table visible at its start; in the
        // other order an empty table would cover the empty view.
        resultTableView_->setHidden(!anyResults);
        stopLoading();
    }
    isLoadingNearby_ = false;
    resultTableView_->reloadData();
    // New results start at the top rather than where the old list was scrolled to.
    if (anyResults) resultTableView_->setContentOffset({0, 0});
}

// The lists of the last good answer are kept, so choosing the Nearby tab again can still show
// them. The banner appears on every tab.
void SelectPrinterViewController::directorySearchFinishedWithErrorMainThread(const std::string& message) {
    if (selectedTab_ == kTabNearby) {
        emptyNearView_->setHidden(false);
        emptyShortcutsView_->setHidden(true);
        if (refreshButton_) refreshButton_->setEnabled(true);
        setNearbyTableHidden(true);
        stopLoading();
    }
    isLoadingNearby_ = false;
    showBanner(message, static_cast<int>(NotificationViewType::Error));
}

// Takes one of two ways. With an activated account on the PPL directory it starts a fetch that
// ends in directoriesFetched; otherwise a grid with an enterprise directory is shown at once, with
// no others.
void SelectPrinterViewController::directoryFetch() {
    if (isLoadingDirectoryFetch_) return;
    auto publicDirectory = DataAccessHelper::getDirectoryOfType("PPL");
    auto account = publicDirectory ? publicDirectory->UserAccount() : nullptr;
    // A missing activation value counts as not activated.
    if (account && account->IsActivated().value_or(false)) {
        // Set before the call, so that an answer, however soon it comes, finds the flag set and
        // clears it for good.
        isLoadingDirectoryFetch_ = true;
        appService().fetchDirectories();
        return;
    }
    if (directoryPrintingGrid_ && directoryPrintingGrid_->enterprise()) {
        isLoadingDirectoryFetch_ = false;
        if (selectedTab_ == kTabProviders) {
            emptyShortcutsView_->setHidden(true);
            if (refreshButton_) refreshButton_->setEnabled(true);
            stopLoading();
            setDirectoryTableHidden(false);
        }
        directoryPrintingGrid_->informNearbyDidFinishLoading({});
    }
}

void SelectPrinterViewController::directoriesFetched(const DirectoryFetchEvent& event) {
    directoryFetchCompleteMT(event);
}

// Ends a fetch: turns the ids into directories, picks those meant for the grid, hands them over
// and settles what the Providers tab shows. On another tab the face is left alone, apart from the
// grid's own content.
void SelectPrinterViewController::directoryFetchCompleteMT(const DirectoryFetchEvent& event) {
    isLoadingDirectoryFetch_ = false;
    if (selectedTab_ == kTabProviders) {
        emptyShortcutsView_->setHidden(true);
        if (refreshButton_) refreshButton_->setEnabled(true);
        stopLoading();
    }
    // A failed fetch still counts when the grid has an enterprise directory, since there is
    // something to show without the answer.
    const bool usable = event.status == DirectoryFetchStatus::Done ||
                        (directoryPrintingGrid_ && directoryPrintingGrid_->enterprise());
    std::vector<std::shared_ptr<LMDirectory>> taken;
    if (usable) {
        // Done before the ids are looked up, so that the context knows what was saved elsewhere,
        // and before this method takes the lock.
        mergePendingSaves();
        std::lock_guard lock(appMergeLock());
        auto context = DataModelService::sharedDataModelService().managedObjectContext();
        // An id the context cannot resolve is skipped, and without a context nothing is taken.
        for (const auto& id : event.directories)
            if (auto directory = context ? context->objectWithId<LMDirectory>(id) : nullptr)
                taken.push_back(directory);
        if (selectedTab_ == kTabProviders) setDirectoryTableHidden(false);
    } else if (selectedTab_ == kTabProviders) {
        setDirectoryTableHidden(true);
        emptyNearView_->setHidden(false);
    }
    // Cleared after a failure too, so the grid is told of an empty list instead of keeping old
    // entries.
    directoriesToPrintArray_.clear();
    for (const auto& directory : taken) {
        // Tests one bit of a number that may carry several. If the bit were 4, Premium 6 would
        // pass (6 & 4 is 4) and 3 would not (3 & 4 is 0); a missing value counts as 0.
        const bool accelerator = (directory->Premium().value_or(0) &
                                  static_cast<std::int64_t>(DirectoryPremiumBit::Accelerator)) != 0;
        const auto capabilities = directory->Capabilities();
        // Without capabilities, or without this value in them, the directory is not hidden.
        const bool hidden = capabilities && capabilities->hideDirectoryAccelerator().value_or(0) != 0;
        if (accelerator && !hidden) directoriesToPrintArray_.push_back(directory);
    }
    // The grid needs the new list before gridHasSomething looks at its directories below.
    if (directoryPrintingGrid_)
        directoryPrintingGrid_->informNearbyDidFinishLoading(directoriesToPrintArray_);
    // A fetch that lists no provider shows the empty view rather than a
    // blank page.
    if (usable && selectedTab_ == kTabProviders) emptyNearView_->setHidden(gridHasSomething());
}

void SelectPrinterViewController::imagesLoaded(const ImagesLoadedEvent& event) {
    // Merged before the reload, so that the cells are built from the pictures just stored.
    mergePendingSaves();
    resultTableView_->reloadData();
    acceleratorTableView_->reloadData();
    if (directoryPrintingGrid_)
        directoryPrintingGrid_->finishedLoadingImagesDirectorySuccess(event.imageType, event.directoryId,
                                                                      event.success);
}

void SelectPrinterViewController::reachabilityChanged(platform::Reachability::NetworkStatus status) {
    // The button may be enabled while a search runs; the flags in fetchNearby and directoryFetch
    // then keep a tap from starting a second one.
    if (refreshButton_)
        refreshButton_->setEnabled(status != platform::Reachability::NetworkStatus::NotReachable);
}

std::shared_ptr<SearchArguments> SelectPrinterViewController::keywordSearchArguments(
    const std::string& text) const {
    return SearchArguments::keywordSearch(text, searchDirectories());
}

// Opens the results screen for the typed text. Connection and directories are checked first, so
// the user gets the reason here and not on an empty screen.
void SelectPrinterViewController::showSearchResults(const std::string& text) {
    if (!online()) {
        showBanner(platform::localizedString("notification9"), static_cast<int>(NotificationViewType::Error));
        return;
    }
    if (appService().GetDirectoriesForSearch().empty()) {
        showNoDirectoryAlert();
        return;
    }
    auto results = ScreenCatalogue::shared().make("SearchResultsViewController");
    // A screen that takes keyword searches gets the content and the arguments. One that knows only
    // pending prints gets the content without the keywords.
    if (auto* taker = dynamic_cast<KeywordSearchTaker*>(results.get())) {
        taker->setKeywordSearch(printContent_, keywordSearchArguments(text));
    } else if (auto* pending = dynamic_cast<PendingPrint*>(results.get())) {
        pending->setPendingPrint(printContent_, nullptr, false);
    }
    pushScreen(std::move(results));
}

}  // namespace lumora
