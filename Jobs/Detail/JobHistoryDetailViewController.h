#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Nearby/LinkLocal.h"
#include "App/Kit/Nearby/NearbyLocationsResizeDelegate.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Jobs/Checkout/JobFinalizeWebViewDelegate.h"
#include "Jobs/Detail/JobDetailListener.h"
#include "Jobs/Detail/JobDetailScreen.h"
#include "Jobs/Release/ReleaseValidity.h"
#include "Platform/Store/ObjectId.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class JobInfo;
class NearbyLocations;
class NotificationView;
class PrintJobDelegateArguments;
class Section;

// One stored print job: its service, its state in the status panel, and
// what the user may do about it (cancel an upload, retry an incomplete one,
// finish an external release in the checkout web step, call or map the
// location, open the service's and the files' pages).
//
// The page is built in code inside the scroll view and rebuilt from scratch
// by update() from the job as the main data context holds it (at every
// appearance, on the job's status notifications, when the job's service or
// one of its directory's images arrives, after a successful checkout).
// Upload progress between two builds only rewrites the progress bar and its
// text.
//
// Notifications are matched by the job's JobId text. The facade's listener
// (JobDetailListener) makes that decision on the posting thread against a
// guarded copy of the shown job's JobId, and only what concerns this job is
// handed, as plain values, to the main thread; objects of the main data
// context never leave the main thread. The screen listens from will-appear
// to will-disappear. Main thread only.
class JobHistoryDetailViewController : public platform::ViewController,
                                       public JobDetailScreen,
                                       public ScreenListener,
                                       public NearbyLocationsResizeDelegate,
                                       public JobFinalizeWebViewDelegate {
public:
    static constexpr const char* kInterfaceName = "JobHistoryDetailViewController";
    // The page's measures that the controller itself needs.
    static constexpr double kResizeSeconds = 0.4;
    static constexpr double kPageFootRoom = 25;
    // Image numbers of the image provider: the directory's icon and its
    // brand image.
    static constexpr int kDirectoryIconImage = 5;
    static constexpr int kPartnerImage = 48;

    // The job is one of the main data context (may be none: an empty page).
    explicit JobHistoryDetailViewController(std::shared_ptr<JobInfo> job = nullptr,
                                            std::string interfaceName = kInterfaceName);
    ~JobHistoryDetailViewController() override;
    std::string className() const override { return "JobHistoryDetailViewController"; }

    // Takes effect when the view loads, so it is set before the screen shows.
    void setHideBackButton(bool hide) { hideBackButton_ = hide; }
    bool hideBackButton() const { return hideBackButton_; }

    // JobDetailScreen: the shown job, and the page rebuilt, a payload's job
    // (fetched again in the main data context) becoming the shown job.
    std::shared_ptr<JobInfo> shownJob() const override { return jobInfo_; }
    void update(const std::shared_ptr<PrintJobDelegateArguments>& payload) override;
    // The same with the stored job's identifier (none: the shown job as it
    // is). A job that is no longer stored leaves the page as it was.
    void updateWithJob(const platform::ObjectId& job);

    // Navigation.
    void back();
    void home();

    // Actions of the page's controls.
    void call();
    void map();
    void serviceInformation();
    void whatYouWillPrint();
    void whatYouWillPrintHighlight();
    void whatYouWillPrintNormal();
    void moreAboutThis();
    void moreAboutThisHighlight();
    void moreAboutThisNormal();
    // The pressed button is disabled until the job's next status.
    void cancel(platform::Control* pressed);
    // The pressed button, when given, is disabled until the job's next
    // status; a second retry before that status does nothing.
    void retry(platform::Control* pressed = nullptr);
    void finalizeJob(platform::Control* pressed = nullptr);

    // Helpers of the page build.
    void populateSectionArray();
    static std::shared_ptr<Section> getSectionSections(const std::string& type,
                                                       const std::vector<std::shared_ptr<Section>>& sections);
    std::string getWhatYouWillPrintIcon() const;
    std::string getWhatYouWillPrintText() const;
    void notifyInformationOnMainThread(const std::string& text);
    void updateFastRefresh(const PrintJobEvent& event);

    // The nearby panel grew by `change` points (NearbyLocationsResizeDelegate).
    void changedLocationsHeightTo(double change) override;
    // Moves each view that exists down by `change` (sizes unchanged) and
    // answers the page height below `partner`: its bottom edge plus the
    // foot room (the room alone without it).
    static double moveViewsBelowPanel(const std::vector<std::shared_ptr<platform::View>>& views,
                                      const std::shared_ptr<platform::View>& partner, double change);

    // The checkout step ended (JobFinalizeWebViewDelegate).
    void didFinalizeJobWithSuccess(std::shared_ptr<JobInfo> job, bool success) override;

    // Facade notifications, on the main thread (ScreenListener).
    void printJobChanged(const PrintJobEvent& event) override;
    void serviceFetched(const ServiceFetchEvent& event) override;
    void imagesLoaded(const ImagesLoadedEvent& event) override;

    // State a person and the tests read.
    bool isListening() const { return static_cast<bool>(listener_); }
    bool isNearbyExpanded() const { return isNearbyExpanded_; }
    bool isRetryAwaitingStatus() const { return retryAwaitingStatus_; }
    bool isCancelAwaitingStatus() const { return cancelAwaitingStatus_; }
    const std::vector<LinkLocal>& linksArray() const { return linksArray_; }
    const std::string& callNumber() const { return callNumber_; }
    void setCallNumber(std::string number) { callNumber_ = std::move(number); }
    std::shared_ptr<NotificationView> loadingMoreNotification() const { return loadingMoreNotification_; }
    std::shared_ptr<platform::ScrollView> jobDetailsScrollView() const { return jobDetailsScrollView_; }
    std::shared_ptr<platform::TableView> historyTableView() const { return historyTableView_; }
    std::shared_ptr<platform::View> whiteBackground() const { return whiteBackground_; }
    std::shared_ptr<platform::ImageView> serviceIconImageView() const { return serviceIconImageView_; }
    std::shared_ptr<platform::Label> serviceNameLabel() const { return serviceNameLabel_; }
    std::shared_ptr<platform::ImageView> topBorder() const { return topBorder_; }
    std::shared_ptr<platform::ImageView> middleBorder() const { return middleBorder_; }
    std::shared_ptr<platform::ImageView> bottomBorder() const { return bottomBorder_; }
    std::shared_ptr<platform::ImageView> statusImageView() const { return statusImageView_; }
    std::shared_ptr<platform::ActivityIndicatorView> statusSpinner() const { return statusSpinner_; }
    std::shared_ptr<platform::Label> statusLabel() const { return statusLabel_; }
    std::shared_ptr<platform::Label> failureLabel() const { return failureLabel_; }
    std::shared_ptr<platform::Button> serviceInformationButton() const { return serviceInformationButton_; }
    std::shared_ptr<platform::ProgressView> progressView() const { return progressView_; }
    std::shared_ptr<platform::Label> progressLabel() const { return progressLabel_; }
    // The upload sections' controls and message, while their section is on
    // the page.
    std::shared_ptr<platform::Button> uploadCancelButton() const { return uploadCancelButton_; }
    std::shared_ptr<platform::Button> uploadRetryButton() const { return uploadRetryButton_; }
    std::shared_ptr<platform::Label> incompleteUploadLabel() const { return incompleteUploadLabel_; }
    // The blocks below the status panel, while they are on the page (the
    // call and map buttons exist after every build, hidden when not used;
    // the row holds them when both are shown). The nearby panel is the one
    // the last build that placed one made.
    std::shared_ptr<NearbyLocations> nearbyLocationsView() const { return nearbyLocationsView_; }
    std::shared_ptr<platform::Button> whatYouWillPrintButton() const { return whatYouWillPrintButton_; }
    std::shared_ptr<platform::Label> whatYouWillPrintLabel() const { return whatYouWillPrintLabel_; }
    std::shared_ptr<platform::Label> whatYouWillPrintNumberLabel() const {
        return whatYouWillPrintNumberLabel_;
    }
    std::shared_ptr<platform::ImageView> whatYouWillPrintArrowImageView() const {
        return whatYouWillPrintArrowImageView_;
    }
    std::shared_ptr<platform::Label> supportLabelTitle() const { return supportLabelTitle_; }
    std::shared_ptr<platform::Label> supportLabel() const { return supportLabel_; }
    std::shared_ptr<platform::Button> callButton() const { return callButton_; }
    std::shared_ptr<platform::Button> mapButton() const { return mapButton_; }
    std::shared_ptr<platform::View> callAndMapRow() const { return callAndMapRow_; }
    std::shared_ptr<platform::Label> addressLabel() const { return addressLabel_; }
    std::shared_ptr<platform::Button> moreButton() const { return moreButton_; }
    std::shared_ptr<platform::Label> moreLabel() const { return moreLabel_; }
    std::shared_ptr<platform::ImageView> moreArrowImageView() const { return moreArrowImageView_; }
    std::shared_ptr<platform::ImageView> partnerImageView() const { return partnerImageView_; }
    // How many times the page was built (a person's and the tests' count).
    int pageBuilds() const { return pageBuilds_; }
    // The release block, the validity lines and the checkout card of a ready
    // job, while they are on the page.
    std::shared_ptr<platform::Label> releaseCodeTitleLabel() const { return releaseCodeTitleLabel_; }
    std::shared_ptr<platform::Label> releaseCodeField() const { return releaseCodeField_; }
    std::shared_ptr<platform::ImageView> releaseIconHolder() const { return releaseIconHolder_; }
    std::shared_ptr<platform::ImageView> releaseIconView() const { return releaseIconView_; }
    std::shared_ptr<platform::Label> releaseTypeLabel() const { return releaseTypeLabel_; }
    std::shared_ptr<platform::Label> releaseUserTitleLabel() const { return releaseUserTitleLabel_; }
    std::shared_ptr<platform::Label> releaseUserLabel() const { return releaseUserLabel_; }
    std::shared_ptr<platform::Label> releaseUserCodeTitleLabel() const { return releaseUserCodeTitleLabel_; }
    std::shared_ptr<platform::Label> releaseUserCodeLabel() const { return releaseUserCodeLabel_; }
    std::shared_ptr<platform::Label> validityDateLabel() const { return validityDateLabel_; }
    std::shared_ptr<platform::Label> validityLabel() const { return validityLabel_; }
    std::shared_ptr<platform::ImageView> checkoutTopBorder() const { return checkoutTopBorder_; }
    std::shared_ptr<platform::ImageView> checkoutMiddleBorder() const { return checkoutMiddleBorder_; }
    std::shared_ptr<platform::ImageView> checkoutBottomBorder() const { return checkoutBottomBorder_; }
    std::shared_ptr<platform::ImageView> checkoutAlertImageView() const { return checkoutAlertImageView_; }
    std::shared_ptr<platform::Label> checkoutTitleLabel() const { return checkoutTitleLabel_; }
    std::shared_ptr<platform::Label> checkoutNoteLabel() const { return checkoutNoteLabel_; }
    std::shared_ptr<platform::Button> checkoutButton() const { return checkoutButton_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    // The status panel's geometry: its column, its top (T) and where its middle
    // image starts (M).
    struct Panel {
        bool tablet = false;
        double width = 0;
        double centre = 0;
        double top = 0;
        double middleTop = 0;
        // Asked of the facade once per build, so the status row and the upload
        // section below it agree.
        bool uploading = false;
        // The release code's validity, seen once per build at the same
        // moment, so the status row, the release block and the checkout step
        // agree.
        ReleaseValidity release;
    };

    void setShownJob(std::shared_ptr<JobInfo> job);
    void startListening();
    void stopListening();
    void completeService();
    void pushScreen(std::shared_ptr<platform::ViewController> screen);
    // The job fetched again in the main data context; none when it is gone.
    static std::shared_ptr<JobInfo> storedJob(const platform::ObjectId& id);

    // The page (JobDetailPage.cpp), each block from a running position.
    void buildPage();
    double buildHeader();
    Panel buildPanelImages(double top);
    double buildStatusRow(Panel& panel);
    double buildPanelContent(const Panel& panel, double contentTop);
    // The upload sections (JobDetailUploadSections.cpp) of a job being
    // created or sent: each from the running position, answering the
    // position below it.
    double drawProgressUpdateOnHeight(double y);
    double drawIncompleteUploadOnHeight(double y);
    // The release part (JobDetailRelease.cpp) of a ready job: the release
    // block from the panel's content top, answering the content's end, and
    // the checkout step below the closed panel, answering the running
    // position below it.
    double drawReleaseBlock(const Panel& panel, double y);
    double drawCheckoutStep(const Panel& panel, double y);
    double drawReleaseCodeLines(const Panel& panel, double y);
    double drawReleaseIconRow(const Panel& panel, double y);
    double drawReleaseUserLines(const Panel& panel, double y);
    double drawValidityLines(const Panel& panel, double y);
    // The release part's views of an earlier build are let go.
    void clearReleaseViews();
    // The blocks below the status panel (JobDetailPageBlocks.cpp), each from
    // the running position, answering the position below it; the last
    // answers the page's height.
    double drawNearbyPanel(double y);
    double drawFilesRow(double y);
    double drawUnsupportedFilesWarning(double y);
    double drawCallAndMap(double y);
    double drawAddress(double y);
    double drawMoreInformation(double y);
    double drawPartnerImage(double y);
    // The nearby panel placed by this build, when there is one on the page.
    bool isNearbyPanelOnPage() const;
    // A copy of the job's suggested locations handed to the panel.
    void giveSuggestionsToNearbyPanel();
    // The label's height set to what its text needs at its width (0 without
    // text).
    static void fitLabel(platform::Label& label);
    // A piece of a card (top, middle or bottom image), stretched so that its
    // rounded corners keep their size.
    static std::shared_ptr<platform::ImageView> cardPiece(platform::Rect frame, std::string_view name);
    double closePanel(const Panel& panel, double contentEnd);

    std::shared_ptr<JobInfo> jobInfo_;
    bool hideBackButton_ = false;
    std::vector<LinkLocal> linksArray_;
    std::shared_ptr<NotificationView> loadingMoreNotification_;
    bool isNearbyExpanded_ = false;
    std::string callNumber_;
    bool retryAwaitingStatus_ = false;
    bool cancelAwaitingStatus_ = false;
    // The print task's cancellations under way; they go on when the screen
    // goes.
    BackgroundAction cancels_;
    int pageBuilds_ = 0;

    // The shown job's JobId, read by the listener on the posting threads.
    std::shared_ptr<ShownJobId> shownJobId_ = std::make_shared<ShownJobId>();
    std::shared_ptr<JobDetailListener> listener_;

    std::shared_ptr<platform::ScrollView> jobDetailsScrollView_;
    std::shared_ptr<platform::TableView> historyTableView_;
    std::shared_ptr<platform::View> whiteBackground_;
    std::shared_ptr<platform::ImageView> serviceIconImageView_;
    std::shared_ptr<platform::Label> serviceNameLabel_;
    std::shared_ptr<platform::ImageView> topBorder_;
    std::shared_ptr<platform::ImageView> middleBorder_;
    std::shared_ptr<platform::ImageView> bottomBorder_;
    std::shared_ptr<platform::ImageView> statusImageView_;
    std::shared_ptr<platform::ActivityIndicatorView> statusSpinner_;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<platform::Label> failureLabel_;
    std::shared_ptr<platform::Button> serviceInformationButton_;
    std::shared_ptr<platform::ProgressView> progressView_;
    std::shared_ptr<platform::Label> progressLabel_;
    std::shared_ptr<platform::Button> uploadCancelButton_;
    std::shared_ptr<platform::Button> uploadRetryButton_;
    std::shared_ptr<platform::Label> incompleteUploadLabel_;
    // The blocks below the status panel, placed by later parts of the page;
    // the controller recolours and moves them when they are there.
    std::shared_ptr<platform::Button> whatYouWillPrintButton_;
    std::shared_ptr<platform::Label> whatYouWillPrintLabel_;
    std::shared_ptr<platform::Label> whatYouWillPrintNumberLabel_;
    std::shared_ptr<platform::ImageView> whatYouWillPrintArrowImageView_;
    std::shared_ptr<platform::Button> moreButton_;
    std::shared_ptr<platform::Label> moreLabel_;
    std::shared_ptr<platform::ImageView> moreArrowImageView_;
    std::shared_ptr<platform::Button> callButton_;
    std::shared_ptr<platform::Button> mapButton_;
    std::shared_ptr<platform::Label> addressLabel_;
    std::shared_ptr<platform::Label> supportLabelTitle_;
    std::shared_ptr<platform::Label> supportLabel_;
    std::shared_ptr<platform::ImageView> partnerImageView_;
    std::shared_ptr<NearbyLocations> nearbyLocationsView_;
    // The row that holds both link buttons side by side; it, not the buttons
    // inside it, moves when the nearby panel grows.
    std::shared_ptr<platform::View> callAndMapRow_;

    // The release block's and the checkout card's views.
    std::shared_ptr<platform::Label> releaseCodeTitleLabel_;
    // The code as a label: it is shown, never edited.
    std::shared_ptr<platform::Label> releaseCodeField_;
    std::shared_ptr<platform::ImageView> releaseIconHolder_;
    std::shared_ptr<platform::ImageView> releaseIconView_;
    std::shared_ptr<platform::Label> releaseTypeLabel_;
    std::shared_ptr<platform::Label> releaseUserTitleLabel_;
    std::shared_ptr<platform::Label> releaseUserLabel_;
    std::shared_ptr<platform::Label> releaseUserCodeTitleLabel_;
    std::shared_ptr<platform::Label> releaseUserCodeLabel_;
    std::shared_ptr<platform::Label> validityDateLabel_;
    std::shared_ptr<platform::Label> validityLabel_;
    std::shared_ptr<platform::ImageView> checkoutTopBorder_;
    std::shared_ptr<platform::ImageView> checkoutMiddleBorder_;
    std::shared_ptr<platform::ImageView> checkoutBottomBorder_;
    std::shared_ptr<platform::ImageView> checkoutAlertImageView_;
    std::shared_ptr<platform::Label> checkoutTitleLabel_;
    std::shared_ptr<platform::Label> checkoutNoteLabel_;
    std::shared_ptr<platform::Button> checkoutButton_;
};

}  // namespace lumora
