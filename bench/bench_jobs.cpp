// Cost of the job list's work per upload progress notification, on the
// phone568 profile with the application's resources and stores of their own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Widgets/WidgetClasses.h"
#include "Jobs/History/JobHistoryViewController.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Application.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMManagedObjectContext.h"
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
    double manyTime = 0;
    double fewTime = 0;
    bool manyFirst = true;
    for (auto _ : state) {
        if (manyFirst) {
            manyTime += many.refreshSeconds();
            fewTime += few.refreshSeconds();
        } else {
            fewTime += few.refreshSeconds();
            manyTime += many.refreshSeconds();
        }
        manyFirst = !manyFirst;
    }
    state.counters["ratio"] = fewTime > 0 ? manyTime / fewTime : 0;
}
BENCHMARK(BM_JobListFastRefreshRatio)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

}  // namespace
