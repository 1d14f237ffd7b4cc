/*
 * Drives a keyword search from request to table. A hand-over through setKeywordSearch must come
 * before the view loads; viewDidLoad then starts listening and sends it, and performSearch later
 * replaces it with new words. Both go through send, which raises searching_ and shows the loading
 * box until an answer, an error or a cancel lowers them. A complete answer is split into three
 * lists, which the table methods read through listOf, so section numbers and lists must stay in
 * step. Disappearing cancels a running search but keeps its arguments, from which viewDidAppear
 * can send it again.
 */
#include "Destinations/Search/SearchResultsViewController.h"

#include <algorithm>
#include <mutex>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Nearby/MapLocationsTaker.h"
#include "App/Kit/Screens/Alerts.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/SearchLoadingView.h"
#include "Destinations/Results/MainContextServices.h"
#include "Destinations/Results/ResultSectionHead.h"
#include "Destinations/Results/SearchResultCell.h"
#include "Destinations/Results/ServiceDetailsOpening.h"
#include "Destinations/Search/DimmingSearchBarDelegate.h"
#include "Destinations/Search/SearchScreenLayout.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Tasks/Search/SearchArguments.h"

namespace lumora {

using platform::localizedString;
using platform::Rect;

namespace {

// The titles of the heads of the partly and the not supporting groups.
constexpr const char* kPartlyHeadKey = "Some selected files are not supported";
constexpr const char* kNotSupportedHeadKey = "Selected files are not supported";

}  // namespace

SearchResultsViewController::SearchResultsViewController() : ViewController(kInterfaceName) {
    setTitle(localizedString("Search results"));
}

void SearchResultsViewController::setKeywordSearch(
    std::vector<std::shared_ptr<PrintableContent>> printContent, std::shared_ptr<SearchArguments> arguments) {
    // viewDidLoad has already sent the search by then, so swapping the content or the arguments
    // here would make the answer be grouped against content it was not asked for.
    if (isViewLoaded()) return;
    printContent_ = std::move(printContent);
    searchArguments_ = std::move(arguments);
    // Null arguments are accepted: the screen then opens without sending anything and waits for
    // words typed in the bar.
    if (searchArguments_) searchArguments_->setTag(std::string(kSearchTag));
}

// The names are matched as strings with the interface's outlets. Later code dereferences these
// pointers without a null check, so a renamed outlet has to be changed in both places.
void SearchResultsViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("resultTableView", &resultTableView_);
    bindings.bindOutlet("emptyView", &emptyView_);
    bindings.bindOutlet("noPrintLabel", &noPrintLabel_);
    bindings.bindOutlet("noServicesLabel", &noServicesLabel_);
    bindings.bindOutlet("serviceSearchBar", &serviceSearchBar_);
    bindings.bindOutlet("searchBlackLayer", &searchBlackLayer_);
    bindings.bindOutlet("loadingView", &loadingView_);
    bindings.bindOutlet("errorNotificationContainer", &errorNotificationContainer_);
}

void SearchResultsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    backgrounds_ = ResultRowBackgrounds::load();
    headBand_ = platform::ResizableImage::named("LIST_label_");
    partialHeadIcon_ = platform::ResizableImage::named(kPartialSupportHead.imageName);
    noSupportHeadIcon_ = platform::ResizableImage::named(kNoSupportHead.imageName);
    resultListArray_.clear();
    resultListArrayPartial_.clear();
    resultListArrayExcluded_.clear();

    navigationItem().hidesBackButton = true;
    AppAdditions::setBackButton(*this, [this] { back(); });
    setTitle(localizedString("Search results"));

    noPrintLabel_->setText(localizedString("hint46"));
    noServicesLabel_->setText(localizedString("hint47"));
    emptyView_->setHidden(true);
    searchBlackLayer_->setHidden(true);
    // Transparent rather than hidden, so the first answer can fade the table in through
    // setResultsTableHidden(false).
    resultTableView_->setAlpha(0);
    resultTableView_->setDataSource(weakSelf<platform::TableViewDataSource>());
    resultTableView_->setDelegate(weakSelf<platform::TableViewDelegate>());
    serviceSearchBar_->setPlaceholder(localizedString("hint48"));
    // The screen owns the delegate and the delegate owns this callback, so a strong pointer to the
    // screen here would close an ownership cycle and keep it alive.
    std::weak_ptr<SearchResultsViewController> weak = weakSelf<SearchResultsViewController>();
    searchBarDelegate_ =
        std::make_shared<DimmingSearchBarDelegate>(searchBlackLayer_, [weak](const std::string& text) {
            if (auto screen = weak.lock()) screen->performSearch(text);
        });
    serviceSearchBar_->setDelegate(searchBarDelegate_);
    // Banners slide up from the container's bottom edge, over the list.
    errorNotificationContainer_->setClipsToBounds(true);
    // The container covers the same area as the list, so it must let touches through for the rows
    // beneath to stay selectable.
    errorNotificationContainer_->setUserInteractionEnabled(false);

    // Listening first: the answer may come before the screen appears.
    listening_.start(selfAs<ScreenListener>());
    if (searchArguments_) {
        serviceSearchBar_->setText(searchArguments_->keywords());
        send(searchArguments_);
    }
}

void SearchResultsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // On a return this undoes the stop made in viewDidDisappear. On the first appearance it
    // follows the start in viewDidLoad with no stop in between, so starting twice has to stay
    // harmless.
    listening_.start(selfAs<ScreenListener>());
    // Notifications that came while the screen was not listening reloaded nothing, so the rows are
    // built afresh here.
    resultTableView_->reloadData();
}

void SearchResultsViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Rows take taps again once the screen is back in front; until then the flag holds off a
    // second push.
    didSelectRow_ = false;
    if (resendOnAppearance_) {
        // Cleared before sending, so one interrupted search is repeated once and not at every
        // later appearance.
        resendOnAppearance_ = false;
        if (searchArguments_) send(searchArguments_);
    }
}

void SearchResultsViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // Only a running search is cut off. Finished results stay in their lists and are shown again
    // on return without a new request.
    if (searching_) {
        cancelOwnSearch();
        loadingView_->stop();
        // Covered by a screen it opened, it searches again on its return;
        // gone for good, it is done.
        resendOnAppearance_ = AppAdditions::isStillOnItsStack(*this);
    }
    // Comes after the cancel. From here until the next appearance no notification changes the
    // lists or the views.
    listening_.stop();
}

void SearchResultsViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    layoutContent();
}

void SearchResultsViewController::layoutContent() {
    layoutBelowSearchBar(*view(), topLayoutGuideLength(), *serviceSearchBar_,
                         {resultTableView_.get(), emptyView_.get(), searchBlackLayer_.get(),
                          errorNotificationContainer_.get()},
                         *loadingView_);
}

// Searching.

void SearchResultsViewController::send(std::shared_ptr<SearchArguments> request) {
    // The request is taken by value, so callers may pass searchArguments_ itself: the parameter
    // keeps the object alive while the member is emptied and assigned again. It must not be null,
    // as the next line uses it.
    searchArguments_ = std::move(request);
    // Requests built in performSearch get their tag here. Without it serviceSearchChanged would
    // ignore their answers and the loading box would keep showing.
    searchArguments_->setTag(std::string(kSearchTag));
    // Raised before the request goes out. Were an answer delivered during the call below, updateUI
    // would lower the flag, and raising it afterwards would leave the screen marked as searching
    // with nothing under way.
    searching_ = true;
    loadingView_->startLoading(localizedString("notification53"));
    appService().directorySearch(searchArguments_);
}

void SearchResultsViewController::cancelOwnSearch() {
    appService().cancelSearchsWithTag(kSearchTag);
    searching_ = false;
}

void SearchResultsViewController::performSearch(const std::string& text) {
    // The search under way gives way to the new words; it posts nothing.
    if (loadingView_->loading() || searching_) {
        cancelOwnSearch();
        loadingView_->stop();
    }
    // Both checks come before the table is faded out, so a search that cannot start leaves the
    // earlier results on screen. The previous search has been cancelled by then all the same.
    if (!isInternetReachable()) {
        showBanner(localizedString("notification9"));
        return;
    }
    if (appService().GetDirectoriesForSearch().empty()) {
        showInformationAlert(localizedString("Information"), localizedString("hint16"), {},
                             selfAs<platform::ViewController>());
        return;
    }
    setResultsTableHidden(true);
    emptyView_->setHidden(true);
    // The map button belongs to the results being replaced; a successful answer puts it back.
    navigationItem().rightBarButtonItem = nullptr;
    send(SearchArguments::keywordSearch(text));
}

