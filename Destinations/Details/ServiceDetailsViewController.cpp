/*
 * Runs the detail screen of one print service or one provider directory, from taking over the
 * content to print until it leaves for another screen. One of the setPending methods comes first:
 * it re-reads the stored object in the main data context and judges the items against its
 * directory. The view callbacks then build the page from that state, and screenDirectory hides
 * from the other methods which of the two kinds is shown. For an enterprise directory, appearing
 * also starts a security probe; its answer returns through the listener methods and either
 * rebuilds the page or raises an alert. Taps are handled by small action methods that push, pop or
 * replace screens on the navigation controller.
 */
#include "Destinations/Details/ServiceDetailsViewController.h"

#include <algorithm>
#include <limits>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Nearby/MoreAboutThis.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/SmartPopup.h"
#include "App/Kit/Widgets/SmartPopupButton.h"
#include "Destinations/Files/ViewFilesListViewController.h"
#include "Destinations/JobOptions/JobSetupView.h"
#include "Destinations/Location/ServiceDetailsMoreViewController.h"
#include "Destinations/Results/ServiceDisplayDirectory.h"
#include "Destinations/Security/SecurityDetailsViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/Facade/KVLumoraService.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

std::shared_ptr<platform::ManagedObjectContext> mainDataContext() {
    return DataModelService::sharedDataModelService().managedObjectContext();
}

// The main data context's copy of a stored object, whatever context the
// opener read it in; nothing when it is gone.
template <class T>
std::shared_ptr<T> inMainContext(const std::shared_ptr<T>& object) {
    if (!object) return nullptr;
    // A missing context gives the same null as a deleted object, so callers need a single test for
    // both.
    auto context = mainDataContext();
    return context ? context->template objectWithId<T>(object->objectId()) : nullptr;
}

}  // namespace

ServiceDetailsViewController::ServiceDetailsViewController() : ViewController(kInterfaceName) {}

ServiceDetailsViewController::~ServiceDetailsViewController() {
    // Each wait box ends with its work or with the screen, whichever comes
    // first.
    for (const auto& box : {probeActivityView_, jobActivityView_, activityViewFavorite_})
        if (box) box->close();
}

// Sets up a service screen and drops any directory state left from an earlier call, so that
// screenDirectory has one source. makeSelection must come last because it reads
// originalPrintContent_. If the service is gone from the store, the directory is null and no item
// is selected.
void ServiceDetailsViewController::setPendingPrint(std::vector<std::shared_ptr<PrintableContent>> items,
                                                   std::shared_ptr<Service> service,
                                                   bool showSwitchPrinterButton) {
    currentService_ = inMainContext(service);
    currentDirectory_.reset();
    suggestionServices_.clear();
    showSwitchPrinterButton_ = showSwitchPrinterButton;
    originalPrintContent_ = std::move(items);
    makeSelection(currentService_ ? currentService_->Directory() : nullptr);
}

// Wraps the optional location in a list of one or none and leaves the work to the variant that
// takes a list.
void ServiceDetailsViewController::setPendingDirectoryPrint(
    std::vector<std::shared_ptr<PrintableContent>> items, std::shared_ptr<LMDirectory> directory,
    std::shared_ptr<ServiceInfo> nearby) {
    std::vector<std::shared_ptr<ServiceInfo>> list;
    if (nearby) list.push_back(std::move(nearby));
    setPendingDirectoryPrintWithNearby(std::move(items), std::move(directory), list);
}

// Sets up a directory screen, the counterpart of setPendingPrint: here it is the service that is
// cleared. Locations that can't be found in the main context are left out, so suggestionServices_
// may be shorter than the list passed in, but it holds no null entries.
void ServiceDetailsViewController::setPendingDirectoryPrintWithNearby(
    std::vector<std::shared_ptr<PrintableContent>> items, std::shared_ptr<LMDirectory> directory,
    const std::vector<std::shared_ptr<ServiceInfo>>& nearby) {
    currentService_.reset();
    currentDirectory_ = inMainContext(directory);
    suggestionServices_.clear();
    for (const auto& location : nearby)
        if (auto local = inMainContext(location)) suggestionServices_.push_back(std::move(local));
    originalPrintContent_ = std::move(items);
    makeSelection(currentDirectory_);
}

