// Listeners come and go on some threads while others post notifications.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/Runtime/Condition.h"
#include "Services/Facade/KVLumoraService.h"
#include "tests/support/RecordingListener.h"

namespace lumora {
namespace {

using test::RecordingListener;

// Two threads keep adding and removing short-lived listeners while four others post, so the list
// changes under nearly every dispatch. The listener that stays must still hear each post exactly
// once: a skipped or repeated call shows up in its totals.
TEST(ListenerDispatchThreading, ListenersAddedAndRemovedWhilePostingFromSeveralThreads) {
    KVLumoraService service;
    auto steady = std::make_shared<RecordingListener>();
    service.addDelegate(steady);

    constexpr int kPosters = 4;
    constexpr int kPostsEach = 300;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                auto passing = std::make_shared<RecordingListener>();
                service.addDelegate(passing);
                service.deleteDelegate(passing);
            }
        });
    }
    std::vector<std::thread> posters;
    for (int i = 0; i < kPosters; ++i) {
        posters.emplace_back([&] {
            for (int n = 0; n < kPostsEach; ++n) {
                service.executeDelegate(&KVLumoraServiceProtocol::onCheckSSLError);
                service.executeDelegate(&KVLumoraServiceProtocol::didRecommendService, std::string("svc"));
            }
        });
    }
    // The posters are joined before stop is set, so the list goes on changing for as long as posts
    // are made. The churning threads leave their loop only on stop, so joining them first would
    // hang.
    for (auto& t : posters) {
        t.join();
    }
    stop.store(true);
    for (auto& t : threads) {
        t.join();
    }
    // Each poster sends both notifications 300 times, so four posters make 4 * 300 = 1200 calls of
    // each kind.
    EXPECT_EQ(steady->probeErrors(), kPosters * kPostsEach);
    EXPECT_EQ(steady->recommended().size(), static_cast<std::size_t>(kPosters * kPostsEach));
    // A passing listener is removed in the same round that added it, so once the threads are
    // joined only the steady one is left.
    EXPECT_EQ(service.delegateList().size(), 1u);
}

// A listener removed by another thread while a dispatch is calling the
// listeners is still called in that dispatch; the removal does not wait for
// the dispatch (no listener is ever called under the list's lock).
TEST(ListenerDispatchThreading, ListenerRemovedDuringADispatchIsStillCalledInIt) {
    KVLumoraService service;
    std::mutex mutex;
    platform::Condition changed;
    bool firstEntered = false;
    bool removed = false;

    // Its body can be swapped, which lets the test hold a dispatch inside this listener for as
    // long as it wants.
    struct Blocking : KVLumoraServiceProtocol {
        std::function<void()> body;
        void onCheckSSLError() override { body(); }
    };
    auto first = std::make_shared<Blocking>();
    auto second = std::make_shared<RecordingListener>();
    // Reports that the dispatch has arrived, then holds it until the removal is done. The
    // predicate also covers a flag that was set before the wait began.
    first->body = [&] {
        std::unique_lock lock(mutex);
        firstEntered = true;
        changed.notifyAll();
        changed.wait(lock, [&] { return removed; });
    };
    // The test needs the first listener to be called before the second: were the second reached
    // earlier, its count would say nothing about a removal during the dispatch.
    service.addDelegate(first);
    service.addDelegate(second);

    std::thread poster([&] { service.executeDelegate(&KVLumoraServiceProtocol::onCheckSSLError); });
    {
        std::unique_lock lock(mutex);
        // Without this wait the removal could come before the dispatch had started, and the second
        // listener would then not be called at all.
        changed.wait(lock, [&] { return firstEntered; });
    }
    // If this call waited for the dispatch, both sides would hang: the first listener returns only
    // once removed is set, and that happens below.
    service.deleteDelegate(second);  // must not wait for the dispatch in progress
    {
        std::lock_guard lock(mutex);
        removed = true;
        changed.notifyAll();
    }
    poster.join();
    EXPECT_EQ(second->probeErrors(), 1);
    EXPECT_TRUE(service.delegateList().size() == 1u);

    // The poster has been joined, so no other thread is running the body while it is replaced. The
    // next dispatch must leave the second listener's count at 1.
    first->body = [] {};
    service.executeDelegate(&KVLumoraServiceProtocol::onCheckSSLError);
    EXPECT_EQ(second->probeErrors(), 1);
}

// Which thread writes last is open, so the test checks only results that hold for any
// interleaving: the number of hosts and the balance of the activity counter.
TEST(ListenerDispatchThreading, SharedValuesWrittenAndReadOnManyThreads) {
    KVLumoraService service;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&service, i] {
            for (int n = 0; n < 500; ++n) {
                service.setCurrentUserTag("tag-" + std::to_string(i));
                // n % 7 yields host0 to host6, so all four threads keep overwriting the same seven
                // entries.
                service.setConnectionSecurityForHost("host" + std::to_string(n % 7), i);
                service.setCurrentLocation(platform::Location{1.0 * n, 2.0, std::nullopt});
                (void)service.currentUserTag();
                (void)service.connectionSecurityDictionary();
                (void)service.currentLocation();
                // Each start is paired with a stop, 4 * 500 = 2000 of each, so a lost update would
                // leave the final count off zero.
                service.activateNetworkActivityIndicator();
                service.deactivateNetworkActivityIndicator();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(service.connectionSecurityDictionary().size(), 7u);
    EXPECT_EQ(service.connectionCount(), 0);
}

}  // namespace
}  // namespace lumora