void SearchResultsViewController::serviceSearchChanged(const ServiceSearchEvent& event) {
    // Every answer carries its request's tag: one without is not the
    // screen's own.
    if (event.tag != std::optional<std::string>(kSearchTag)) return;
    // Other statuses (one directory's results) go to the aggregation only.
    if (event.status == ServiceSearchStatus::Failed) {
        directorySearchFinishedWithErrorMainThread(localizedString("Connection Error"));
    } else if (event.status == ServiceSearchStatus::AllResults) {
        // The lists must be filled first, because the success step decides from them whether to
        // show the empty view.
        updateUI(event.services);
        directorySearchFinishedSuccessfullyMainThread();
    }
}

void SearchResultsViewController::updateUI(const std::vector<platform::ObjectId>& results) {
    searching_ = false;
    // The content handed over on opening decides the group, so a repeated search with other words
    // is grouped by the same measure as the first.
    auto groups = groupAnswerServices(results, printContent_);
    resultListArray_ = std::move(groups.fullySupported);
    resultListArrayPartial_ = std::move(groups.partlySupported);
    resultListArrayExcluded_ = std::move(groups.notSupported);
    // Reloaded while the table is still faded out, so the fade-in reveals the new rows and not the
    // old ones.
    resultTableView_->reloadData();
    loadingView_->stop();
    setResultsTableHidden(false);
    // Without this, a list scrolled far down for the previous words would open somewhere in the
    // middle of the new results.
    resultTableView_->setContentOffset({0, 0});
}

void SearchResultsViewController::directorySearchFinishedSuccessfullyMainThread() {
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "tab_map_", [this](platform::BarButtonItem&) { map(); });
    closeBanner();
    // The empty view needs all three groups empty: a single service that takes none of the content
    // still counts as a result and is listed in section 2.
    const bool nothing =
        resultListArray_.empty() && resultListArrayPartial_.empty() && resultListArrayExcluded_.empty();
    emptyView_->setHidden(!nothing);
}

void SearchResultsViewController::directorySearchFinishedWithErrorMainThread(const std::string& message) {
    searching_ = false;
    loadingView_->stop();
    showBanner(message);
}

void SearchResultsViewController::connectionFailed(const platform::Error&) {
    closeBanner();
}

void SearchResultsViewController::connectionTimedOut(const platform::Error&) {
    // Closed first, because the error step below replaces notificationView_, the only handle
    // closeBanner has on the old banner.
    closeBanner();
    directorySearchFinishedWithErrorMainThread(localizedString("Connection Error"));
}

void SearchResultsViewController::imagesLoaded(const ImagesLoadedEvent&) {
    reloadResultTableView();
}

void SearchResultsViewController::reloadResultTableView() {
    // Merging comes before the reload so that the rows are rebuilt from the merged state.
    mergePendingSaves();
    resultTableView_->reloadData();
}

void SearchResultsViewController::showBanner(const std::string& text) {
    notificationView_ = NotificationView::showNotificationTypeWithTimerDelegateShowView(
        text, NotificationViewType::Error, true, {}, errorNotificationContainer_);
}

void SearchResultsViewController::closeBanner() {
    if (notificationView_) notificationView_->close();
    notificationView_.reset();
}

void SearchResultsViewController::setResultsTableHidden(bool hidden) {
    // Unhidden in both directions, since a hidden view would show nothing of the fade; when
    // hiding, the completion hides it at the end.
    resultTableView_->setHidden(false);
    platform::AnimationOptions options;
    options.name = "toggleShortcutsTable";
    options.duration = kFadeSeconds;
    std::weak_ptr<platform::TableView> table = resultTableView_;
    platform::View::animate(
        options, [this, hidden] { resultTableView_->setAlpha(hidden ? 0 : 1); },
        [table, hidden](bool) {
            // A hide followed quickly by a show leaves alpha at 1 when the first completion runs,
            // so the alpha test keeps that late completion from hiding the new results. The weak
            // pointer covers a table that is gone by then.
            auto shown = table.lock();
            // Shown again meanwhile: it stays.
            if (shown && hidden && shown->alpha() == 0) shown->setHidden(true);
        });
}

