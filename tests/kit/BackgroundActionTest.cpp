// The kit's one way off the main thread: what comes back, on which thread,
// and what no longer comes back once the owner cancelled or went; a report
// a thread waits for; a bound on the works running at once; how test time
// behaves while work is in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "App/Kit/Threads/BackgroundAction.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/StoreFaults.h"

namespace lumora::test {
namespace {

using Token = BackgroundAction::Token;
constexpr auto kLimit = platform::seconds(60);

// What the main thread heard, and where.
struct Heard {
    std::vector<std::string> done;
    std::vector<std::string> failed;
    std::vector<std::string> unclaimed;
    std::vector<bool> onMain;

    // Runs `work` on `action` with this record's three ends.
    template <class Work>
    void run(BackgroundAction& action, const char* name, Work work) {
        action.run(
            name, std::move(work),
            [this](std::string v) {
                onMain.push_back(platform::Runtime::isMainThread());
                done.push_back(std::move(v));
            },
            [this](const std::string& f) {
                onMain.push_back(platform::Runtime::isMainThread());
                failed.push_back(f);
            },
            [this](std::string v) {
                onMain.push_back(platform::Runtime::isMainThread());
                unclaimed.push_back(std::move(v));
            });
    }
};

class BackgroundActionTest : public ManualClockFixture {
protected:
    void TearDown() override {
        EXPECT_TRUE(BackgroundAction::waitForWorkInFlight(kLimit));
        ManualClockFixture::TearDown();
    }
};

// A result and a failure each reach their own handler, on the main thread,
// only when the main loop turns; the work ran on a worker thread.
TEST_F(BackgroundActionTest, AResultOrAFailureComesBackOnTheMainThread) {
    struct Case {
        bool throws;
        std::vector<std::string> done;
        std::vector<std::string> failed;
    };
    for (const auto& c : {Case{false, {"worked on a worker"}, {}}, Case{true, {}, {"the peer went away"}}}) {
        SCOPED_TRACE(c.throws ? "throws" : "answers");
        Heard heard;
        BackgroundAction action;
        heard.run(action, "test.answer", [throws = c.throws](const Token&) -> std::string {
            if (throws) throw std::runtime_error("the peer went away");
            return platform::Runtime::isMainThread() ? "worked on main" : "worked on a worker";
        });
        EXPECT_TRUE(action.isRunning());
        EXPECT_EQ(BackgroundAction::workInFlight(), std::vector<std::string>{"test.answer"});
        EXPECT_TRUE(heard.done.empty() && heard.failed.empty()) << "delivered before the main loop turned";

        ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(kLimit));
        EXPECT_FALSE(action.isRunning());
        EXPECT_TRUE(BackgroundAction::workInFlight().empty());
        EXPECT_EQ(heard.done, c.done);
        EXPECT_EQ(heard.failed, c.failed);
        EXPECT_TRUE(heard.unclaimed.empty());
        EXPECT_EQ(heard.onMain, std::vector<bool>{true});
    }
}

// Once the owner cancelled or went, neither the result nor a report reaches
// it: the result goes to `unclaimed` on the main thread, the work reads the
// cancel, a failure nobody takes is logged.
TEST_F(BackgroundActionTest, NothingReachesAnOwnerThatCancelledOrWent) {
    enum class End { Cancelled, OwnerGone };
    for (const auto end : {End::Cancelled, End::OwnerGone}) {
        SCOPED_TRACE(end == End::Cancelled ? "cancelled" : "owner gone");
        Heard heard;
        LoggedLines log;
        std::atomic<bool> release{false};
        std::atomic<bool> sawCancel{false};
        int reports = 0;
        auto action = std::make_unique<BackgroundAction>();
        const auto held = [&](const Token& token) {
            while (!release.load()) std::this_thread::yield();
            sawCancel.store(token.cancelled());
            return std::string("late");
        };
        heard.run(*action, "test.held", held);
        heard.run(*action, "test.held-failing", [&](const Token&) -> std::string {
            while (!release.load()) std::this_thread::yield();
            throw std::runtime_error("nobody listens");
        });
        std::thread reporter([&] { action->post([&] { ++reports; }); });
        reporter.join();

        if (end == End::Cancelled) {
            action->cancel();
            EXPECT_TRUE(action->isCancelled());
        } else {
            action.reset();
        }
        release.store(true);
        ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(kLimit));
        platform::RunLoop::main().runFor(platform::milliseconds(10));

        EXPECT_TRUE(sawCancel.load());
        EXPECT_EQ(reports, 0);
        EXPECT_TRUE(heard.done.empty());
        EXPECT_TRUE(heard.failed.empty());
        EXPECT_EQ(heard.unclaimed, std::vector<std::string>{"late"});
        EXPECT_EQ(heard.onMain, std::vector<bool>{true});
        EXPECT_FALSE(log.with("background work test.held-failing failed: nobody listens").empty());
    }
}

// A report posted from any thread runs on the main thread while the owner
// listens; a failure without a handler is logged, not lost.
TEST_F(BackgroundActionTest, AReportAndAnUnhandledFailureWhileTheOwnerListens) {
    LoggedLines log;
    BackgroundAction action;
    std::vector<bool> onMain;
    std::thread reporter([&] { action.post([&] { onMain.push_back(platform::Runtime::isMainThread()); }); });
    reporter.join();
    action.run("test.unhandled", [](const Token&) -> int { throw std::runtime_error("disk full"); });
    ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(kLimit));
    platform::RunLoop::main().runFor(platform::milliseconds(10));
    EXPECT_EQ(onMain, std::vector<bool>{true});
    EXPECT_FALSE(log.with("background work test.unhandled failed: disk full").empty());
}