// Rebuilds printContent_ with one entry per original item, in the same order, so refused items
// stay in the list unticked. For example, a supported file, an empty file and a null item give
// three entries, of which the first alone is selected. Without a directory nothing is measured and
// every entry is unsupported.
void ServiceDetailsViewController::makeSelection(const std::shared_ptr<LMDirectory>& directory) {
    printContent_.clear();
    for (const auto& item : originalPrintContent_) {
        auto selection = std::make_shared<PrintContentSelection>();
        selection->printableContent = item;
        bool supported = false;
        if (item && directory) {
            // The size is read first so the page's quota test sees every
            // item's real size, whichever test refused it.
            item->measureFileSize();
            supported =
                item->isContentSupportedForDirectory(*directory, PrintableContent::SizeReading::AsMeasured);
            // An empty file has nothing to print.
            if (item->fileSize() == 0) supported = false;
        }
        // Both flags start equal but mean different things: selected is the tick that can change
        // later, while supportedByDirectory keeps the verdict reached here.
        selection->selected = supported;
        selection->supportedByDirectory = supported;
        printContent_.push_back(std::move(selection));
    }
}

// A service takes precedence, and its directory is returned even when that is null; there is no
// fallback to currentDirectory_ in that case.
std::shared_ptr<LMDirectory> ServiceDetailsViewController::screenDirectory() const {
    if (currentService_) return currentService_->Directory();
    return currentDirectory_;
}

bool ServiceDetailsViewController::isEnterpriseScreen() const {
    auto directory = screenDirectory();
    return directory && directory->isEnterprise();
}

// Swaps in the stored copy if there is one. When the object is gone the old pointer stays, so a
// refetch never turns a set service into null.
void ServiceDetailsViewController::refetchService() {
    if (auto again = inMainContext(currentService_)) currentService_ = std::move(again);
}

// Follows the same rule as refetchService: the directory already held is kept when the store no
// longer has it.
void ServiceDetailsViewController::refetchDirectory() {
    if (auto again = inMainContext(currentDirectory_)) currentDirectory_ = std::move(again);
}

void ServiceDetailsViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("serviceDetailsScrollView", &serviceDetailsScrollView_);
}

void ServiceDetailsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    using platform::localizedString;
    // The standard back button is hidden because leaving goes through back(), which has to choose
    // between dismissing and popping.
    navigationItem().hidesBackButton = true;
    navigationItem().leftBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_back_", [this](platform::BarButtonItem&) { back(); });
    // The title is chosen just once, by whether a service is set, so the pending content has to be
    // handed over before the view loads.
    setTitle(localizedString(currentService_ ? "Service details" : "Provider details"));
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_home_", [this](platform::BarButtonItem&) { home(); });
    buildServiceDetails();
}

void ServiceDetailsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Listening starts here, ahead of viewDidAppear, so that the probe sent from there already has
    // a listener for its answer.
    listening_.start(selfAs<ScreenListener>());
    buildServiceDetails();
}

void ServiceDetailsViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    startSecurityProbe();
}

void ServiceDetailsViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    closeWaitBoxes();
    // A probe still running goes unheard from here on (its answer would
    // act on whatever covers the screen): it is forgotten with its wait
    // box, and the next appearance probes again.
    probing_ = false;
    // A job being created keeps the screen hearing it: its answer closes
    // its wait box and opens the job list whatever covers the screen.
    listening_.stop();
}

void ServiceDetailsViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    // The page starts under the navigation bar; its blocks keep their
    // places relative to it.
    if (!serviceDetailsScrollView_) return;
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // The height shrinks by the same amount as the top moves down, which keeps the bottom edge on
    // that of the view. With a view 568 high and a guide of 64, the scroll view starts at 64 and
    // is 504 high.
    serviceDetailsScrollView_->setFrame(platform::Rect::make(0, top, bounds.width(), bounds.height() - top));
}

void ServiceDetailsViewController::closeWaitBoxes() {
    // The wait box of a job being created ends with the job, not with the
    // screen going out of view.
    if (probeActivityView_) probeActivityView_->close();
    if (activityViewFavorite_) activityViewFavorite_->close();
}

