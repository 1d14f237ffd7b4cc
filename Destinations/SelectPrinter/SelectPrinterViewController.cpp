/*
 * Lets the user choose a printer on one screen whose tabs fade between a grid of providers, the
 * nearby printers and the shortcuts, while the map opens as a screen of its own. Content comes
 * through the constructor or setPendingPrint, and viewDidLoad then builds the tabs, the
 * directories and the grid. Each appearance makes one refresh due, carried out by the next layout
 * or by viewDidAppear. The tab methods set selectedTab_ first, because fades and search answers
 * check it later, and the loading flags help them choose between overlay, empty view and content.
 */
#include "Destinations/SelectPrinter/SelectPrinterViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Widgets/SearchLoadingView.h"
#include "Destinations/Grid/DirectoryPrintingGrid.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/LumoraTypes.h"

namespace lumora {

using platform::Rect;

namespace {

// One tab of the bar. The tag decides what a tap does, so entries can be moved without changing
// the handlers.
struct TabDefinition {
    const char* titleKey;
    // Comes before the plain picture here, while buildTabBar has to pass the plain one first;
    // swapping them would show tabs as chosen when they are not.
    const char* selectedImage;
    const char* image;
    int tag;
};
constexpr TabDefinition kTabs[] = {
    {"Providers", "tab_dir_P_", "tab_dir_", SelectPrinterViewController::kTabProviders},
    {"Nearby", "tab_near_P_", "tab_near_", SelectPrinterViewController::kTabNearby},
    {"Shortcuts", "tab_shortcut_P_", "tab_shortcut_", SelectPrinterViewController::kTabShortcuts},
    {"Map", "tab_map_P_", "tab_map_", SelectPrinterViewController::kTabMap},
};

// The tab bar sits a little higher on a tablet's sheet.
constexpr double kTabletTabBarLift = 7;

}  // namespace

// Leaves contentTaken_ false, so the content can still be handed over through setPendingPrint.
SelectPrinterViewController::SelectPrinterViewController() : ViewController(kInterfaceName) {}

SelectPrinterViewController::SelectPrinterViewController(
    std::vector<std::shared_ptr<PrintableContent>> printContent)
    : ViewController(kInterfaceName), printContent_(std::move(printContent)), contentTaken_(true) {}

// The container view shares ownership of the grid, which may therefore outlive this screen; its
// timer is stopped here.
SelectPrinterViewController::~SelectPrinterViewController() {
    if (directoryPrintingGrid_) directoryPrintingGrid_->invalidateEnterpriseTimer();
}

// Before the view is loaded a second call replaces the content of the first. Afterwards content
// already taken stays, because the grid was built with it. The service and the button flag are not
// used by this screen.
void SelectPrinterViewController::setPendingPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                                                  std::shared_ptr<Service> /*service*/,
                                                  bool /*showSwitchPrinterButton*/) {
    // The content is fixed for the screen's life once it is taken.
    if (contentTaken_ && isViewLoaded()) return;
    printContent_ = std::move(items);
    contentTaken_ = true;
}

// The names are the keys of the interface file. Until this has run the outlet pointers are null,
// which is why methods that can be called earlier ask isViewLoaded().
void SelectPrinterViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("tabBar", &tabBar_);
    bindings.bindOutlet("serviceSearchBar", &serviceSearchBar_);
    bindings.bindOutlet("searchBlackLayer", &searchBlackLayer_);
    bindings.bindOutlet("resultTableView", &resultTableView_);
    bindings.bindOutlet("acceleratorTableView", &acceleratorTableView_);
    bindings.bindOutlet("emptyNearView", &emptyNearView_);
    bindings.bindOutlet("notFoundLabel", &notFoundLabel_);
    bindings.bindOutlet("notFoundTextLabel", &notFoundTextLabel_);
    bindings.bindOutlet("emptyShortcutsView", &emptyShortcutsView_);
    bindings.bindOutlet("notFoundShortcutsLabel", &notFoundShortcutsLabel_);
    bindings.bindOutlet("notFoundShortcutsTextLabel", &notFoundShortcutsTextLabel_);
    bindings.bindOutlet("errorNotificationContainer", &errorNotificationContainer_);
    bindings.bindOutlet("directoryPrintingContainer", &directoryPrintingContainer_);
    bindings.bindOutlet("loadingView", &loadingView_);
    bindings.bindOutlet("topGradientView", &topGradientView_);
}

void SelectPrinterViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    using platform::localizedString;
    setTitle(localizedString("Select Printer"));
    backgrounds_ = ResultRowBackgrounds::load();
    headBand_ = platform::ResizableImage::named("LIST_label_");
    partialHeadIcon_ = platform::ResizableImage::named(kPartialSupportHead.imageName);
    noSupportHeadIcon_ = platform::ResizableImage::named(kNoSupportHead.imageName);
    notFoundLabel_->setText(localizedString("hint69"));
    notFoundTextLabel_->setText(localizedString("hint67"));
    notFoundShortcutsLabel_->setText(localizedString("hint46"));
    notFoundShortcutsTextLabel_->setText(localizedString("hint68"));

    // Not started before the view is loaded, since the handlers use the outlets without checking
    // them.
    listening_.start(selfAs<ScreenListener>());

    navigationItem().hidesBackButton = true;
    if (AppAdditions::isTablet()) {
        navigationItem().leftBarButtonItem = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
            localizedString("Cancel"), [this](platform::BarButtonItem&) { back(); });
    } else {
        AppAdditions::setBackButton(*this, [this] { back(); });
    }

    setTitle(localizedString("Nearby"));
    createRefreshNearbyButton(true);
    serviceSearchBar_->setPlaceholder(localizedString("hint48"));
    serviceSearchBar_->setDelegate(weakSelf<platform::SearchBarDelegate>());

    buildTabBar();
    // Has to run before the grid is made and the first tab is chosen: it finds enterprise_ and
    // sets hasPublicDirectory_, which both steps read.
    buildDirectoryArray();

    for (const auto& table : {resultTableView_, acceleratorTableView_}) {
        // The screen owns the tables, so they get weak references back; strong ones would keep
        // screen and tables alive through each other.
        table->setDataSource(weakSelf<platform::TableViewDataSource>());
        table->setDelegate(weakSelf<platform::TableViewDelegate>());
    }
    // Starts transparent, so that the first visit to Shortcuts fades the list in.
    acceleratorTableView_->setAlpha(0);
    searchBlackLayer_->setHidden(true);
    // Banners slide up from the container's bottom edge, under the lists'
    // last rows rather than over the tab bar.
    errorNotificationContainer_->setClipsToBounds(true);
    directoryPrintingContainer_->setClipsToBounds(true);

    if (!directoryPrintingGrid_) {
        const auto bounds = directoryPrintingContainer_->bounds();
        // The frame is in the container's own coordinates, hence the origin at 0, 0.
        directoryPrintingGrid_ = DirectoryPrintingGrid::gridWithFramePrintContentEnterprise(
            Rect::make(0, 0, bounds.width(), bounds.height()), printContent_, enterprise_);
        directoryPrintingContainer_->addSubview(directoryPrintingGrid_);
        directoryPrintingGrid_->setDelegate(weakSelf<DirectoryGridDelegate>());
    }

    // With a PPL directory the screen opens on the providers; with an enterprise directory alone
    // it opens on Nearby.
    const int startTab = hasPublicDirectory_ ? kTabProviders : kTabNearby;
    lastSelectedTabBarItem_ = itemWithTag(startTab);
    tabBar_->setSelectedItem(lastSelectedTabBarItem_);
    if (startTab == kTabProviders) {
        directoryClicked();
    } else {
        nearbyClicked();
    }
    // The tab method may just have shown the empty view, but no search has run yet. The refresh of
    // the first appearance decides whether it is needed.
    emptyNearView_->setHidden(true);
}

void SelectPrinterViewController::buildTabBar() {
    std::vector<std::shared_ptr<platform::TabBarItem>> items;
    for (const auto& tab : kTabs) {
        items.push_back(std::make_shared<platform::TabBarItem>(platform::localizedString(tab.titleKey),
                                                               tab.image, tab.selectedImage, tab.tag));
    }
    tabBar_->setItems(std::move(items), false);
    tabBar_->setDelegate(weakSelf<platform::TabBarDelegate>());
}

// Depends on buildTabBar having filled the bar; a tag that no item carries gives null.
std::shared_ptr<platform::TabBarItem> SelectPrinterViewController::itemWithTag(int tag) const {
    for (const auto& item : tabBar_->items())
        if (item->tag() == tag) return item;
    return nullptr;
}

