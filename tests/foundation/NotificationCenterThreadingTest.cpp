#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"

namespace platform {
namespace {

// State an observer touches; it is destroyed right after the observer is
// removed, so a call that arrived after removal would touch freed memory
// (AddressSanitizer) or race with the destruction (ThreadSanitizer), and the
// `alive` flag catches it in a plain build.
struct ObserverState {
    std::atomic<bool> alive{true};
    std::atomic<int> calls{0};
};

TEST(NotificationCenterThreadingTest, NoCallReachesAnObserverAfterItsRemovalReturns) {
    NotificationCenter center;
    std::atomic<bool> stop{false};
    std::atomic<int> lateCalls{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            while (!stop.load()) center.postNotificationName("tick", 1);
        });
    }
    for (int round = 0; round < 2000; ++round) {
        auto state = std::make_unique<ObserverState>();
        ObserverState* raw = state.get();
        auto token = center.addObserver("tick", [raw, &lateCalls](const Notification&) {
            if (!raw->alive.load()) lateCalls.fetch_add(1);
            raw->calls.fetch_add(1);
        });
        token.reset();
        state->alive.store(false);
        state.reset();
    }
    stop.store(true);
    for (auto& t : posters) t.join();
    EXPECT_EQ(lateCalls.load(), 0);
}

TEST(NotificationCenterThreadingTest, RemovalWaitsForACallRunningOnAnotherThread) {
    NotificationCenter center;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    auto token = center.addObserver("slow", [&](const Notification&) {
        entered.store(true);
        while (!release.load()) std::this_thread::yield();
        finished.store(true);
    });
    std::thread poster([&] { center.postNotificationName("slow"); });
    while (!entered.load()) std::this_thread::yield();

    std::atomic<bool> removed{false};
    std::thread remover([&] {
        token.reset();
        // The callback must have ended before reset() returned.
        EXPECT_TRUE(finished.load());
        removed.store(true);
    });
    // The remover cannot get past reset() while the callback runs; give it
    // many chances to show that it would.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(removed.load());
        std::this_thread::yield();
    }
    release.store(true);
    remover.join();
    poster.join();
    EXPECT_TRUE(removed.load());
}

TEST(NotificationCenterThreadingTest, ObserversComeAndGoOnManyThreadsWhilePosting) {
    NotificationCenter center;
    std::atomic<int> delivered{0};
    auto steady = center.addObserver("n", [&](const Notification&) { delivered.fetch_add(1); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                if (t % 2 == 0) {
                    auto token = center.addObserver("n", [](const Notification&) {});
                    center.postNotificationName("other");
                } else {
                    center.postNotificationName("n");
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(delivered.load(), 2 * 500);
}

}  // namespace
}  // namespace platform
