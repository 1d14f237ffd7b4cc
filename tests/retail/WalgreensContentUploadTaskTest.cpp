// One image of a retail order handed to the retailer's component: success,
// the component's refusal, a missing local copy, and the 61 s of silence
// after which the attempt fails while progress keeps a slow upload alive.
// The component answers on its own thread; the file record and the data
// context are only ever touched on the task's thread.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "Platform/Net/CookieStore.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/Tasks/Retail/WalgreensContentUploadTask.h"
#include "tests/retail/RetailTestSupport.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/RealTimeTicker.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TempDir.h"

namespace lumora {
namespace {

using sim::SimFault;

class WalgreensContentUploadTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::CookieStore::shared().deleteAllCookies();
        ASSERT_TRUE(sim.start());
        std::atomic<int> started{0};
        component->startWithParameters(
            test::simulatedRetailer(sim), [&] { started = 1; }, [&](const platform::Error&) { started = 2; });
        ASSERT_TRUE(test::pumpUntil([&] { return started != 0; }, test::kRetailWait));
        ASSERT_EQ(started, 1);
        context = DataModelService::sharedDataModelService().newPrivateContext();
        ASSERT_TRUE(context);
    }
    void TearDown() override {
        sim.stop();
        component.reset();
        platform::CookieStore::shared().deleteAllCookies();
    }

    // A saved job with one file whose local copy holds `bytes` (no copy when
    // `bytes` is nothing).
    std::shared_ptr<FileInfo> storedFile(std::optional<std::string> bytes) {
        const auto path = dir.path() / ("photo" + std::to_string(++counter) + ".jpg");
        if (bytes) std::ofstream(path, std::ios::binary) << *bytes;
        auto job = context->insertNew<JobInfo>();
        job->setJobId("retail-job-" + std::to_string(counter));
        auto file = context->insertNew<FileInfo>();
        file->setName(path.filename().string());
        file->setUrl(path.string());
        file->setStatus(std::string("PARTIAL"));
        file->setProgress(7);
        file->setJobInformation(job);
        EXPECT_TRUE(context->save());
        return file;
    }

    std::shared_ptr<TaskExecutor> uploadTask(const std::shared_ptr<FileInfo>& file) {
        auto executor = Task::taskExecutorForThisTask<WalgreensContentUploadTask>();
        auto task = executor->taskAs<WalgreensContentUploadTask>();
        task->setContext(context);
        task->setFile(file);
        task->setSdk(component);
        task->setProgressSink([this](std::optional<std::int64_t> percent) {
            std::lock_guard lock(sinkMutex);
            sunk.emplace_back(percent.value_or(-1), std::this_thread::get_id());
        });
        return executor;
    }

    // The file's progress as the store has it.
    std::optional<std::int64_t> savedProgress(const std::shared_ptr<FileInfo>& file) {
        auto reader = DataModelService::sharedDataModelService().newPrivateContext();
        auto row = reader->sameObject(file);
        return row ? row->Progress() : std::nullopt;
    }

    test::TempDir dir{"retail"};
    sim::CloudSimulator sim{test::retailerOptions()};
    std::shared_ptr<platform::RetailOrderComponent> component =
        std::make_shared<platform::RetailOrderComponent>();
    std::shared_ptr<LMManagedObjectContext> context;
    std::mutex sinkMutex;
    std::vector<std::pair<std::int64_t, std::thread::id>> sunk;
    int counter = 0;
};

TEST_F(WalgreensContentUploadTaskTest, UploadedImageIsSavedAtHundredByTheTasksOwnThread) {
    auto file = storedFile(std::string(300000, 'j'));
    auto executor = uploadTask(file);
    executor->start();
    auto task = executor->taskAs<WalgreensContentUploadTask>();

    EXPECT_FALSE(executor->isCancelled());
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(savedProgress(file), 100);
    {
        std::lock_guard lock(sim.state().mutex);
        ASSERT_EQ(sim.state().retail.images.size(), 1u);
        EXPECT_EQ(sim.state().retail.images.begin()->second, 300000u);
    }
    // Every write of the record happened on the thread that ran the task,
    // though the component answered from its own.
    std::lock_guard lock(sinkMutex);
    ASSERT_FALSE(sunk.empty());
    EXPECT_EQ(sunk.back().first, 100);
    for (const auto& [percent, thread] : sunk) EXPECT_EQ(thread, std::this_thread::get_id()) << percent;
    // The local copy stays until the order is checked out.
    EXPECT_TRUE(std::filesystem::exists(file->Url().value()));
}