// Builds the choices for the search: entry 0 for all directories, then the searchable ones, then
// the partners marked for the filter, each switched on. PPL, an enterprise directory E and a
// marked partner P give null, PPL, E, P.
void SelectPrinterViewController::buildDirectoryArray() {
    directoryArray_.clear();
    directoryArray_.push_back({nullptr, true});
    for (const auto& directory : appService().GetDirectoriesForSearch()) {
        if (!directory) continue;
        directoryArray_.push_back({directory, true});
        // If there are several enterprise directories, the last one is kept for the grid.
        if (directory->isEnterprise()) enterprise_ = directory;
        if (directory->isPPL()) hasPublicDirectory_ = true;
    }
    for (const auto& partner : DataAccessHelper::getDirectoriesOfType("PARTNER")) {
        // A partner without the value is left out.
        if (partner && partner->UseOnSearchFilter().value_or(false))
            directoryArray_.push_back({partner, true});
    }
}

// Makes a new button on each call, as the Shortcuts tab throws the old one away. It is enabled
// only if the caller allows it and there is a connection, so a tab shown during its search gets a
// disabled one.
void SelectPrinterViewController::createRefreshNearbyButton(bool enabled) {
    refreshButton_ = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_refresh_", [this](platform::BarButtonItem&) { refreshClicked(); });
    refreshButton_->setEnabled(enabled && isInternetReachable());
    navigationItem().rightBarButtonItem = refreshButton_;
}

void SelectPrinterViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    serviceSearchBar_->setText("");
    // Read again on each appearance, since the stored shortcuts may have changed while another
    // screen was on top.
    loadShortcutsArrays();
    // Only noted here. The refresh waits for layout, so that the overlay and the empty views have
    // their frames.
    refreshDue_ = true;
}

void SelectPrinterViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Allows a new choice after the screen opened by the last one has closed.
    didSelectRow_ = false;
    // A screen coming back that laid nothing out still refreshes once.
    if (refreshDue_) {
        refreshDue_ = false;
        refreshClicked();
    }
}

void SelectPrinterViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // Gone for good (popped, sent home, its sheet dismissed) rather than
    // covered by the screen it opened: it hears nothing more.
    if (!AppAdditions::isStillOnItsStack(*this)) stopListening();
}

void SelectPrinterViewController::stopListening() {
    listening_.stop();
}

void SelectPrinterViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    layoutContent();
    // A layout pass while the screen is away must not use up the refresh meant for its return.
    if (refreshDue_ && appearanceState() != platform::AppearanceState::Disappeared) {
        // Cleared before the call, so that another layout pass caused by the refresh cannot start
        // it again.
        refreshDue_ = false;
        refreshClicked();
    }
}

// Places everything between the navigation bar and the tab bar. If the tab bar were 49 high and
// the search bar 44, a view 667 high with top 64 would give tabY 618 and listTop 108, so lists
// would be 510 high and whole 554.
void SelectPrinterViewController::layoutContent() {
    auto root = view();
    const double width = root->bounds().width();
    const double height = root->bounds().height();
    const double top = topLayoutGuideLength();
    double tabY = height - platform::TabBar::kHeight;
    if (AppAdditions::isTablet()) tabY -= kTabletTabBarLift;
    tabBar_->setFrame(Rect::make(0, tabY, width, platform::TabBar::kHeight));

    // Passes on the present state, so layout moves the bar but does not decide whether it is
    // shown.
    placeSearchBar(searchBarShown_, false);
    const double listTop = top + platform::SearchBar::kHeight;
    // The limit at 0 keeps a very low view from giving a negative height.
    const Rect lists = Rect::make(0, listTop, width, std::max(0.0, tabY - listTop));
    const Rect whole = Rect::make(0, top, width, std::max(0.0, tabY - top));
    resultTableView_->setFrame(lists);
    acceleratorTableView_->setFrame(lists);
    directoryPrintingContainer_->setFrame(whole);
    // Banners rise from just above the tab bar; the loading overlay and the
    // empty views cover the face of the tab shown.
    errorNotificationContainer_->setFrame(whole);
    loadingView_->setFrame(searchBarShown_ ? lists : whole);
    emptyNearView_->setFrame(searchBarShown_ ? lists : whole);
    emptyShortcutsView_->setFrame(lists);
    searchBlackLayer_->setFrame(lists);
}

