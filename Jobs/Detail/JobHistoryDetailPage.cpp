// The job detail page, laid out in code from top to bottom at a running
// position in whole points and built again from scratch at every call: the
// header with the service, then the status panel (a card of three images)
// with the job's state and what goes with it.
#include "Jobs/Detail/JobHistoryDetailPage.h"

#include <algorithm>
#include <cmath>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Nearby/NearbyLocations.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "Jobs/Detail/JobDetailPageStyle.h"
#include "Jobs/Detail/JobHistoryDetailViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

using platform::Color;
using platform::Rect;

namespace {

// The card's pieces keep their rounded corners at any width.
constexpr double kJobCardCap = 12;

// What the status row shows for a state.
struct StatusRow {
    std::optional<std::string> image;  // none: hidden
    bool spinning = false;
    // No key leaves the label empty; fitLabel() then gives it height 0 and the row takes less
    // room.
    std::optional<std::string> textKey;
};

// Picks the badge, spinner and text from the status code alone, apart from two cases: uploading
// matters only for 1 and 2, expired only for 4. A code without a case, such as the 0 used for a
// missing job, gives an empty row: no image, no spinner, no text.
StatusRow statusRowFor(std::int64_t status, bool uploading, bool expired) {
    switch (status) {
        case 1:
        case 2:
            if (uploading) return {std::nullopt, true, "Submitting"};
            return {"status_alert_", false, "Incomplete"};
        case 3:
            return {std::nullopt, true, "Processing"};
        case 4:
            if (expired) return {"status_notallowed_", false, "hint70"};
            return {"status_success_", false, "Ready"};
        case 10:
            return {"status_error_", false, "Cancelled"};
        case 11:
            return {"status_error_", false, "Denied"};
        case 12:
            return {"status_error_", false, "Aborted"};
        default:
            return {};
    }
}

}  // namespace

// The left cap is 12 points and the top cap 0, so a wider frame stretches the image between its
// rounded sides and leaves the corners as drawn.
std::shared_ptr<platform::ImageView> JobHistoryDetailPage::cardPiece(Rect frame, std::string_view name) {
    auto image = std::make_shared<platform::ImageView>(frame);
    image->setImage(platform::ResizableImage::named(name).stretchableImage(kJobCardCap, 0));
    return image;
}

// Asked of the screen at every use and never stored here, so the page cannot hold on to a job the
// screen has replaced.
std::shared_ptr<JobInfo> JobHistoryDetailPage::job() const {
    return screen_.shownJob();
}

void JobHistoryDetailPage::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("jobDetailsScrollView", &jobDetailsScrollView_);
    bindings.bindOutlet("historyTableView", &historyTableView_);
}

// Both views may be null: build() drops them and only a build that draws the progress section
// makes them again. A report that comes at another time changes nothing.
void JobHistoryDetailPage::showUploadProgress(double share, const std::string& text) {
    if (progressView_) progressView_->setProgress(static_cast<float>(share));
    if (progressLabel_) progressLabel_->setText(text);
}

// Keeps the label's origin and width and rounds the height up to a whole point, so 20.3 becomes 21
// and the last line is not cut. Callers must set the text, font and width first, and read the
// height only afterwards to place what comes below.
void JobHistoryDetailPage::fitLabel(platform::Label& label) {
    auto frame = label.frame();
    frame.size.height =
        label.text().empty() ? 0 : std::ceil(InterfaceHelper::adjustUILabelHeight(label).height());
    label.setFrame(frame);
}