TEST_F(WalgreensContentUploadTaskTest, AnUploadWhoseProgressCannotBeKeptSucceedsAndLogsTheFailedSave) {
    auto file = storedFile(std::string(2000, 'k'));
    auto executor = uploadTask(file);
    test::LoggedLines log;
    {
        test::RefusedWrites refused("FileInfo", "UPDATE");
        executor->start();
    }
    EXPECT_FALSE(executor->isCancelled());
    EXPECT_TRUE(executor->taskAs<WalgreensContentUploadTask>()->isFinished());
    EXPECT_EQ(savedProgress(file), 7);
    const auto lines = log.with("cannot save the progress of an uploaded retail image");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(WalgreensContentUploadTaskTest, FailedAttemptsEndCancelledWithoutErrorAndKeepTheFile) {
    struct Case {
        const char* name;
        std::optional<SimFault> fault;
        bool withCopy;
        bool reachesRetailer;
    };
    const Case cases[] = {
        {"retailer refuses", SimFault::status(500), true, true},
        {"connection dropped", SimFault::droppingAfter(4), true, true},
        // No local copy: the component is not asked at all.
        {"missing copy", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearLog();
        if (c.fault) sim.scriptFault("/retail/v1/images", *c.fault);
        auto file = storedFile(c.withCopy ? std::optional<std::string>("image bytes") : std::nullopt);
        auto executor = uploadTask(file);
        executor->start();
        EXPECT_TRUE(executor->isCancelled());
        EXPECT_FALSE(executor->cancelWithError());
        EXPECT_TRUE(executor->taskAs<WalgreensContentUploadTask>()->isFinished());
        // Nothing of a failed attempt is saved.
        EXPECT_EQ(savedProgress(file), 7);
        EXPECT_EQ(!sim.requestsTo("/retail/v1/images").empty(), c.reachesRetailer);
    }
}

class WalgreensSilenceTest : public WalgreensContentUploadTaskTest {
protected:
    // Runs the upload on a worker while this thread moves the clock one
    // second per turn of the task's wait; `answerAfter` is when the
    // retailer's reply is let through (nothing: never). Answers the time
    // the upload took.
    platform::Duration runPaced(const std::shared_ptr<TaskExecutor>& executor,
                                std::optional<platform::Duration> answerAfter) {
        test::ScopedManualClock manual(false);
        auto task = executor->taskAs<WalgreensContentUploadTask>();
        std::atomic<bool> done{false};
        auto worker = platform::Runtime::startThread("retail-upload", [&] {
            executor->start();
            done = true;
        });
        EXPECT_TRUE(
            test::pumpUntil([&] { return !sim.requestsTo("/retail/v1/images").empty(); }, test::kRetailWait));
        const auto start = manual.clock().elapsed();
        // Time stops moving once the attempt has ended: the worker may take
        // a while longer to return, and that is no part of the upload's time.
        while (!done && !task->isFinished() && manual.clock().elapsed() - start < platform::seconds(300)) {
            if (answerAfter && manual.clock().elapsed() - start > *answerAfter) {
                // The reply is on its way: let it arrive before time moves on.
                test::pumpUntil([&] { return task->isFinished(); }, test::kRetailWait);
            }
            const int before = task->timeOut();
            manual.clock().advance(platform::seconds(1));
            test::pumpUntil([&] { return done || task->isFinished() || task->timeOut() != before; },
                            test::kRetailWait);
        }
        const auto took = manual.clock().elapsed() - start;
        sim.releaseStalls();
        worker.join();
        return took;
    }
};

TEST_F(WalgreensSilenceTest, SixtyOneSilentSecondsEndTheAttempt) {
    sim.scriptFault("/retail/v1/images", SimFault::stalling());
    auto file = storedFile(std::string("image bytes"));
    auto executor = uploadTask(file);
    const auto took = runPaced(executor, std::nullopt);
    EXPECT_TRUE(executor->isCancelled());
    EXPECT_FALSE(executor->cancelWithError());
    EXPECT_GE(took, platform::seconds(61));
    EXPECT_LT(took, platform::seconds(70));
    EXPECT_NE(savedProgress(file), 100);
}

TEST_F(WalgreensSilenceTest, ReplyWithinTheSilenceLimitAfterProgressSucceeds) {
    sim.scriptFault("/retail/v1/images", SimFault::delayed(platform::seconds(45)));
    auto file = storedFile(std::string(100000, 'p'));
    auto executor = uploadTask(file);
    runPaced(executor, platform::seconds(46));
    EXPECT_FALSE(executor->isCancelled());
    EXPECT_EQ(savedProgress(file), 100);
}

}  // namespace
}  // namespace lumora