// A screen opened with the switch-printer button leaves through backDismiss, any other by popping
// itself. Without a navigation controller the second way does nothing.
void ServiceDetailsViewController::back() {
    if (showSwitchPrinterButton_) {
        AppAdditions::backDismiss(*this);
        return;
    }
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ServiceDetailsViewController::home() {
    // The answer comes back to alertViewClickedButtonAtIndex, which recognises this alert by its
    // tag.
    InterfaceHelper::showHomeButtonAlertWithTag(weakSelf<platform::AlertViewDelegate>(), kHomeAlertTag);
}

void ServiceDetailsViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert,
                                                                 int buttonIndex) {
    // The home alert acts on button 0 alone, and its other buttons change nothing. The connection
    // error alert goes back whichever button closed it.
    if (alert.tag() == kHomeAlertTag && buttonIndex == 0) {
        printContent_.clear();
        AppAdditions::forceHome(*this);
    } else if (alert.tag() == kConnectionErrorAlertTag) {
        back();
    }
}

void ServiceDetailsViewController::pushScreen(std::shared_ptr<platform::ViewController> screen) {
    if (auto nav = navigationController()) nav->pushViewController(std::move(screen), true);
}

void ServiceDetailsViewController::whatYouWillPrint() {
    // The row is returned to its unpressed look before the file list covers it, undoing
    // whatYouWillPrintHighlight.
    whatYouWillPrintNormal();
    // The file list shows and edits these same selection items, against the
    // directory's limits.
    auto list = ScreenCatalogue::shared().makeAs<ViewFilesListViewController>("ViewFilesListViewController");
    if (!list) return;
    list->setPrintArray(printContent_);
    list->setShowConfirmationForHomeButton(true);
    auto directory = screenDirectory();
    list->setDirectory(directory);
    auto capabilities = directory ? directory->Capabilities() : nullptr;
    // The limit is a 64-bit value that must fit an int, so it is clamped before the cast:
    // 3000000000 becomes 2147483647, and -5 becomes -1. An absent limit or absent capabilities
    // give 0.
    list->setMaxFilesSupported(
        capabilities ? static_cast<int>(std::clamp<std::int64_t>(capabilities->jobMaximumFiles().value_or(0),
                                                                 -1, std::numeric_limits<int>::max()))
                     : 0);
    pushScreen(std::move(list));
}

void ServiceDetailsViewController::moreAboutThis() {
    moreAboutThisNormal();
    auto next = ScreenCatalogue::shared().makeAs<ServiceDetailsMoreViewController>(
        "ServiceDetailsMoreViewController");
    if (!next) return;
    next->setService(currentService_);
    next->setShowConfirmationForHomeButton(true);
    pushScreen(std::move(next));
}

void ServiceDetailsViewController::switchPrinterClick() {
    auto next = ScreenCatalogue::shared().make("SelectPrinterViewController");
    // The original items are passed on, not the ticked selection, because what was refused here
    // was judged against this directory only. No service goes with them, as the person has yet to
    // pick one.
    if (auto* taker = dynamic_cast<PendingPrint*>(next.get()))
        taker->setPendingPrint(originalPrintContent_, nullptr, false);
    auto nav = navigationController();
    if (!nav) return;
    // On a tablet the new screen becomes the whole stack. Elsewhere it takes this screen's place:
    // the pop isn't animated, so a single push is what the person sees.
    if (AppAdditions::isTablet()) {
        nav->setViewControllers({std::move(next)}, false);
    } else {
        // Held while the stack lets this screen go.
        auto keep = selfAs<platform::ViewController>();
        nav->popViewControllerAnimated(false);
        nav->pushViewController(std::move(next), true);
    }
}

void ServiceDetailsViewController::favoritesClicked() {
    if (!currentService_) return;
    // Each page build makes the wait box; a screen not built yet makes one.
    if (!activityViewFavorite_)
        activityViewFavorite_ =
            std::make_shared<CustomActivityView>(platform::localizedString("notification5"), "");
    activityViewFavorite_->show();
    // Deferred one turn so the wait box is on screen before the store work.
    deferred_.post([this] {
        if (!currentService_) return;
        // The service is fetched again before the update, so the change is made to the main
        // context's current copy and not to one read earlier.
        refetchService();
        DataAccessHelper::updateFavorite(currentService_);
        // The object is refreshed before Favorite() is read below, so that the star is chosen from
        // the state after the update.
        if (auto context = mainDataContext()) context->refreshObjectMergeChanges(currentService_, true);
        if (favoriteImageView_)
            favoriteImageView_->setImageNamed(currentService_->Favorite() ? "fav_ok_" : "fav_no_");
        if (activityViewFavorite_) activityViewFavorite_->close();
    });
}