void JobHistoryDetailPage::build() {
    // A call that comes too early leaves the page and its build count untouched.
    if (!screen_.isViewLoaded() || !jobDetailsScrollView_) return;
    // No save of another thread is merged into the main data context while
    // the page reads the job.
    std::lock_guard lock(appMergeLock());
    ++pageBuilds_;
    // 1. From an empty page.
    progressView_.reset();
    // The fields are cleared even though this build may not fill them again. A null field means
    // that its section is not on the page, which showUploadProgress() and the screen's progress
    // handling rely on.
    progressLabel_.reset();
    uploadCancelButton_.reset();
    uploadRetryButton_.reset();
    incompleteUploadLabel_.reset();
    clearReleaseViews();
    // The screen's links are read again from the job before a block is drawn, so both come from
    // the same state of the job.
    screen_.populateSectionArray();
    auto& page = *jobDetailsScrollView_;
    // Held as a list of its own, since taking a view off the page changes the page's list while
    // the loop runs.
    const auto old = page.subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
    // These blocks are optional, so a pointer left from the last build would pass for a view on
    // the page. nearbyLocationsView_ is not among the fields reset here, which is why its presence
    // is asked through isNearbyPanelOnPage().
    for (auto* field :
         {&serviceInformationButton_, &whatYouWillPrintButton_, &moreButton_, &callButton_, &mapButton_})
        field->reset();
    for (auto* field : {&failureLabel_, &whatYouWillPrintLabel_, &whatYouWillPrintNumberLabel_, &moreLabel_,
                        &addressLabel_, &supportLabelTitle_, &supportLabel_})
        field->reset();
    for (auto* field : {&whatYouWillPrintArrowImageView_, &moreArrowImageView_, &partnerImageView_})
        field->reset();
    callAndMapRow_.reset();
    page.setScrollsToTop(true);
    page.setShowsVerticalScrollIndicator(true);
    const double width = screen_.view()->bounds().width();
    whiteBackground_ = std::make_shared<platform::View>();
    whiteBackground_->setBackgroundColor(jobpage::kClear);
    // Added first so that it lies behind everything else. Its frame waits until the last block has
    // given the page's height.
    page.addSubview(whiteBackground_);

    // From here the order of calls matters. Each block takes the position where the one above
    // ended, and buildStatusRow() fills in the panel's uploading and release values that the
    // content and the checkout step read later.
    const double top = buildHeader();
    auto panel = buildPanelImages(top);
    const double contentTop = buildStatusRow(panel);
    const double contentEnd = buildPanelContent(panel, contentTop);
    // The card can be closed only now, because its middle image is stretched to where the content
    // ended.
    double next = closePanel(panel, contentEnd);
    if (job() && job()->StatusCode().value_or(0) == 4) next = drawCheckoutStep(panel, next);
    next = drawNearbyPanel(next);
    next = drawFilesRow(next);
    next = drawUnsupportedFilesWarning(next);
    next = drawCallAndMap(next);
    next = drawAddress(next);
    next = drawMoreInformation(next);
    const double height = drawPartnerImage(next);
    page.setContentSize({width, height});
    whiteBackground_->setFrame(Rect::make(0, 0, width, height));
    // The user expanded the panel before: this build's panel opens again,
    // and its growth moves the blocks below it. A panel of an earlier build
    // is no longer on the page and stays as it is.
    if (screen_.isNearbyExpanded() && isNearbyPanelOnPage()) nearbyLocationsView_->expand();
}

// Draws the service's icon and name and answers where the status panel starts. A missing job still
// gets the icon frame and an empty name, so the panel's position does not depend on the data.
double JobHistoryDetailPage::buildHeader() {
    auto& page = *jobDetailsScrollView_;
    const bool tablet = AppAdditions::isTablet();
    const double width = screen_.view()->bounds().width();
    auto frame = std::make_shared<platform::ImageView>(Rect::make(tablet ? 48 : 10, 10, 52, 52));
    frame->setImageNamed("Base_Icon_service_");
    // The 48 point icon sits 2 points inside its 52 point frame on each side: 2 + 48 + 2 = 52.
    serviceIconImageView_ = std::make_shared<platform::ImageView>(Rect::make(2, 2, 48, 48));
    serviceIconImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    frame->addSubview(serviceIconImageView_);
    page.addSubview(frame);

    std::shared_ptr<platform::Image> icon;
    std::string name;
    if (job()) {
        // The service's icon goes before the directory's; a job with neither keeps an empty frame.
        const auto service = job()->Service();
        const auto directory = job()->Directory();
        if (service) {
            icon = InterfaceHelper::getServiceIconDirectorySmallIcon(service, directory, false);
        } else if (directory) {
            icon = appService().imageProvider().getImageDirectory(
                JobHistoryDetailViewController::kDirectoryIconImage, directory);
        }
        // The first holder that exists names the job, even with an empty
        // name.
        if (const auto summary = job()->ServiceInfo()) {
            name = summary->Name().value_or("");
        } else if (service) {
            name = service->Name().value_or("");
        } else if (directory) {
            name = directory->Name().value_or("");
        }
    }
    if (icon) serviceIconImageView_->setImage(platform::ResizableImage::fromImage(icon));

    // On a tablet the name takes the width up to the page's right margin.
    serviceNameLabel_ = InterfaceHelper::pageLabel(
        tablet ? Rect::make(110, 10, width - 58 - 110, 52) : Rect::make(72, 10, 212, 52), 17, true,
        jobpage::kDarkText);
    serviceNameLabel_->setNumberOfLines(2);
    serviceNameLabel_->setText(name);
    page.addSubview(serviceNameLabel_);
    // The label's height is fixed at 52, so this is 72: 10 points below the icon frame, which ends
    // at 10 + 52 = 62.
    return std::floor(serviceNameLabel_->frame().height() + 20);
}