// A report sent from a worker runs on the main thread, after what the same
// thread posted before, and the worker goes on only once it ran, reading
// what the main thread wrote; sent on the main thread it runs at once.
TEST_F(BackgroundActionTest, ASentReportRunsOnTheMainThreadBeforeTheSenderGoesOn) {
    BackgroundAction action;
    std::vector<std::string> order;
    int written = 0;
    std::optional<int> read;
    action.run(
        "test.send",
        [&](const Token& token) {
            token.post([&] { order.push_back("posted"); });
            const bool ran = token.send([&] {
                order.push_back(platform::Runtime::isMainThread() ? "sent on main" : "sent on a worker");
                written = 7;
            });
            return ran ? written : -1;
        },
        [&](int value) { read = value; });
    ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(kLimit));
    EXPECT_EQ(read, 7);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "sent on main"}));

    bool ranAtOnce = false;
    EXPECT_TRUE(action.send([&] { ranAtOnce = true; }));
    EXPECT_TRUE(ranAtOnce) << "a send on the main thread waits for nothing";
}

// Once the owner cancelled or went, a sent report is dropped and the sender
// goes on, told so; a token kept by a thread outlives the action. The main
// thread's own send is dropped too.
TEST_F(BackgroundActionTest, ASentReportToAnOwnerThatCancelledOrWentIsDropped) {
    enum class End { Cancelled, OwnerGone };
    for (const auto end : {End::Cancelled, End::OwnerGone}) {
        SCOPED_TRACE(end == End::Cancelled ? "cancelled" : "owner gone");
        auto action = std::make_unique<BackgroundAction>();
        std::atomic<bool> release{false};
        std::atomic<bool> sending{false};
        int calls = 0;
        std::optional<bool> sent;
        std::optional<bool> sentAfterwards;
        BackgroundAction keeper;  // takes the result once the owner is gone
        keeper.run("test.sender", [&, token = action->token()](const Token&) {
            while (!release.load()) std::this_thread::yield();
            sending.store(true);
            sent = token.send([&] { ++calls; });
            sentAfterwards = token.send([&] { ++calls; });
            return true;
        });
        release.store(true);
        // The main loop does not turn meanwhile: the send may be on its way
        // or not yet made, and either way it is dropped.
        while (!sending.load()) std::this_thread::yield();
        if (end == End::Cancelled) {
            action->cancel();
            EXPECT_FALSE(action->send([&] { ++calls; }));
        } else {
            action.reset();
        }
        ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(kLimit));
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(sent, false);
        EXPECT_EQ(sentAfterwards, false);
    }
}

// An action bound to N workers runs at most N of its works at once; the
// others start, in the order given, as workers come back, and count as in
// flight meanwhile.
TEST_F(BackgroundActionTest, ABoundedActionRunsAtMostThatManyWorksAtOnce) {
    for (const std::size_t bound : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(bound);
        BackgroundAction action(bound);
        std::atomic<int> active{0};
        std::atomic<int> most{0};
        std::atomic<bool> release{false};
        std::vector<int> done;
        const int works = 5;
        for (int i = 0; i < works; ++i) {
            action.run(
                "test.bounded",
                [&, i](const Token&) {
                    const int now = ++active;
                    int seen = most.load();
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    while (!release.load()) std::this_thread::yield();
                    --active;
                    return i;
                },
                [&](int value) { done.push_back(value); });
        }
        EXPECT_EQ(BackgroundAction::workInFlight().size(), static_cast<std::size_t>(works));
        while (active.load() < static_cast<int>(bound)) std::this_thread::yield();
        release.store(true);
        ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(kLimit));
        EXPECT_FALSE(action.isRunning());
        EXPECT_EQ(most.load(), static_cast<int>(bound));
        ASSERT_EQ(done.size(), static_cast<std::size_t>(works));
        if (bound == 1) {
            EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
        } else {
            std::sort(done.begin(), done.end());
            EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
        }
    }
}

// Work that runs code holds test time still; work that waits on the clock
// lets it run, so its time-outs fire without real waiting.
TEST_F(BackgroundActionTest, WorkInFlightHoldsTestTimeWhileItRuns) {
    BackgroundAction action;
    std::optional<platform::Duration> busy;
    action.run(
        "test.busy",
        [](const Token&) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
            return true;
        },
        [&](bool) { busy = elapsed(); });
    ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(platform::seconds(1)));
    ASSERT_TRUE(busy);
    EXPECT_EQ(*busy, platform::Duration::zero()) << "time moved while the work ran";

    std::optional<platform::Duration> slept;
    const auto start = elapsed();
    action.run(
        "test.sleeper",
        [](const Token&) {
            platform::Runtime::sleepFor(platform::seconds(30));
            return true;
        },
        [&](bool) { slept = elapsed() - start; });
    ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(platform::seconds(120)));
    ASSERT_TRUE(slept);
    EXPECT_GE(*slept, platform::seconds(30));
}

}  // namespace
}  // namespace lumora::test
