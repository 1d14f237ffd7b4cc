#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Jobs/Release/ReleaseValidity.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TableView.h"

namespace platform {
class InterfaceBindings;
}

namespace lumora {

class JobHistoryDetailViewController;
class JobInfo;
class NearbyLocations;

// The job detail screen's page: its views and their layout, built in code
// inside the scroll view from top to bottom and built again from scratch
// at every build, from the job the screen shows. The screen keeps the job,
// the listener and the actions; the page's controls call the screen's
// actions. Lives inside its screen. Main thread only.
class JobHistoryDetailPage {
public:
    explicit JobHistoryDetailPage(JobHistoryDetailViewController& screen) : screen_(screen) {}
    JobHistoryDetailPage(const JobHistoryDetailPage&) = delete;
    JobHistoryDetailPage& operator=(const JobHistoryDetailPage&) = delete;

    // The page's outlets in the screen's interface file.
    void bindInterface(platform::InterfaceBindings& bindings);
    // The whole page again (nothing before the view loads); the screen
    // calls it under the merge lock.
    void build();
    // Upload progress between two builds: the bar and its text only.
    void showUploadProgress(double share, const std::string& text);
    // The nearby panel placed by the last build, when it is on the page.
    bool isNearbyPanelOnPage() const;
    // A copy of the job's suggested locations handed to the panel.
    void giveSuggestionsToNearbyPanel();
    // The nearby panel grew by `change` points: the blocks below it move
    // down and the page grows, animated.
    void moveBlocksBelowNearbyPanel(double change);
    // The pressed and normal looks of the files row and the more row.
    void whatYouWillPrintHighlight();
    void whatYouWillPrintNormal();
    void moreAboutThisHighlight();
    void moreAboutThisNormal();

    // The label's height set to what its text needs at its width (0 without
    // text).
    static void fitLabel(platform::Label& label);
    // A piece of a card (top, middle or bottom image), stretched so that its
    // rounded corners keep their size.
    static std::shared_ptr<platform::ImageView> cardPiece(platform::Rect frame, std::string_view name);

    // The views, as the last build placed them.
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

    std::shared_ptr<JobInfo> job() const;

    // The page (JobHistoryDetailPage.cpp), each block from a running position.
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
    double closePanel(const Panel& panel, double contentEnd);

    JobHistoryDetailViewController& screen_;
    int pageBuilds_ = 0;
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