// Places the card's three images with provisional heights and fills in the panel's geometry. On a
// page 320 wide with top 72, the centre is 160, the left edge 160 - 150 = 10 and the middle image
// starts at 72 + 35 = 107.
JobHistoryDetailPage::Panel JobHistoryDetailPage::buildPanelImages(double top) {
    auto& page = *jobDetailsScrollView_;
    Panel panel;
    panel.tablet = AppAdditions::isTablet();
    panel.width = panel.tablet ? 444 : 300;
    panel.centre = screen_.view()->bounds().width() / 2;
    panel.top = top;
    const double left = panel.centre - panel.width / 2;
    topBorder_ = cardPiece(Rect::make(left, top, panel.width, 35), "JobDetails__Top_");
    panel.middleTop = std::floor(top + topBorder_->frame().height());
    // The middle and bottom images share a frame for now; closePanel() sets both once the
    // content's end is known.
    middleBorder_ = cardPiece(Rect::make(left, panel.middleTop, panel.width, 35), "JobDetails__Middle_");
    bottomBorder_ = cardPiece(Rect::make(left, panel.middleTop, panel.width, 35), "JobDetails__Bottom_");
    // Before anything that lies on the panel, so the panel's content is
    // drawn above them.
    page.addSubview(topBorder_);
    page.addSubview(middleBorder_);
    page.addSubview(bottomBorder_);
    return panel;
}

// Draws the badge or spinner with the state's text, and answers where the panel's content starts.
// It also records in the panel whether the job is uploading and how its release code stands, so it
// must run before the other users of the panel.
double JobHistoryDetailPage::buildStatusRow(Panel& panel) {
    auto& page = *jobDetailsScrollView_;
    const double width = screen_.view()->bounds().width();
    const double rowTop = panel.top + 15;
    const Rect badge = Rect::make(panel.tablet ? 58 : 20, rowTop, 24, 24);
    statusImageView_ = std::make_shared<platform::ImageView>(badge);
    statusImageView_->setContentMode(platform::ContentMode::Center);
    statusSpinner_ = std::make_shared<platform::ActivityIndicatorView>(badge);
    statusSpinner_->setStyle(platform::ActivityIndicatorStyle::Gray);
    statusSpinner_->setHidesWhenStopped(true);
    statusLabel_ = InterfaceHelper::pageLabel(
        panel.tablet ? Rect::make(88, rowTop, width - 140, 15) : Rect::make(50, rowTop, width - 80, 15), 17,
        true, jobpage::kDarkText);
    // Zero means no limit on lines, so a long translation wraps and fitLabel() makes room for it.
    statusLabel_->setNumberOfLines(0);

    const std::int64_t status = job() ? job()->StatusCode().value_or(0) : 0;
    // The facade is asked only for states 1 and 2; in another state the answer is false without a
    // call.
    const bool uploading = job() && (status == 1 || status == 2) && appService().isUploadingJob(job());
    panel.uploading = uploading;
    // Only a ready job's code can be expired or expiring.
    if (job()) {
        panel.release = releaseValidityOf(*job(), platform::Runtime::wallNow());
        if (status != 4) panel.release.expired = panel.release.expiringWithinDay = false;
    }
    const auto row = statusRowFor(status, uploading, panel.release.expired);
    if (row.image) {
        statusImageView_->setImageNamed(*row.image);
    } else {
        statusImageView_->setHidden(true);
    }
    // The spinner shares the badge's frame. As it hides when stopped, a spinner that is not
    // started here leaves the badge visible.
    if (row.spinning) statusSpinner_->startAnimating();
    statusLabel_->setText(row.textKey ? platform::localizedString(*row.textKey) : std::string());
    fitLabel(*statusLabel_);
    page.addSubview(statusImageView_);
    page.addSubview(statusSpinner_);
    page.addSubview(statusLabel_);

    // The service's word on a ready or denied job.
    const bool explained =
        (status == 4 || status == 11) && job() && !job()->StatusMessage().value_or("").empty();
    if (explained) {
        // On a phone the button ends at 270 + 40 = 310, the right edge of a 300 point panel that
        // starts at 10.
        serviceInformationButton_ =
            std::make_shared<platform::Button>(Rect::make(panel.tablet ? 444 : 270, panel.top + 8, 40, 40));
        auto& info = *serviceInformationButton_;
        info.setExclusiveTouch(true);
        info.setBackgroundColor(jobpage::kClear);
        info.setBackgroundImageForState(platform::ResizableImage::named("JobDetails__ServiceInfo2_N_"),
                                        platform::ControlStateNormal);
        info.setBackgroundImageForState(platform::ResizableImage::named("JobDetails__ServiceInfo2_P_"),
                                        platform::ControlStateHighlighted);
        info.setAccessibilityLabel(platform::localizedString("Service information"));
        info.addAction(platform::ControlEventTouchUpInside,
                       [this](platform::Control&) { screen_.serviceInformation(); });
        page.addSubview(serviceInformationButton_);
    }
    // With the panel's top at 72 the row starts at 87, and a text 21 high gives 87 + 21 + 15 =
    // 123. Without text the answer is 102, above the middle image's top at 107; closePanel()
    // allows for that.
    return std::floor(rowTop + statusLabel_->frame().height() + 15);
}

