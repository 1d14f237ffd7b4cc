#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Jobs/Checkout/JobFinalizeWebViewDelegate.h"
#include "Jobs/History/JobHistoryCell.h"
#include "Platform/Store/FetchedResultsController.h"
#include "Platform/Store/FetchedResultsControllerDelegate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImage.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Platform/UI/ViewController.h"

namespace platform {
class Timer;
}

namespace lumora {

class JobInfo;
class LMManagedObjectContext;

// The "Printouts" screen: every stored job, newest first, one row each
// (JobHistoryCell), with the access-control row above the list when its
// credentials are stored. It follows the jobs after submission: rows are
// rebuilt from the store when the facade reports a step of a job or a
// merged save changes the list, an uploading row's bar moves in place, a
// row offers retry or cancel and the checkout web step, and a row choice
// opens the job's detail screen.
//
// The one refresh timer of the application (30 s) is made by the list that
// loads last: it takes the timer over from an earlier list (whose timer it
// invalidates), holds its list weakly and asks for job-state updates only
// while the list or the detail screen it opened is on top. stopTimer() ends
// it; every way out of the job screens calls it.
//
// Main thread only; the facade's notifications arrive as plain values
// through FacadeListening, while the list is on screen.
class JobHistoryViewController : public platform::ViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public platform::FetchedResultsControllerDelegate,
                                 public ScreenListener,
                                 public JobFinalizeWebViewDelegate {
public:
    static constexpr const char* kInterfaceName = "JobHistoryViewController";
    static constexpr double kRowHeight = 130;
    static constexpr double kRefreshSeconds = 30.0;
    static constexpr const char* kCacheName = "JobHistoryCache";

    JobHistoryViewController();
    explicit JobHistoryViewController(std::string interfaceName);
    ~JobHistoryViewController() override;
    std::string className() const override { return "JobHistoryViewController"; }

    // Ends the application's refresh timer, whichever list made it.
    static void stopTimer();
    // The fraction of the last upload progress of any job (0 to 1), where a
    // new uploading row starts its bar.
    static double lastUploadFraction();

    // The data context the list reads, before its view loads: the main
    // data context unless given (a benchmark compares stores of two sizes).
    void setDataContext(std::shared_ptr<LMManagedObjectContext> context) { context_ = std::move(context); }
    std::shared_ptr<LMManagedObjectContext> dataContext() const;

    // Actions.
    void back();
    void kvacCellButtonClicked();
    void reloadButtonDown(platform::Button& button);
    void reloadButtonUpInside(platform::Button& button);
    void reloadButtonUpOutside(platform::Button& button);
    void finalizeJob(platform::Button& button);
    void timerRun();
    void reloadDataMT();
    void insertRows(const platform::IndexPath& indexPath);

    // Rows (JobHistoryRows.cpp).
    void populateExpirationLabelJobIsTodayIsExpired(JobHistoryCell& cell, const JobInfo& job, bool isToday,
                                                    bool isExpired);
    // The in-place progress of the uploading row of the event's job.
    void updateFastRefresh(const PrintJobEvent& event);

    // Table.
    std::size_t numberOfSectionsInTableView(platform::TableView&) override { return 1; }
    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath&) override {
        return kRowHeight;
    }
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;

    // Stored results.
    void controllerWillChangeContent(platform::FetchedResultsController&) override;
    void controllerDidChangeObjectAtIndexPathForChangeTypeNewIndexPath(
        platform::FetchedResultsController&, const std::shared_ptr<platform::ManagedObject>& object,
        const std::optional<platform::IndexPath>& indexPath, platform::FetchedResultsChangeType type,
        const std::optional<platform::IndexPath>& newIndexPath) override;
    void controllerDidChangeContent(platform::FetchedResultsController&) override;

    // Facade notifications (main thread).
    void printJobChanged(const PrintJobEvent& event) override;
    // The checkout web step ended.
    void didFinalizeJobWithSuccess(std::shared_ptr<JobInfo> job, bool success) override;

    // State a person and the tests read.
    const std::shared_ptr<platform::TableView>& historyTableView() const { return historyTableView_; }
    const std::shared_ptr<platform::View>& emptyView() const { return emptyView_; }
    const std::shared_ptr<platform::View>& kvacCellView() const { return kvacCellView_; }
    const std::shared_ptr<platform::FetchedResultsController>& controller() const { return controller_; }
    const std::map<std::string, std::shared_ptr<JobHistoryCell>>& mutableDictCache() const {
        return mutableDictCache_;
    }
    std::shared_ptr<platform::ViewController> jobDetailViewControl() const { return jobDetailViewControl_; }
    bool didSelectRow() const { return didSelectRow_; }
    bool isListening() const { return listening_.isListening(); }
    // Whether the row of the job waits for the job's next status before
    // its button may be used again.
    bool awaitsStatus(const std::string& jobId) const { return awaitingStatus_.count(jobId) > 0; }
    // The refresh timer this list made (nothing once another list took it
    // over or it was stopped).
    std::shared_ptr<platform::Timer> ownTimer() const;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    struct RowState;

    void initCellBackgroundImages();
    void loadStatusImages();
    void takeOverTimer();
    bool isTopScreen() const;
    std::shared_ptr<JobInfo> jobAtRow(std::size_t row) const;
    void showBanner(const std::string& key, int type);

    // The row builder's steps (JobHistoryRows.cpp).
    std::shared_ptr<JobHistoryCell> rowFor(platform::TableView& table, const std::string& identifier);
    void resetRow(JobHistoryCell& cell);
    void buildUploadStatuses(JobHistoryCell& cell, const JobInfo& job, const RowState& state);
    void buildOtherStatuses(JobHistoryCell& cell, const JobInfo& job, RowState& state);
    void buildReleaseBlock(JobHistoryCell& cell, const JobInfo& job, const RowState& state);
    void buildCheckoutButton(JobHistoryCell& cell, const RowState& state, std::size_t row);
    void finishRow(JobHistoryCell& cell, const JobInfo& job, const RowState& state, std::size_t row);

    std::shared_ptr<platform::TableView> historyTableView_;
    std::shared_ptr<platform::View> emptyView_;
    std::shared_ptr<platform::Label> printJobsHistory_;
    std::shared_ptr<platform::Label> yourPrintJobs_;
    std::shared_ptr<platform::View> kvacCellView_;
    std::shared_ptr<platform::Label> kvacCellLabel_;
    std::shared_ptr<platform::Button> kvacCellButton_;

    std::shared_ptr<LMManagedObjectContext> context_;
    std::shared_ptr<platform::FetchedResultsController> controller_;
    std::map<std::string, std::shared_ptr<JobHistoryCell>> mutableDictCache_;
    std::shared_ptr<platform::ViewController> jobDetailViewControl_;
    bool didSelectRow_ = false;
    // JobId texts of jobs whose retry or cancel was asked and whose next
    // status has not arrived yet.
    std::set<std::string> awaitingStatus_;
    std::weak_ptr<platform::Timer> timer_;
    FacadeListening listening_;

    platform::ResizableImage okImage_;
    platform::ResizableImage errorImage_;
    platform::ResizableImage alertImage_;
    platform::ResizableImage notallowedImage_;
    platform::ResizableImage externalBackground_;
    platform::ResizableImage normalBackground_;
    platform::ResizableImage selectedBackground_;
    platform::ResizableImage enterpriseBackground_;
    platform::ResizableImage airprintBackground_;
    // The list's deferred reloads: nothing reaches it once it went.
    BackgroundAction deferred_;
};

}  // namespace lumora
