// The main-thread listener adapter: what a screen hears of the facade, on
// which thread, and what it no longer hears once it went away or stopped;
// and the registration that holds it while the screen shows or waits for
// an answer of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Threads/MainThreadListener.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Listener/DirectoryDisableArguments.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {
namespace {

class RecordingScreen : public ScreenListener {
public:
    void printJobChanged(const PrintJobEvent& event) override {
        onMain.push_back(platform::Runtime::isMainThread());
        jobs.push_back(event);
    }
    void directoryDisabled(const DirectoryDisableEvent& event) override {
        onMain.push_back(platform::Runtime::isMainThread());
        disables.push_back(event);
    }
    void hostCheckFailed() override {
        onMain.push_back(platform::Runtime::isMainThread());
        ++probeFailures;
    }
    std::vector<bool> onMain;
    std::vector<PrintJobEvent> jobs;
    std::vector<DirectoryDisableEvent> disables;
    int probeFailures = 0;
};

class MainThreadListenerTest : public UiTest {
protected:
    // Posts from a worker thread, as a task does, and waits for the post.
    template <class Fn>
    static void fromWorker(Fn fn) {
        std::thread worker(fn);
        worker.join();
    }
    static void drain() { platform::RunLoop::main().runFor(platform::milliseconds(10)); }
};

TEST_F(MainThreadListenerTest, AWorkersNotificationReachesTheScreenOnTheMainThreadAsValues) {
    auto screen = std::make_shared<RecordingScreen>();
    auto adapter = std::make_shared<MainThreadListener>(screen);
    auto progress = std::make_shared<PrintJobDelegateArguments>();
    progress->setStatus(PrintJobNotificationStatus::UploadProgress);
    progress->setNumberOfFiles(3);
    progress->setNumberOfFilesCompleted(1);
    progress->setTotalBytes(300);
    progress->setUploadedBytes(120);
    progress->setEstimatedTimeRemaining(7);

    fromWorker([&] { adapter->printJobStatusChange(progress); });
    EXPECT_TRUE(screen->jobs.empty()) << "delivered before the main thread ran";
    drain();

    ASSERT_EQ(screen->jobs.size(), 1u);
    EXPECT_EQ(screen->onMain, std::vector<bool>{true});
    const auto& job = screen->jobs[0];
    EXPECT_EQ(job.status, PrintJobNotificationStatus::UploadProgress);
    EXPECT_EQ(job.numberOfFiles, 3);
    EXPECT_EQ(job.numberOfFilesCompleted, 1);
    EXPECT_EQ(job.totalBytes, 300);
    EXPECT_EQ(job.uploadedBytes, 120);
    EXPECT_EQ(job.estimatedTimeRemaining, 7);
    EXPECT_TRUE(job.jobId.empty());
    EXPECT_FALSE(job.job);
}

// The stored directory is read where it lives, on the worker, with its own
// context: the screen gets its identifier, type and row.
TEST_F(MainThreadListenerTest, StoredObjectsTravelAsTheirIdentifiers) {
    auto screen = std::make_shared<RecordingScreen>();
    auto adapter = std::make_shared<MainThreadListener>(screen);
    platform::ObjectId row;
    fromWorker([&] {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto directory = context->insertNew<LMDirectory>();
        directory->setType("ENTERPRISE");
        directory->setDirectoryId("dir-7");
        row = directory->objectId();
        auto arguments = std::make_shared<DirectoryDisableArguments>();
        arguments->setDirectory(directory);
        arguments->setStatus(DirectoryDisableStatus::Done);
        adapter->directoryDisableStatusChange(arguments);
    });
    drain();
    ASSERT_EQ(screen->disables.size(), 1u);
    EXPECT_EQ(screen->disables[0].status, DirectoryDisableStatus::Done);
    EXPECT_EQ(screen->disables[0].directoryId, "dir-7");
    EXPECT_EQ(screen->disables[0].directoryType, "ENTERPRISE");
    EXPECT_EQ(screen->disables[0].directory, row);
}

// A notification on its way when the screen goes, or stops listening, is
// dropped: nothing is called on a screen that is gone (AddressSanitizer
// would see it) or that no longer listens.
TEST_F(MainThreadListenerTest, NothingArrivesAfterTheScreenWentOrStopped) {
    struct Case {
        const char* name;
        bool dropScreen;
        bool stop;
        int delivered;
    };
    const Case cases[] = {
        {"listening and alive", false, false, 1},
        {"screen gone before the main thread ran", true, false, 0},
        {"stopped before the main thread ran", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<RecordingScreen>();
        std::weak_ptr<RecordingScreen> watch = screen;
        auto adapter = std::make_shared<MainThreadListener>(screen);
        fromWorker([&] { adapter->onCheckSSLError(); });
        if (c.stop) adapter->stopDelivering();
        if (c.dropScreen) screen.reset();
        drain();
        if (auto alive = watch.lock()) {
            EXPECT_EQ(alive->probeFailures, c.delivered);
        }
        EXPECT_EQ(!c.dropScreen && !c.stop, c.delivered == 1);
    }
}

// Many workers at once (ThreadSanitizer runs this): each notification is
// delivered once, on the main thread.
TEST_F(MainThreadListenerTest, ConcurrentPostersEachDeliverOnce) {
    auto screen = std::make_shared<RecordingScreen>();
    auto adapter = std::make_shared<MainThreadListener>(screen);
    constexpr int kWorkers = 4;
    constexpr int kEach = 25;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) adapter->onCheckSSLError();
        });
    }
    for (auto& w : workers) w.join();
    drain();
    EXPECT_EQ(screen->probeFailures, kWorkers * kEach);
    EXPECT_EQ(std::count(screen->onMain.begin(), screen->onMain.end(), false), 0);
}

// A screen hears the facade while it is shown, and, shown or not, while it
// waits for the answer to its own work: a wait box ends with its work even
// under a screen pushed over it.
TEST_F(MainThreadListenerTest, AScreenHearsTheFacadeWhileShownOrWaitingForItsAnswer) {
    enum Step { Appear, Disappear, Wait, Answered };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool hears;
    };
    const Case cases[] = {
        {"shown", {Appear}, true},
        {"gone from view", {Appear, Disappear}, false},
        {"covered while waiting", {Appear, Wait, Disappear}, true},
        {"waiting without being shown", {Wait}, true},
        {"answered while covered", {Appear, Wait, Disappear, Answered}, false},
        {"answered while shown", {Appear, Wait, Answered}, true},
        {"shown again after its answer", {Wait, Disappear, Answered, Appear}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<RecordingScreen>();
        FacadeListening listening;
        for (const auto step : c.steps) {
            switch (step) {
                case Appear:
                    listening.start(screen);
                    break;
                case Disappear:
                    listening.stop();
                    break;
                case Wait:
                    listening.waitForAnswer(screen);
                    break;
                case Answered:
                    listening.answered();
                    break;
            }
        }
        auto signedOut = std::make_shared<DirectoryDisableArguments>();
        signedOut->setStatus(DirectoryDisableStatus::Done);
        auto& facade = appService();
        fromWorker([&] {
            facade.executeDelegate(&KVLumoraServiceProtocol::directoryDisableStatusChange, signedOut);
        });
        drain();
        EXPECT_EQ(screen->disables.size(), c.hears ? 1u : 0u);
        EXPECT_EQ(listening.isListening(), c.hears);
    }
}

}  // namespace
}  // namespace lumora::test