void ServiceDetailsViewController::buttonInfoDetailsClicked() {
    // There is no level to explain until the probe has answered, so the tap is ignored before
    // that.
    if (!securityLevel_) return;
    pushScreen(std::make_shared<SecurityDetailsViewController>(*securityLevel_));
}

// Gives the file row its pressed look. Each view is tested first because the row may not have been
// built. Any view recoloured here must also be restored in whatYouWillPrintNormal.
void ServiceDetailsViewController::whatYouWillPrintHighlight() {
    const auto white = platform::Color::fromRgb(255, 255, 255);
    for (const auto& label :
         {whatYouWillPrintLabel_, whatYouWillPrintNumberLabel_, statusLabel_, supportLabel_})
        if (label) label->setTextColor(white);
    if (whatYouWillPrintArrowImageView_) whatYouWillPrintArrowImageView_->setImageNamed("lista_seta_P_");
    if (topBorder_) topBorder_->setImage(cardImage("JobDetails__Top_P_"));
    if (middleBorder_) middleBorder_->setImage(cardImage("JobDetails__Middle_P_"));
    if (bottomBorder_) bottomBorder_->setImage(cardImage("JobDetails__Bottom_P_"));
}

void ServiceDetailsViewController::whatYouWillPrintNormal() {
    using platform::Color;
    if (whatYouWillPrintLabel_) whatYouWillPrintLabel_->setTextColor(Color::fromRgb(60, 60, 60));
    if (whatYouWillPrintNumberLabel_)
        whatYouWillPrintNumberLabel_->setTextColor(Color::fromRgb(41, 126, 157));
    if (supportLabel_) supportLabel_->setTextColor(Color::fromRgb(130, 130, 130));
    // Unlike the other labels, the status label has no fixed colour. It is restored from
    // statusLabelColor_, since the highlight has overwritten the label's own colour with white.
    if (statusLabel_) statusLabel_->setTextColor(statusLabelColor_);
    if (whatYouWillPrintArrowImageView_) whatYouWillPrintArrowImageView_->setImageNamed("lista_seta_N_");
    if (topBorder_) topBorder_->setImage(cardImage("JobDetails__Top_"));
    if (middleBorder_) middleBorder_->setImage(cardImage("JobDetails__Middle_"));
    if (bottomBorder_) bottomBorder_->setImage(cardImage("JobDetails__Bottom_"));
}

void ServiceDetailsViewController::moreAboutThisHighlight() {
    if (moreLabel_) moreLabel_->setTextColor(platform::Color::fromRgb(255, 255, 255));
    if (moreArrowImageView_) moreArrowImageView_->setImageNamed("lista_seta_P_");
}

void ServiceDetailsViewController::moreAboutThisNormal() {
    if (moreLabel_) moreLabel_->setTextColor(platform::Color::fromRgb(41, 126, 157));
    if (moreArrowImageView_) moreArrowImageView_->setImageNamed("lista_seta_N_");
}

// Redraws the images when a download for this screen's directory ends. Events for other
// directories are dropped, as are those that come when the directory can no longer be found.
void ServiceDetailsViewController::imagesLoaded(const ImagesLoadedEvent& event) {
    // Matched by the directory's id text, never by object identity.
    auto directory = inMainContext(screenDirectory());
    if (!directory || directory->DirectoryId().value_or("") != event.directoryId) return;
    refreshImages();
}

// The argument is a difference in points, not a new height. With a change of 120, a more button at
// y 400 moves to 520, and a partner picture ending at 600 ends at 720, which makes the content 745
// high with its margin of 25.
void ServiceDetailsViewController::changedLocationsHeightTo(double change) {
    platform::View::animateWithDuration(kResizeSeconds, [this, change] {
        // The casts bring a button and an image view to one common type, which the braced list
        // needs.
        for (const auto& view : {std::static_pointer_cast<platform::View>(moreButton_),
                                 std::static_pointer_cast<platform::View>(partnerImageView_)}) {
            if (!view) continue;
            auto frame = view->frame();
            frame.origin.y += change;
            view->setFrame(frame);
        }
        if (partnerImageView_ && serviceDetailsScrollView_) {
            // The bottom is read after the loop has moved the picture, so it already includes the
            // change.
            const double bottom = partnerImageView_->frame().maxY() + 25;
            serviceDetailsScrollView_->setContentSize({320, bottom});
            if (whiteBackground_) whiteBackground_->setFrame(platform::Rect::make(0, 0, 320, bottom));
        }
    });
    isNearbyExpanded_ = true;
}