// Shows the search bar or moves it away, and records which in searchBarShown_. layoutContent reads
// that flag for the frames of the overlay and the empty view, so the tab methods call this first.
void SelectPrinterViewController::placeSearchBar(bool shown, bool animated) {
    searchBarShown_ = shown;
    const double top = topLayoutGuideLength();
    const double width = view()->bounds().width();
    const double barHeight = platform::SearchBar::kHeight;
    const auto apply = [this, shown, top, width, barHeight] {
        // Put away, the bar lies its own height above the content: with top 64 and a height of 44
        // at y 20. The gradient follows, at y 108 below a shown bar and at 64 without one.
        serviceSearchBar_->setFrame(Rect::make(0, shown ? top : top - barHeight, width, barHeight));
        auto gradient = topGradientView_->frame();
        gradient.origin.y = shown ? top + barHeight : top;
        gradient.size.width = width;
        topGradientView_->setFrame(gradient);
    };
    // Out of sight on the Providers tab: under the navigation bar, which
    // the screen layer draws over its content.
    serviceSearchBar_->setHidden(false);
    if (animated) {
        // The screen may be gone when the move ends (popped mid-animation).
        platform::View::animateWithDuration(kTabMoveSeconds, apply,
                                            [weak = weakSelf<SelectPrinterViewController>()](bool) {
                                                auto self = weak.lock();
                                                // The flag is read again at the end, because another
                                                // tab may have brought the bar back during the move.
                                                if (self && !self->searchBarShown_)
                                                    self->serviceSearchBar_->setHidden(true);
                                            });
    } else {
        apply();
        serviceSearchBar_->setHidden(!shown);
    }
}

// Tabs.

void SelectPrinterViewController::tabBarDidSelectItem(platform::TabBar& bar,
                                                      const std::shared_ptr<platform::TabBarItem>& item) {
    // Each tab but the map records itself in lastSelectedTabBarItem_, which is where the map's
    // case returns the selection.
    if (!item) return;
    switch (item->tag()) {
        case kTabProviders:
            directoryClicked();
            lastSelectedTabBarItem_ = item;
            break;
        case kTabNearby:
            nearbyClicked();
            lastSelectedTabBarItem_ = item;
            break;
        case kTabShortcuts:
            shortcutsClicked();
            lastSelectedTabBarItem_ = item;
            break;
        case kTabMap:
            // The map is a screen of its own: the tab shown stays chosen.
            bar.setSelectedItem(lastSelectedTabBarItem_);
            // Runs the shown tab's own method again, so that its face is in order when the user
            // comes back from the map.
            if (lastSelectedTabBarItem_ && lastSelectedTabBarItem_->tag() == kTabShortcuts)
                shortcutsClicked();
            if (lastSelectedTabBarItem_ && lastSelectedTabBarItem_->tag() == kTabNearby) nearbyClicked();
            map();
            break;
        default:
            break;
    }
}

// Shows the nearby face in one of three states: the overlay while a search runs, the empty view
// when no list has a printer, or the table.
void SelectPrinterViewController::nearbyClicked() {
    selectedTab_ = kTabNearby;
    setShortcutsTableHidden(true);
    setDirectoryTableHidden(true);
    // During a search the table stays away; updateUI fades it in with the answer.
    if (!isLoadingNearby_) setNearbyTableHidden(false);
    placeSearchBar(true, true);
    layoutContent();
    setTitle(platform::localizedString("Nearby"));
    createRefreshNearbyButton(!isLoadingNearby_);
    // Stopped first in any case, as the overlay may still carry the text of the Providers tab.
    stopLoading();
    if (isLoadingNearby_) startLoading("notification43");
    const bool anyResults =
        !resultListArray_.empty() || !resultListArrayPartial_.empty() || !resultListArrayExcluded_.empty();
    const bool empty = !isLoadingNearby_ && !anyResults;
    emptyNearView_->setHidden(!empty);
    // Comes after the fade has begun, because fade makes the table visible and would undo this for
    // an empty list.
    resultTableView_->setHidden(empty);
    emptyShortcutsView_->setHidden(true);
}

// Shows the providers' grid, without the search bar, so the overlay and the empty view get the
// whole area from layoutContent. The grid appears only when no fetch runs and it has something to
// show.
void SelectPrinterViewController::directoryClicked() {
    selectedTab_ = kTabProviders;
    setShortcutsTableHidden(true);
    setNearbyTableHidden(true);
    if (!isLoadingDirectoryFetch_ && gridHasSomething()) setDirectoryTableHidden(false);
    placeSearchBar(false, true);
    layoutContent();
    createRefreshNearbyButton(!isLoadingDirectoryFetch_);
    setTitle(platform::localizedString("Providers"));
    stopLoading();
    if (isLoadingDirectoryFetch_) startLoading("notification64");
    emptyShortcutsView_->setHidden(true);
    emptyNearView_->setHidden(isLoadingDirectoryFetch_ || gridHasSomething());
}

