// Cost of the job list's work per upload progress notification, and of the
// job detail page's build and progress refresh, on the phone568 profile with
// the application's resources and stores of their own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/DateHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "App/Kit/Widgets/WidgetClasses.h"
#include "Jobs/Detail/JobHistoryDetailViewController.h"
#include "Jobs/History/JobHistoryViewController.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Application.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/Service.h"
#include "Services/Facade/KVLumoraService.h"
#include "bench/ScratchStore.h"
#include "bench/ScreenBench.h"
#include "bench/Steady.h"

namespace {

using JobsBenchClock = std::chrono::steady_clock;

// This thread is the main thread, the device a phone, the pictures and texts
// the application's; the facade's print queue is held, so a retried job
// stays "uploading".
void jobsBenchSetUp() {
    static const bool ready = [] {
        lumora::bench::prepareScreenBench("jobs");
        lumora::KVLumoraService::sharedKVLumoraService().jobPrintQueue().setSuspended(true);
        return true;
    }();
    (void)ready;
}

// A store of `stored` finished jobs and one uploading job (the newest), and
// a list over it, loaded and laid out on its own navigation stack.
struct JobsBenchList {
    explicit JobsBenchList(std::size_t stored) : store("jobs-" + std::to_string(stored)) {
        auto context = store.service().managedObjectContext();
        const auto now = platform::Runtime::clock().wallNow();
        for (std::size_t i = 0; i < stored; ++i) {
            auto job = context->insertNew<lumora::JobInfo>();
            job->setJobId("done-" + std::to_string(i));
            job->setStatusCode(4);
            job->setTimestamp(now - std::chrono::seconds(i + 1));
        }
        uploading = context->insertNew<lumora::JobInfo>();
        uploading->setJobId("uploading-" + std::to_string(stored));
        uploading->setStatusCode(2);
        uploading->setTimestamp(now);
        if (!context->save()) throw std::runtime_error("the bench store was not saved");
        lumora::KVLumoraService::sharedKVLumoraService().retryPrintJob(uploading);

        list = std::make_shared<lumora::JobHistoryViewController>();
        list->setDataContext(context);
        nav = lumora::AppNavigationController::withRoot(list);
        nav->view()->setFrame(platform::Application::sharedApplication().screenBounds());
        nav->layoutViewIfNeeded();
        list->layoutViewIfNeeded();
        list->historyTableView()->reloadData();
        list->historyTableView()->layoutVisibleRowsIfNeeded();

        event.status = lumora::PrintJobNotificationStatus::UploadProgress;
        event.jobId = *uploading->JobId();
        event.job = uploading->objectId();
        event.totalBytes = 1 << 20;
        event.estimatedTimeRemaining = 12;
    }

    // Seconds of one progress step of the uploading row.
    double refreshSeconds() {
        event.uploadedBytes = event.uploadedBytes >= event.totalBytes ? 0 : event.uploadedBytes + 4096;
        const auto start = JobsBenchClock::now();
        list->updateFastRefresh(event);
        return std::chrono::duration<double>(JobsBenchClock::now() - start).count();
    }
    bool moves() {
        event.uploadedBytes = 512 * 1024;
        list->updateFastRefresh(event);
        auto found = list->mutableDictCache().find(event.jobId);
        return found != list->mutableDictCache().end() && found->second->progressView()->progress() == 0.5;
    }

    lumora::bench::ScratchStore store;
    std::shared_ptr<lumora::JobInfo> uploading;
    std::shared_ptr<lumora::JobHistoryViewController> list;
    std::shared_ptr<platform::NavigationController> nav;
    lumora::PrintJobEvent event;
};

// The uploading row's progress with 10,000 stored jobs against 10: the
// ratio of the two times, which must stay near 1 (the step reads one job by
// its identifier and touches one row, whatever the store holds).
void BM_JobListFastRefreshRatio(benchmark::State& state) {
    jobsBenchSetUp();
    JobsBenchList many(10000);
    JobsBenchList few(10);
    if (!many.moves() || !few.moves()) {
        state.SkipWithError("the uploading row did not move");
        return;
    }
    state.counters["ratio"] = lumora::bench::alternatingRatio(
        state, [&many] { return many.refreshSeconds(); }, [&few] { return few.refreshSeconds(); });
}
BENCHMARK(BM_JobListFastRefreshRatio)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

// An uploading job of `files` files (its print task queued on the held
// queue, so the facade counts it as uploading) in the main data context, as
// the detail screen reads it, and its detail screen on a navigation stack
// of its own, built once.
struct JobDetailBenchPage {
    explicit JobDetailBenchPage(std::size_t files) {
        auto main = lumora::DataModelService::sharedDataModelService().managedObjectContext();
        job = main->insertNew<lumora::JobInfo>();
        job->setJobId("detail-" + std::to_string(files) + "-" + std::to_string(++pages));
        job->setStatusCode(2);
        job->setDirectory(lumora::DataAccessHelper::getDirectoryOfTypeOnContext("PPL", main));
        job->setUploadStartedAt(platform::Runtime::clock().wallNow() - std::chrono::seconds(20));
        auto service = main->insertNew<lumora::Service>();
        service->setServiceId("detail-service-" + std::to_string(pages));
        service->setName(std::string("Front desk printer"));
        job->setService(service);
        for (std::size_t i = 0; i < files; ++i) {
            auto file = main->insertNew<lumora::FileInfo>();
            file->setName("page-" + std::to_string(i) + ".pdf");
            file->setFileSize(std::string("40000"));
            file->setProgress(i % 2 == 0 ? 100 : 30);
            file->setStatus(std::string("PARTIAL"));
            job->addFilesObject(file);
        }
        if (!main->save()) throw std::runtime_error("the bench job was not saved");
        lumora::KVLumoraService::sharedKVLumoraService().retryPrintJob(job);

        detail = std::make_shared<lumora::JobHistoryDetailViewController>(job);
        nav = lumora::AppNavigationController::withRoot(detail);
        nav->view()->setFrame(platform::Application::sharedApplication().screenBounds());
        nav->layoutViewIfNeeded();
        detail->layoutViewIfNeeded();
        detail->update(nullptr);

        event.status = lumora::PrintJobNotificationStatus::UploadProgress;
        event.jobId = *job->JobId();
        event.job = job->objectId();
        event.totalBytes = 40000.0 * static_cast<double>(files);
        event.estimatedTimeRemaining = 4000;
    }

