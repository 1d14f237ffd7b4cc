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
#include "Jobs/Detail/JobHistoryDetailPage.h"
#include "Jobs/Release/ReleaseValidity.h"
#include "Platform/Store/ObjectId.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class JobInfo;
class NotificationView;
class PrintJobDelegateArguments;
class Section;

// One stored print job: its service, its state in the status panel, and
// what the user may do about it (cancel an upload, retry an incomplete one,
// finish an external release in the checkout web step, call or map the
// location, open the service's and the files' pages).
//
// The page (JobHistoryDetailPage: the views and their layout) is built in
// code inside the scroll view and rebuilt from scratch by update() from the
// job as the main data context holds it (at every appearance, on the job's
// status notifications, when the job's service or one of its directory's
// images arrives, after a successful checkout). Upload progress between two
// builds only rewrites the progress bar and its text. The screen keeps the
// job, the listener and the actions the page's controls call.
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
    // The page: its views (as the last build placed them) and their layout.
    JobHistoryDetailPage& page() { return page_; }
    const JobHistoryDetailPage& page() const { return page_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void setShownJob(std::shared_ptr<JobInfo> job);
    void startListening();
    void stopListening();
    void completeService();
    void pushScreen(std::shared_ptr<platform::ViewController> screen);
    // The job fetched again in the main data context; none when it is gone.
    static std::shared_ptr<JobInfo> storedJob(const platform::ObjectId& id);

    // The page built again under the merge lock, the shown job read anew.
    void buildPage();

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

    // The shown job's JobId, read by the listener on the posting threads.
    std::shared_ptr<ShownJobId> shownJobId_ = std::make_shared<ShownJobId>();
    std::shared_ptr<JobDetailListener> listener_;

    // The page's views and their layout; built by buildPage().
    JobHistoryDetailPage page_{*this};
};

}  // namespace lumora