// Chooses the panel's content by state and answers where it ends. States with nothing to add, such
// as 3, answer contentTop unchanged, so the card closes right below the status row.
double JobHistoryDetailPage::buildPanelContent(const Panel& panel, double contentTop) {
    const std::int64_t status = job() ? job()->StatusCode().value_or(0) : 0;
    if (status == 1 || status == 2) {
        return panel.uploading ? drawProgressUpdateOnHeight(contentTop)
                               : drawIncompleteUploadOnHeight(contentTop);
    }
    if (status == 4) return drawReleaseBlock(panel, contentTop);
    // Past this line the job exists: a missing one counts as status 0 and has left here, so the
    // message below is read without a null check.
    if (status != 10 && status != 11 && status != 12) return contentTop;
    const bool tablet = AppAdditions::isTablet();
    const double width = screen_.view()->bounds().width();
    failureLabel_ = InterfaceHelper::pageLabel(
        tablet ? Rect::make(88, contentTop, width - 140, 15) : Rect::make(50, contentTop, width - 80, 15),
        jobpage::kDefaultFont, false, jobpage::kMutedText);
    failureLabel_->setText(job()->StatusMessage().value_or(""));
    fitLabel(*failureLabel_);
    // The line limit comes from the fitted height, so it must follow fitLabel(): 45 points give 3
    // lines. An empty message has height 0 and gives 0, which sets no limit.
    failureLabel_->setNumberOfLines(
        static_cast<std::size_t>(std::floor(failureLabel_->frame().height() / 15)));
    jobDetailsScrollView_->addSubview(failureLabel_);
    return std::floor(contentTop + failureLabel_->frame().height() + 15);
}

// Gives the middle and bottom images their final frames and answers where the next block starts.
// With the middle top at 107 and content ending at 123, the middle image is 16 high, the bottom
// one runs from 93 to 128 and the next block starts at 143. Content ending at 102 gives height 0
// and a next block at 127.
double JobHistoryDetailPage::closePanel(const Panel& panel, double contentEnd) {
    const double left = panel.tablet ? panel.centre - 222 : 10;
    // A state without text ends its content above the middle image's top:
    // the image then takes no room rather than a negative height.
    middleBorder_->setFrame(
        Rect::make(left, panel.middleTop, panel.width, std::max(0.0, contentEnd - panel.middleTop)));
    const double bottom = panel.middleTop + middleBorder_->frame().height();
    // It covers the middle image's last 30 points and reaches 5 below it.
    bottomBorder_->setFrame(Rect::make(left, bottom - 30, panel.width, 35));
    return std::floor(bottom + 20);
}

}  // namespace lumora