    // Seconds of one page build.
    double buildSeconds() {
        const auto start = JobsBenchClock::now();
        detail->update(nullptr);
        return std::chrono::duration<double>(JobsBenchClock::now() - start).count();
    }
    // The next progress step: a few more bytes, a second less to go.
    void advance() {
        event.uploadedBytes = event.uploadedBytes >= event.totalBytes ? 0 : event.uploadedBytes + 4096;
        event.estimatedTimeRemaining =
            event.estimatedTimeRemaining <= 0 ? 4000 : event.estimatedTimeRemaining - 1;
    }
    // Seconds of the screen's fast refresh with the next step.
    double refreshSeconds() {
        advance();
        const auto start = JobsBenchClock::now();
        detail->updateFastRefresh(event);
        return std::chrono::duration<double>(JobsBenchClock::now() - start).count();
    }
    // Seconds of the same bar value and text set straight on the views.
    double directSeconds() {
        advance();
        const auto start = JobsBenchClock::now();
        const double uploaded = event.uploadedBytes;
        const double total = event.totalBytes;
        detail->page().progressView()->setProgress(static_cast<float>(uploaded / total));
        detail->page().progressLabel()->setText(
            platform::formatString(platform::localizedString("notification54"),
                                   lumora::NumberHelper::stringFromFileSize(static_cast<float>(uploaded)),
                                   lumora::NumberHelper::stringFromFileSize(static_cast<float>(total)),
                                   lumora::DateHelper::durationFormatted(event.estimatedTimeRemaining)));
        return std::chrono::duration<double>(JobsBenchClock::now() - start).count();
    }
    // The progress section is on the page and the refresh moves its bar.
    bool refreshes() {
        if (!detail->page().progressView() || !detail->page().progressLabel()) return false;
        event.uploadedBytes = event.totalBytes / 2;
        detail->updateFastRefresh(event);
        return detail->page().progressView()->progress() == 0.5f && detail->page().pageBuilds() > 0;
    }

    static inline int pages = 0;
    std::shared_ptr<lumora::JobInfo> job;
    std::shared_ptr<lumora::JobHistoryDetailViewController> detail;
    std::shared_ptr<platform::NavigationController> nav;
    lumora::PrintJobEvent event;
};

// The detail page of an uploading job of 200 files against one of a single
// file: the ratio of the two build times, which must stay under 2 (the page
// shows the files as one row and one progress figure, so its work should
// hardly grow with them).
void BM_JobDetailPageBuildRatio(benchmark::State& state) {
    jobsBenchSetUp();
    JobDetailBenchPage many(200);
    JobDetailBenchPage one(1);
    if (!many.refreshes() || !one.refreshes()) {
        state.SkipWithError("the detail page shows no upload progress");
        return;
    }
    state.counters["ratio"] = lumora::bench::alternatingRatio(
        state, [&many] { return many.buildSeconds(); }, [&one] { return one.buildSeconds(); });
}
BENCHMARK(BM_JobDetailPageBuildRatio)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

// The detail screen's progress refresh of the 200-file page against setting
// the same bar value and text on its views directly (no page build, no
// store fetch): the ratio of the two, which must stay under 1.2.
void BM_JobDetailFastRefreshRatio(benchmark::State& state) {
    jobsBenchSetUp();
    JobDetailBenchPage page(200);
    if (!page.refreshes()) {
        state.SkipWithError("the detail page shows no upload progress");
        return;
    }
    const int builds = page.detail->page().pageBuilds();
    state.counters["ratio"] = lumora::bench::alternatingRatio(
        state, [&page] { return page.refreshSeconds(); }, [&page] { return page.directSeconds(); });
    if (page.detail->page().pageBuilds() != builds) state.SkipWithError("a progress step rebuilt the page");
}
BENCHMARK(BM_JobDetailFastRefreshRatio)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

}  // namespace
