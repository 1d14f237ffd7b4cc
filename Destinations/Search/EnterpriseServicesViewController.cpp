/*
 * Runs the enterprise search screen: it lists the stored secure printers first and replaces them
 * with what a directory search finds. viewDidLoad starts listening, loads the stored printers and
 * searches at once if there are none. showSearchResults sends a tagged request, and its outcome
 * comes back through serviceSearchChanged, which fills the list or shows a banner. The table reads
 * enterpriseArray_, so each change to it is followed by a reload. Stored objects are read under
 * appMergeLock, and leaving the screen cancels its searches and stops the listening.
 */
#include "Destinations/Search/EnterpriseServicesViewController.h"

#include <mutex>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/SearchLoadingView.h"
#include "Destinations/Results/MainContextServices.h"
#include "Destinations/Results/SearchResultCell.h"
#include "Destinations/Results/ServiceDetailsOpening.h"
#include "Destinations/Search/DimmingSearchBarDelegate.h"
#include "Destinations/Search/SearchScreenLayout.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/Service.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Tasks/Search/SearchArguments.h"

namespace lumora {

using platform::localizedString;

// An entry holds either a found service or a stored secure printer; for the latter the service is
// looked up through its relation at each call.
std::shared_ptr<Service> EnterpriseServicesViewController::Entry::shown() const {
    if (service) return service;
    return secure ? secure->Service() : nullptr;
}

EnterpriseServicesViewController::EnterpriseServicesViewController() : ViewController(kInterfaceName) {}

void EnterpriseServicesViewController::setPendingPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                                                       std::shared_ptr<Service> /*service*/,
                                                       bool /*showSwitchPrinterButton*/) {
    // Until the view has loaded, a later call replaces the content; after that, content already
    // taken stays. An empty list counts as taken too.
    if (contentTaken_ && isViewLoaded()) return;
    printContent_ = std::move(items);
    contentTaken_ = true;
}

void EnterpriseServicesViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("serviceSearchBar", &serviceSearchBar_);
    bindings.bindOutlet("resultTableView", &resultTableView_);
    bindings.bindOutlet("loadingView", &loadingView_);
    bindings.bindOutlet("emptyEnterprise", &emptyEnterprise_);
    bindings.bindOutlet("emptyTitleLabel", &emptyTitleLabel_);
    bindings.bindOutlet("emptyTextLabel", &emptyTextLabel_);
    bindings.bindOutlet("searchBlackLayer", &searchBlackLayer_);
    bindings.bindOutlet("errorNotificationContainer", &errorNotificationContainer_);
}

void EnterpriseServicesViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Ended by leave() or by viewDidDisappear, whichever comes first.
    listening_.start(selfAs<ScreenListener>());

    navigationItem().hidesBackButton = true;
    // The replaced button leads through back(), so the search is cancelled before the screen is
    // popped.
    AppAdditions::setBackButton(*this, [this] { back(); });
    setTitle(localizedString("Enterprise"));
    serviceSearchBar_->setPlaceholder(localizedString("hint48"));
    backgrounds_ = ResultRowBackgrounds::load();

    emptyTitleLabel_->setText(localizedString("hint69"));
    emptyTextLabel_->setText(localizedString("hint47"));
    emptyEnterprise_->setHidden(true);
    searchBlackLayer_->setHidden(true);
    errorNotificationContainer_->setClipsToBounds(true);
    errorNotificationContainer_->setUserInteractionEnabled(false);
    resultTableView_->setDataSource(weakSelf<platform::TableViewDataSource>());
    resultTableView_->setDelegate(weakSelf<platform::TableViewDelegate>());
    // The screen owns the delegate and the delegate owns the function, so a strong pointer here
    // would keep the screen alive forever.
    std::weak_ptr<EnterpriseServicesViewController> weak = weakSelf<EnterpriseServicesViewController>();
    searchBarDelegate_ =
        std::make_shared<DimmingSearchBarDelegate>(searchBlackLayer_, [weak](const std::string& text) {
            if (auto screen = weak.lock()) screen->showSearchResults(text);
        });
    // The bar's own pointer is weak, so the member searchBarDelegate_ is what keeps the delegate
    // alive.
    serviceSearchBar_->setDelegate(searchBarDelegate_);

    // Comes before the first search, which needs enterprise_ to limit its directories.
    loadSecurePrinters();
    enterpriseArray_.clear();
    for (const auto& secure : enterpriseSecureArray_) enterpriseArray_.push_back({nullptr, secure});
    resultTableView_->reloadData();
    // With no stored printers to show, a search without keywords starts right away.
    if (enterpriseArray_.empty()) showSearchResults("");
}