// Actions.

void SearchResultsViewController::map() {
    auto next = ScreenCatalogue::shared().make("MapSearchResultViewController");
    // Only the fully supporting services go to the map, even when the other two groups have rows.
    if (auto* taker = dynamic_cast<MapLocationsTaker*>(next.get()))
        taker->setServices(resultListArray_, printContent_);
    if (auto nav = navigationController()) nav->pushViewController(std::move(next), true);
}

void SearchResultsViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void SearchResultsViewController::home() {
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

// The table.

const std::vector<std::shared_ptr<Service>>* SearchResultsViewController::listOf(std::size_t section) const {
    switch (section) {
        case 0:
            return &resultListArray_;
        case 1:
            return &resultListArrayPartial_;
        case 2:
            return &resultListArrayExcluded_;
        default:
            return nullptr;
    }
}

// Gives null for a position that no longer exists. With two services in section 1, row 1 is the
// last one found; row 2, or any row of section 3, gives null, and callers must expect that.
std::shared_ptr<Service> SearchResultsViewController::serviceAt(const platform::IndexPath& ip) const {
    const auto* list = listOf(ip.section);
    return list && ip.row < list->size() ? (*list)[ip.row] : nullptr;
}

std::size_t SearchResultsViewController::numberOfSectionsInTableView(platform::TableView&) {
    return 3;
}

std::size_t SearchResultsViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                        std::size_t section) {
    const auto* list = listOf(section);
    return list ? list->size() : 0;
}

std::shared_ptr<platform::TableViewCell> SearchResultsViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    // Held over both the lookup and the building of the cell, so a merge under the same lock
    // cannot change the service between the two.
    std::lock_guard lock(appMergeLock());
    if (auto cell = SearchResultRow::cellForService(table, serviceAt(ip), ResultList::Search, backgrounds_))
        return cell;
    // A stale position still gets a blank cell, so the table is never handed null.
    return std::make_shared<platform::TableViewCell>();
}

std::optional<std::string> SearchResultsViewController::tableViewTitleForHeaderInSection(
    platform::TableView&, std::size_t section) {
    if (section == 1) return localizedString(kPartlyHeadKey);
    if (section == 2) return localizedString(kNotSupportedHeadKey);
    return std::nullopt;
}

std::optional<double> SearchResultsViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&) {
    return SearchResultRow::kRowHeight;
}

std::optional<double> SearchResultsViewController::tableViewHeightForHeaderInSection(
    platform::TableView& table, std::size_t section) {
    if (section != 1 && section != 2) return 0.0;
    // Empty groups take no space. With groups of 5, 0 and 2 services the head heights are 0, 0 and
    // 32: the first group has no head at all, and the second has no rows.
    return tableViewNumberOfRowsInSection(table, section) > 0 ? kHeadHeight : 0.0;
}

std::shared_ptr<platform::View> SearchResultsViewController::tableViewViewForHeaderInSection(
    platform::TableView& table, std::size_t section) {
    const auto title = tableViewTitleForHeaderInSection(table, section);
    // The title is given even for an empty group, so the rows are checked separately, in line with
    // the zero height above.
    if (!title || tableViewNumberOfRowsInSection(table, section) == 0) return nullptr;
    return makeSupportGroupHead(table.bounds().width(), *title, headBand_,
                                section == 2 ? noSupportHeadIcon_ : partialHeadIcon_);
}

void SearchResultsViewController::tableViewDidSelectRowAtIndexPath(platform::TableView&,
                                                                   const platform::IndexPath& ip) {
    if (didSelectRow_) return;
    std::shared_ptr<Service> service;
    PendingContent content;
    {
        // The lock covers reading the service and its directory, and is released before the
        // details screen is built and pushed.
        std::lock_guard lock(appMergeLock());
        service = serviceAt(ip);
        if (!service) return;
        content = PendingContentSupport::filterPrintContentAccordingToDirectory(service->Directory().get(),
                                                                                printContent_);
    }
    // Set only once a service was found, so a tap on a stale row does not block the taps after it.
    didSelectRow_ = true;
    if (auto nav = navigationController())
        nav->pushViewController(makeServiceDetailsScreen(service, std::move(content)), true);
}

}  // namespace lumora