// An enterprise directory counts by itself, even when the fetch listed no others. Without a grid
// the answer is false.
bool SelectPrinterViewController::gridHasSomething() const {
    return directoryPrintingGrid_ &&
           (directoryPrintingGrid_->enterprise() || !directoryPrintingGrid_->directories().empty());
}

void SelectPrinterViewController::setNearbyTableHidden(bool hidden) {
    fade(resultTableView_, hidden, kTabNearby, "toggleNearbyTable");
}

void SelectPrinterViewController::setShortcutsTableHidden(bool hidden) {
    fade(acceleratorTableView_, hidden, kTabShortcuts, "toggleShortcutsTable");
}

void SelectPrinterViewController::setDirectoryTableHidden(bool hidden) {
    // fade makes its target visible before it starts, so fading out a container that is already
    // hidden would bring it back for a moment.
    if (hidden && directoryPrintingContainer_->isHidden()) return;
    fade(directoryPrintingContainer_, hidden, kTabProviders, "toggleDirectoryPrintingGrid");
}

// Shows or hides a face through its opacity and really hides it only when the fade has ended.
// Going from Nearby to Shortcuts and quickly back, the end of the first fade finds selectedTab_ at
// kTabNearby again and leaves the table visible.
void SelectPrinterViewController::fade(const std::shared_ptr<platform::View>& target, bool hidden, int tab,
                                       const char* name) {
    // A hidden view would show nothing of the fade, in either direction.
    target->setHidden(false);
    platform::AnimationOptions options;
    options.name = name;
    options.duration = kFadeSeconds;
    // The end of the fade may come after the screen has gone, so neither the view nor the screen
    // is kept alive for it.
    std::weak_ptr<platform::View> weakView = target;
    auto weakScreen = weakSelf<SelectPrinterViewController>();
    platform::View::animate(
        options, [&target, hidden] { target->setAlpha(hidden ? 0 : 1); },
        [weakView, weakScreen, hidden, tab](bool) {
            auto shown = weakView.lock();
            auto screen = weakScreen.lock();
            if (!shown || !screen || !hidden) return;
            // A tab chosen again while its face faded out keeps it.
            if (screen->selectedTab_ != tab) shown->setHidden(true);
        });
}

void SelectPrinterViewController::startLoading(const char* key) {
    loadingView_->startLoading(platform::localizedString(key));
}

void SelectPrinterViewController::stopLoading() {
    loadingView_->stop();
}

// Search bar.

void SelectPrinterViewController::searchBarTextDidBeginEditing(platform::SearchBar& bar) {
    bar.setShowsCancelButton(true, true);
    searchBlackLayer_->setHidden(false);
}

void SelectPrinterViewController::searchBarTextDidEndEditing(platform::SearchBar& bar) {
    bar.setShowsCancelButton(false, true);
    searchBlackLayer_->setHidden(true);
}

void SelectPrinterViewController::searchBarCancelButtonClicked(platform::SearchBar& bar) {
    // Giving up the focus ends the editing, and searchBarTextDidEndEditing then removes the dark
    // layer and the cancel button.
    bar.resignFirstResponder();
}

void SelectPrinterViewController::searchBarSearchButtonClicked(platform::SearchBar& bar) {
    // Editing ends before the results open, so the lists are no longer dark when the user returns.
    bar.resignFirstResponder();
    showSearchResults(bar.text());
}

// Leaving.

void SelectPrinterViewController::back() {
    if (showConfirmationBackButton_) {
        InterfaceHelper::showHomeButtonAlertWithTag(weakSelf<platform::AlertViewDelegate>(), kLeaveAlertTag);
        return;
    }
    leave();
}

void SelectPrinterViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) {
    // Other alerts report here too, such as the one about missing directories, so only button 0 of
    // the alert with the leave tag closes the screen.
    if (alert.tag() == kLeaveAlertTag && buttonIndex == 0) leave();
}

// The searches are cancelled and the listening stopped before the screen is dismissed, so that a
// late answer does not change a face on its way out. viewDidDisappear may stop the listening a
// second time.
void SelectPrinterViewController::leave() {
    appService().cancelSearchs();
    stopListening();
    AppAdditions::backDismiss(*this);
}

}  // namespace lumora