void EnterpriseServicesViewController::loadSecurePrinters() {
    // Cleared ahead of the early return, so a missing directory or context leaves an empty list,
    // not an old one.
    enterpriseSecureArray_.clear();
    // Held over the whole fetch, including the step from each secure row to its service, so that
    // no merge changes the objects in between.
    std::lock_guard lock(appMergeLock());
    enterprise_ = DataAccessHelper::getDirectoryOfType("ENTERPRISE");
    auto context = DataModelService::sharedDataModelService().managedObjectContext();
    if (!enterprise_ || !context) return;
    // Secure rows carry neither a Top nor a distance: sorted top first, then
    // nearest, they keep the order of the fetch, so they are kept as fetched.
    for (const auto& secure : context->fetch<Secure>(DataModelService::fetchSecureServicesAndDirectoryType(
             enterprise_->DirectoryId().value_or(""), enterprise_->Type().value_or(""))))
        if (secure && secure->Service()) enterpriseSecureArray_.push_back(secure);
}

void EnterpriseServicesViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    serviceSearchBar_->setText("");
    // The rows are filled again on each return, for instance from a details screen, and so show
    // the current state of the services.
    resultTableView_->reloadData();
}

void EnterpriseServicesViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Rows can be chosen again once the screen is back in front.
    didSelectRow_ = false;
}

void EnterpriseServicesViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // Gone by another road than back (home, a dismissed sheet).
    if (listening_.isListening() && !AppAdditions::isStillOnItsStack(*this)) {
        appService().cancelSearchsWithTag(kSearchTag);
        listening_.stop();
    }
}

void EnterpriseServicesViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    layoutContent();
}

void EnterpriseServicesViewController::layoutContent() {
    layoutBelowSearchBar(*view(), topLayoutGuideLength(), *serviceSearchBar_,
                         {resultTableView_.get(), emptyEnterprise_.get(), searchBlackLayer_.get(),
                          errorNotificationContainer_.get()},
                         *loadingView_);
}

// Searching.

void EnterpriseServicesViewController::showSearchResults(const std::string& keywords) {
    // Checked before anything is cleared, so without a connection the rows on show stay as they
    // are under the banner.
    if (!isInternetReachable()) {
        showBanner(localizedString("notification9"));
        return;
    }
    // A search of the screen's own still under way gives way to this one.
    appService().cancelSearchsWithTag(kSearchTag);
    // The empty-list message must not show while the outcome is still open; updateUI decides about
    // it again.
    emptyEnterprise_->setHidden(true);
    enterpriseArray_.clear();
    resultTableView_->reloadData();

    auto request = std::make_shared<SearchArguments>();
    request->setKeywords(keywords);
    // The tag lets serviceSearchChanged recognise the answer and lets the cancel calls reach this
    // screen's searches alone.
    request->setTag(std::string(kSearchTag));
    request->setSegments(std::string("0"));
    // Without a stored enterprise directory the list stays empty: the
    // facade's default directories.
    if (enterprise_) request->setDirectories({enterprise_});
    loadingView_->startLoading(localizedString("notification53"));
    appService().directorySearch(request);
}

void EnterpriseServicesViewController::serviceSearchChanged(const ServiceSearchEvent& event) {
    // Searches of other screens report here as well, and their results must not end up in this
    // list.
    if (event.tag != std::optional<std::string>(kSearchTag)) return;
    if (event.status == ServiceSearchStatus::Failed) {
        directorySearchFinishedWithErrorMainThread(localizedString("Connection Error"));
    } else if (event.status == ServiceSearchStatus::AllResults) {
        updateUI(event.services);
    }
}

void EnterpriseServicesViewController::updateUI(const std::vector<platform::ObjectId>& results) {
    enterpriseArray_.clear();
    // Pending saves go in before the lookup by id below, so that services just saved by the search
    // can be found in the main context.
    mergePendingSaves();
    {
        std::lock_guard lock(appMergeLock());
        auto found = servicesInMainContext(results);
        // Top services come first, then the nearer ones; the entries below take over this order.
        InterfaceHelper::sortResultsUsingMethodForArray(InterfaceHelper::kSortTopThenDistance, found);
        for (auto& service : found) enterpriseArray_.push_back({std::move(service), nullptr});
    }
    // Nothing found: the stored secure printers again.
    if (enterpriseArray_.empty())
        for (const auto& secure : enterpriseSecureArray_) enterpriseArray_.push_back({nullptr, secure});
    // The message shows only when the search found nothing and no secure printers are stored
    // either.
    emptyEnterprise_->setHidden(!enterpriseArray_.empty());
    resultTableView_->reloadData();
    loadingView_->stop();
}