// Connection security of an enterprise server: probed once in the screen's
// life, when it first appears.
void ServiceDetailsViewController::startSecurityProbe() {
    // A stored level stops further probes for good. A probe that failed or was abandoned leaves
    // the level empty and probing_ false, so the next appearance tries again.
    if (!isEnterpriseScreen() || securityLevel_ || probing_) return;
    probing_ = true;
    appService().checkSSLForServiceSwitchingScheme(screenDirectory(), currentService_, false);
    probeActivityView_ = std::make_shared<CustomActivityView>(platform::localizedString("notification5"), "");
    probeActivityView_->setDelegate(weakSelf<platform::AlertViewDelegate>());
    probeActivityView_->show();
}

void ServiceDetailsViewController::hostChecked(const ProbedHost& host) {
    // The level was copied off the probe's record on the probe's thread.
    if (!probing_) return;
    onCheckSSLCompleteMainThread(host.securityLevel);
}

void ServiceDetailsViewController::hostCheckFailed() {
    // The same gate as in hostChecked: a failure that arrives after the probe was given up raises
    // no alert.
    if (!probing_) return;
    onCheckSSLErrorMainThread();
}

void ServiceDetailsViewController::onCheckSSLCompleteMainThread(std::int64_t securityLevel) {
    probing_ = false;
    if (probeActivityView_) probeActivityView_->close();
    // The level is stored before the rebuild so that the page is built with it known.
    // showSSLWarning reads the same field, so it also has to come after this line.
    securityLevel_ = securityLevel;
    buildServiceDetails();
    showSSLWarning();
}

// Shows the popup for the Rejected level alone; with any other level, or none, it does nothing.
// Its one button, Cancel, leads back off the screen.
void ServiceDetailsViewController::showSSLWarning() {
    if (!securityLevel_ || *securityLevel_ != static_cast<std::int64_t>(ConnectionSecurityLevel::Rejected))
        return;
    // The popup is a shared instance and may outlive this screen. Its button holds a weak
    // reference, so a late tap does nothing once the screen is gone.
    auto weak = weakSelf<ServiceDetailsViewController>();
    auto cancel = SmartPopupButton::buttonWithTextAndBlock(platform::localizedString("Cancel"),
                                                           [weak](const std::string&) {
                                                               if (auto self = weak.lock()) self->back();
                                                           });
    SmartPopup::instance().showWithTypeImageTitleMessageAndButtonBlocks(
        kSmartPopupTypeImage, platform::Image::imageNamed("icon_fails_small"),
        platform::localizedString("notification80"), platform::localizedString("notification84"), {cancel});
}

// Ends the probe without storing a level. Dismiss is the alert's one button, and its answer
// reaches alertViewClickedButtonAtIndex, which leaves the screen.
void ServiceDetailsViewController::onCheckSSLErrorMainThread() {
    probing_ = false;
    if (probeActivityView_) probeActivityView_->close();
    auto alert = std::make_shared<platform::AlertView>(
        platform::localizedString("Connection Error"), platform::localizedString("notification14"),
        weakSelf<platform::AlertViewDelegate>(), platform::localizedString("Dismiss"),
        std::vector<std::string>{});
    alert->setTag(kConnectionErrorAlertTag);
    alert->show();
}

// The call inside needs its lumora:: prefix: without it the name would resolve to this member and
// the method would call itself without end.
std::shared_ptr<LMDirectory> ServiceDetailsViewController::getDirectoryFromService(
    const std::shared_ptr<Service>& service) {
    // The same rule as every list of services.
    return lumora::getDirectoryFromService(service);
}

bool ServiceDetailsViewController::showMoreAboutThisWithService(const std::shared_ptr<Service>& service) {
    return MoreAboutThis::showMoreAboutThisWithService(service);
}

}  // namespace lumora
