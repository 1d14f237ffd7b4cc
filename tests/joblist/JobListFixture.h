// The job list over the shell and a facade of the test's own whose print and
// information queues are held: a retry or a refresh is queued and stays
// there, so the tests see what the list asked for without a peer. Jobs are
// written straight into the main data context.
#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Jobs/Detail/JobDetailScreen.h"
#include "Jobs/History/JobHistoryViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/DataModel/TransactionEntry.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "tests/shell/ShellFixture.h"

namespace lumora::test {

// A stored job as a case names it.
struct ListedJob {
    std::string id = "J1";
    int status = 4;
    // The server's number: any 64-bit value.
    std::optional<std::int64_t> releaseType{};
    std::optional<std::string> releaseText{};
    std::optional<std::string> code{};
    std::optional<std::string> user{};
    // Seconds from now to the release code's end; nothing: no end.
    std::optional<double> expiresIn{};
    bool releaseDone = false;
    int files = 1;
    std::optional<std::string> finUrl{};
    std::optional<std::string> finLabel{};
    // "PPL", "WIFI", "ENTERPRISE", or "" for none.
    std::string directory = "PPL";
    std::optional<std::string> place = std::string("Corner Copy");
    std::optional<std::string> statusMessage{};
    // Later jobs come first in the list.
    int minute = 0;
};

// The detail screen of a job, standing in for the real one: it counts the
// page rebuilds the list hands it.
class StandInJobDetail : public platform::ViewController, public JobDetailScreen {
public:
    explicit StandInJobDetail(std::shared_ptr<JobInfo> job) : job_(std::move(job)) {}
    std::string className() const override { return "JobHistoryDetailViewController"; }
    std::shared_ptr<JobInfo> shownJob() const override { return job_; }
    void update(const std::shared_ptr<PrintJobDelegateArguments>& payload) override {
        ++updates;
        if (payload && payload->job()) job_ = payload->job();
    }
    int updates = 0;

private:
    std::shared_ptr<JobInfo> job_;
};

class JobListTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (HasFatalFailure()) return;
        platform::Reachability::resetSimulation();
        KeychainAppService::clearKVACCredentials();
        auto main = mainContext();
        for (const auto& row : main->executeFetchRequest(platform::FetchRequest("JobHistory")))
            main->deleteObject(row);
        // A cancel reaches for the public directory: a closed port on loopback.
        DataAccessHelper::getDirectoryOfTypeOnContext("PPL", main)
            ->setDirectoryUrl(std::string("http://127.0.0.1:9/ppl"));
        ASSERT_TRUE(main->save());
        facade().jobPrintQueue().setSuspended(true);
        facade().informationSyncQueue().setSuspended(true);
        previousDetail_ = ScreenCatalogue::shared().replace(
            "JobHistoryDetailViewController",
            [this](const ScreenRequest& request) -> std::shared_ptr<platform::ViewController> {
                ++detailsMade;
                return std::make_shared<StandInJobDetail>(request.job);
            });
    }
    void TearDown() override {
        list_.reset();
        JobHistoryViewController::stopTimer();
        drain(facade().jobPrintQueue());
        drain(facade().informationSyncQueue());
        ScreenCatalogue::shared().replace("JobHistoryDetailViewController", previousDetail_);
        ShellTest::TearDown();
        KeychainAppService::clearKVACCredentials();
        platform::Reachability::resetSimulation();
    }

    static std::shared_ptr<LMManagedObjectContext> mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }
    // Throws away what a held queue holds; it is held again after.
    static void drain(platform::OperationQueue& queue) {
        queue.cancelAllOperations();
        queue.setSuspended(false);
        platform::RunLoop::main().runUntil([&] { return queue.operationCount() == 0; },
                                           platform::seconds(60));
        queue.setSuspended(true);
    }
    // The refreshes queued since the last call.
    static std::int64_t takeRefreshes() {
        const auto n = facade().jobHistoryUpdateCount();
        drain(facade().informationSyncQueue());
        return n;
    }

    static std::shared_ptr<JobInfo> store(const ListedJob& wanted) {
        auto main = mainContext();
        auto job = main->insertNew<JobInfo>();
        job->setJobId(wanted.id);
        job->setStatusCode(wanted.status);
        job->setTimestamp(platform::Runtime::clock().wallNow() + std::chrono::minutes(wanted.minute));
        job->setReleaseTypeId(wanted.releaseType);
        job->setReleaseTypeText(wanted.releaseText);
        job->setReleaseCode(wanted.code);
        job->setReleaseUser(wanted.user);
        job->setStatusMessage(wanted.statusMessage);
        if (wanted.expiresIn) {
            const auto offset = std::chrono::duration_cast<platform::StoreDate::duration>(
                std::chrono::duration<double>(*wanted.expiresIn));
            job->setReleaseCodeExpiration(platform::Runtime::clock().wallNow() + offset);
        }
        if (wanted.releaseDone) job->setExternalReleaseDone(true);
        for (int i = 0; i < wanted.files; ++i) {
            auto file = main->insertNew<FileInfo>();
            file->setName("page" + std::to_string(i) + ".pdf");
            job->addFilesObject(file);
        }
        if (wanted.finUrl || wanted.finLabel) {
            auto entry = main->insertNew<TransactionEntry>();
            entry->setType(std::string("fin"));
            entry->setUrl(wanted.finUrl);
            entry->setLabel(wanted.finLabel);
            job->addTransactionsObject(entry);
        }
        if (wanted.directory == "ENTERPRISE") {
            auto directory = main->insertNew<LMDirectory>();
            directory->setDirectoryId(std::string("corp"));
            directory->setType(std::string("ENTERPRISE"));
            job->setDirectory(directory);
        } else if (!wanted.directory.empty()) {
            job->setDirectory(DataAccessHelper::getDirectoryOfTypeOnContext(wanted.directory, main));
        }
        if (wanted.place) {
            auto info = main->insertNew<ServiceInfo>();
            info->setName(wanted.place);
            info->setDisplay(std::string("2nd floor"));
            job->setServiceInfo(info);
        }
        EXPECT_TRUE(main->save());
        // What a merge of saved data would tell the list.
        main->processPendingChanges();
        return job;
    }
    // The release code of the job in that row ends `seconds` from now (the
    // clock moved on since the job was stored).
    void expireIn(std::size_t row, double seconds) {
        auto job = std::dynamic_pointer_cast<JobInfo>(list_->controller()->fetchedObjects().at(row));
        ASSERT_TRUE(job);
        job->setReleaseCodeExpiration(platform::Runtime::clock().wallNow() +
                                      std::chrono::duration_cast<platform::StoreDate::duration>(
                                          std::chrono::duration<double>(seconds)));
    }

    // The list as the dashboard's printouts button opens it.
    void open(const std::string& profile = "phone568") {
        useProfile(profile);
        launch();
        dismissTerms();
        step(0.5);
        AppAdditions::pushJobHistory(*dashboard(), true);
        step(0.5);
        list_ = std::dynamic_pointer_cast<JobHistoryViewController>(
            platform::Application::sharedApplication().topViewController());
        ASSERT_TRUE(list_) << topClass();
    }
    // The row the list builds for a row number (in view or not).
    std::shared_ptr<JobHistoryCell> row(std::size_t n) {
        auto cell =
            list_->tableViewCellForRowAtIndexPath(*list_->historyTableView(), platform::IndexPath{0, n});
        return std::dynamic_pointer_cast<JobHistoryCell>(cell);
    }
    // The row on screen (nothing when it is out of view).
    std::shared_ptr<JobHistoryCell> shownRow(std::size_t n) {
        return std::dynamic_pointer_cast<JobHistoryCell>(
            list_->historyTableView()->cellForRowAtIndexPath(platform::IndexPath{0, n}));
    }
    static std::string shown(const std::shared_ptr<platform::Label>& label) {
        return label && !label->isHidden() ? label->text() : std::string("(hidden)");
    }
    static bool bannerShows(const std::string& text) {
        for (const auto& banner : NotificationView::visibleBanners())
            if (banner->notificationLabel() && banner->notificationLabel()->text() == text) return true;
        return false;
    }
    // A facade notification about the job, from this thread.
    static void post(PrintJobNotificationStatus status, const std::shared_ptr<JobInfo>& job,
                     double uploaded = 0, double total = 0, int remaining = 0) {
        auto payload = std::make_shared<PrintJobDelegateArguments>();
        payload->setStatus(status);
        payload->setJob(job);
        payload->setUploadedBytes(uploaded);
        payload->setTotalBytes(total);
        payload->setEstimatedTimeRemaining(remaining);
        facade().executeDelegate(&KVLumoraServiceProtocol::printJobStatusChange, payload);
    }
    void pushOnList(std::shared_ptr<platform::ViewController> screen) {
        list_->navigationController()->pushViewController(std::move(screen), false);
        step(0.5);
    }

    std::shared_ptr<JobHistoryViewController> list_;
    int detailsMade = 0;
    ScreenCatalogue::Factory previousDetail_;
};

}  // namespace lumora::test