// Also the way out of a timeout. The list is left alone, so after a failed search it stays as
// showSearchResults cleared it.
void EnterpriseServicesViewController::directorySearchFinishedWithErrorMainThread(
    const std::string& message) {
    loadingView_->stop();
    showBanner(message);
}

// Ends the loading display without a banner, unlike a timeout, which reports a connection error.
void EnterpriseServicesViewController::connectionFailed(const platform::Error&) {
    loadingView_->stop();
}

void EnterpriseServicesViewController::connectionTimedOut(const platform::Error&) {
    directorySearchFinishedWithErrorMainThread(localizedString("Connection Error"));
}

void EnterpriseServicesViewController::imagesLoaded(const ImagesLoadedEvent&) {
    // fill asks for the status icons anew, so a reload brings the images that have just arrived
    // into the rows.
    reloadResultTableView();
}

void EnterpriseServicesViewController::reloadResultTableView() {
    mergePendingSaves();
    resultTableView_->reloadData();
}

void EnterpriseServicesViewController::showBanner(const std::string& text) {
    // The container was laid out with the list below the search bar and takes no touches, so the
    // rows under a banner still react.
    NotificationView::showNotificationTypeWithTimerDelegateShowView(text, NotificationViewType::Error, true,
                                                                    {}, errorNotificationContainer_);
}

// Leaving.

void EnterpriseServicesViewController::back() {
    // Cancelled before the pop, so no result arrives for a screen on its way out.
    leave();
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void EnterpriseServicesViewController::leave() {
    // Only its own searches: the nearby search of the screen beneath goes on.
    appService().cancelSearchsWithTag(kSearchTag);
    // viewDidDisappear sees from this that the screen has already been left.
    listening_.stop();
}

// The table.

std::size_t EnterpriseServicesViewController::numberOfSectionsInTableView(platform::TableView&) {
    return 1;
}

std::size_t EnterpriseServicesViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                             std::size_t section) {
    return section == 0 ? enterpriseArray_.size() : 0;
}

std::shared_ptr<platform::TableViewCell> EnterpriseServicesViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    // Filling a row reads the service's stored values, so the lock covers the whole call, as
    // SearchResultRow expects of its caller.
    std::lock_guard lock(appMergeLock());
    // A row past the end gets no service, and fill then leaves its texts empty apart from the
    // defaults.
    const auto service = ip.row < enterpriseArray_.size() ? enterpriseArray_[ip.row].shown() : nullptr;
    if (auto cell = SearchResultRow::cellForService(table, service, ResultList::Enterprise, backgrounds_))
        return cell;
    // The table needs a cell for every row it asks about, so a plain one stands in when the
    // interface file fails to load.
    return std::make_shared<platform::TableViewCell>();
}

std::optional<double> EnterpriseServicesViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&) {
    return SearchResultRow::kRowHeight;
}

void EnterpriseServicesViewController::tableViewDidSelectRowAtIndexPath(platform::TableView&,
                                                                        const platform::IndexPath& ip) {
    // The flag stops a second tap during the push from opening another details screen;
    // viewDidAppear clears it.
    if (didSelectRow_ || ip.section != 0 || ip.row >= enterpriseArray_.size()) return;
    std::shared_ptr<Service> service;
    PendingContent content;
    {
        // The lock covers the reading of the service and its directory and is released before the
        // details screen is made and pushed.
        std::lock_guard lock(appMergeLock());
        service = enterpriseArray_[ip.row].shown();
        if (!service) return;
        content = filterPrintContentAccordingToDirectory(service);
    }
    // Set only once a service is certain; set earlier, an entry without one would block further
    // choices until the screen appears again.
    didSelectRow_ = true;
    if (auto nav = navigationController())
        nav->pushViewController(makeServiceDetailsScreen(service, std::move(content)), true);
}

PendingContent EnterpriseServicesViewController::filterPrintContentAccordingToDirectory(
    const std::shared_ptr<Service>& service) const {
    // Goes by the service's own directory, as makeServiceDetailsScreen does; without one the
    // filter receives a null pointer. printContent_ itself stays complete for the next choice.
    const auto directory = service ? service->Directory() : nullptr;
    return PendingContentSupport::filterPrintContentAccordingToDirectory(directory.get(), printContent_);
}

}  // namespace lumora
