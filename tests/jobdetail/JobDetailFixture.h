// The job detail screen over the shell, the process's facade and a
// simulated cloud service on loopback. Jobs are stored directly in the main
// data context, so each case says exactly which job the screen shows; the
// screen is made through the catalogue and pushed onto the dashboard, as
// the job list would.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Jobs/Detail/JobHistoryDetailViewController.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/UI/RatingPrompt.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "tests/selectprinter/SelectPrinterFixture.h"

namespace lumora::test {

struct StoredJob {
    std::string jobId = "J-100";
    std::int64_t status = 4;
    std::optional<std::string> message{};
    // The job's print service: stored with the job, or only named by its id
    // (the screen then asks the facade for it).
    bool withService = true;
    std::optional<std::string> serviceId{};
    std::vector<std::string> files{};
    std::optional<platform::StoreDate> releaseExpiry{};
    std::int64_t releaseType = 1;
    bool externalReleaseDone = false;
};

class JobDetailTest : public SelectPrinterTest {
protected:
    void TearDown() override {
        // Print tasks the case queued on a held queue end unstarted.
        auto& facade = KVLumoraService::sharedKVLumoraService();
        facade.jobPrintQueue().cancelAllOperations();
        facade.jobPrintQueue().setSuspended(false);
        until([&] { return facade.jobPrintQueue().operationCount() == 0; });
        detail_.reset();
        SelectPrinterTest::TearDown();
    }

    // The sample partner of the simulated service, reached through the
    // public directory.
    std::shared_ptr<LMDirectory> partnerDirectory() {
        auto main = mainContext();
        auto directory = main->insertNew<LMDirectory>();
        directory->setDirectoryId(std::string(kSamplePartnerId));
        directory->setType(std::string("PARTNER"));
        directory->setName(std::string("Front Desk Printing"));
        directory->addDirectoryObject(DataAccessHelper::getDirectoryOfTypeOnContext("PPL", main));
        EXPECT_TRUE(main->save());
        return directory;
    }

    std::shared_ptr<JobInfo> storeJobAs(const StoredJob& wanted) {
        auto main = mainContext();
        if (!directory_) directory_ = partnerDirectory();
        auto job = main->insertNew<JobInfo>();
        job->setJobId(wanted.jobId);
        job->setStatusCode(wanted.status);
        job->setStatusMessage(wanted.message);
        job->setDirectory(directory_);
        job->setServiceId(wanted.serviceId);
        if (wanted.withService) {
            auto service = main->insertNew<Service>();
            service->setServiceId(std::string("svc-") + wanted.jobId);
            service->setName(std::string("Front desk printer"));
            service->setDirectory(directory_);
            job->setService(service);
        }
        for (const auto& name : wanted.files) {
            auto file = main->insertNew<FileInfo>();
            file->setName(name);
            job->addFilesObject(file);
        }
        job->setReleaseCodeExpiration(wanted.releaseExpiry);
        job->setReleaseTypeId(wanted.releaseType);
        job->setExternalReleaseDone(wanted.externalReleaseDone);
        EXPECT_TRUE(main->save());
        return job;
    }

    void launchOn(const std::string& profile) {
        useProfile(profile);
        launch();
        dismissTerms();
        step(0.5);
    }
    // The screen of the job, made through the catalogue and pushed.
    void openJob(const std::shared_ptr<JobInfo>& job, const std::string& profile = "phone568") {
        launchOn(profile);
        showJob(job);
    }
    // The same on the shell already launched.
    void showJob(const std::shared_ptr<JobInfo>& job) {
        ScreenRequest request;
        request.job = job;
        detail_ = ScreenCatalogue::shared().makeAs<JobHistoryDetailViewController>(
            JobHistoryDetailViewController::kInterfaceName, request);
        ASSERT_TRUE(detail_);
        dashboard()->navigationController()->pushViewController(detail_, false);
        step(0.5);
        // The directory's pictures the launch asked for rebuild the page
        // when they arrive: a slow machine would count that rebuild as the
        // case's own.
        auto& facade = KVLumoraService::sharedKVLumoraService();
        ASSERT_TRUE(settleQueues());
        ASSERT_TRUE(until([&] {
            return facade.imageSyncQueue().operationCount() == 0 &&
                   facade.genericQueue().operationCount() == 0;
        }));
        step(0.5);
    }

    // The facade tells its listeners from a worker thread, as a print task
    // does: the payload's job is that thread's own copy (none: no job).
    void postFromWorker(PrintJobNotificationStatus status, const std::shared_ptr<JobInfo>& job,
                        double uploaded = 0, double total = 0, std::int32_t remaining = 0) {
        const auto id = job ? job->objectId() : platform::ObjectId{};
        std::atomic<bool> done{false};
        auto poster = platform::Runtime::startThread("test.job-poster", [&] {
            auto context = DataModelService::sharedDataModelService().newPrivateContext();
            auto args = std::make_shared<PrintJobDelegateArguments>();
            args->setStatus(status);
            if (id) args->setJob(context->objectWithId<JobInfo>(id));
            args->setUploadedBytes(uploaded);
            args->setTotalBytes(total);
            args->setEstimatedTimeRemaining(remaining);
            KVLumoraService::sharedKVLumoraService().executeDelegate(
                &KVLumoraServiceProtocol::printJobStatusChange, args);
            done = true;
        });
        // An idle wait would move the clock on, and on a slow machine far
        // enough for timed work elsewhere to report and rebuild the page.
        turnWithoutMovingClockUntil([&] { return done.load(); });
        poster.join();
        step(0.1);
    }

    // Turns the main loop, the clock standing still, until `done` holds:
    // for work of another thread that takes real time.
    static void turnWithoutMovingClockUntil(const std::function<bool()>& done) {
        while (!done()) {
            platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
            std::this_thread::yield();
        }
    }

    // The print task of the job queued and held: the facade counts the job
    // as uploading.
    static void holdPrintTaskOf(const std::shared_ptr<JobInfo>& job) {
        auto& facade = KVLumoraService::sharedKVLumoraService();
        facade.jobPrintQueue().setSuspended(true);
        facade.retryPrintJob(job);
        ASSERT_TRUE(facade.isUploadingJob(job));
    }

    static std::uint64_t ratingEvents() { return platform::RatingPrompt::shared().significantEventCount(); }

    std::shared_ptr<JobHistoryDetailViewController> detail_;
    std::shared_ptr<LMDirectory> directory_;
};

}  // namespace lumora::test
