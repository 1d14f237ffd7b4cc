// Jobs saved on worker threads, each in a context of its own, while the main
// thread merges the saves into the main context as they come: the
// controller's delegate hears every change, each batch leads from the list
// it knew to the one the context now shows, and at the end the list is the
// store's.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Store/SaveNotification.h"
#include "tests/frc/FrcTestSupport.h"

namespace lumora::test {
namespace {

using platform::SaveNotification;

TEST(FetchedResultsThreadingTest, SavesOnWorkerThreadsMergedOnTheMainThreadReachTheDelegateInStep) {
    constexpr int kWorkers = 3;
    constexpr int kRounds = 40;
    StoreFixture store;
    for (int i = 0; i < 5; ++i) addJob(*store.main, "seed" + std::to_string(i), -1 - i);
    ASSERT_TRUE(store.main->save());
    auto frc = std::make_shared<platform::FetchedResultsController>(jobsNewestFirst(), store.main);
    auto delegate = std::make_shared<RecordingFrcDelegate>();
    frc->setDelegate(delegate);
    ASSERT_TRUE(frc->performFetch());
    delegate->mirror = jobIds(frc->fetchedObjects());

    std::mutex mutex;
    std::condition_variable ready;
    std::deque<SaveNotification> queue;
    int running = kWorkers;
    auto token = platform::SaveNotificationCenter::shared().addObserver([&](const SaveNotification& n) {
        if (n.coordinator != store.main->persistentStoreCoordinator()) return;
        std::lock_guard lock(mutex);
        queue.push_back(n);
        ready.notify_all();
    });

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            auto c = store.context();
            std::mt19937 random(1000 + w);
            std::vector<std::shared_ptr<JobInfo>> mine;
            // Times unique across workers and rounds (x * 7 modulo a prime is
            // one-to-one below it) and in no order, so jobs land anywhere.
            int nextSlot = 0;
            auto freshTime = [&] { return minute((nextSlot++ * kWorkers + w) * 7 % 9973 + 1); };
            for (int r = 0; r < kRounds; ++r) {
                auto job = addJob(*c, "w" + std::to_string(w) + "-" + std::to_string(r), std::nullopt);
                job->setTimestamp(freshTime());
                mine.push_back(job);
                if (mine.size() > 3) {
                    switch (random() % 3) {
                        case 0: {
                            // Never the job of this round: a row inserted and
                            // deleted before a save makes a save of nothing.
                            auto at =
                                mine.begin() + static_cast<std::ptrdiff_t>(random() % (mine.size() - 1));
                            c->deleteObject(*at);
                            mine.erase(at);
                            break;
                        }
                        case 1:
                            mine[random() % mine.size()]->setTimestamp(freshTime());
                            break;
                        default:
                            mine[random() % mine.size()]->setStatusCode(static_cast<std::int64_t>(r % 9));
                    }
                }
                EXPECT_TRUE(c->save());
            }
            std::lock_guard lock(mutex);
            --running;
            ready.notify_all();
        });
    }
    int merged = 0;
    for (;;) {
        std::deque<SaveNotification> batch;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return !queue.empty() || running == 0; });
            if (queue.empty()) break;
            batch.swap(queue);
        }
        for (const auto& n : batch) {
            store.main->mergeChangesFromContextDidSaveNotification(n);
            ++merged;
        }
    }
    for (auto& t : workers) t.join();
    platform::SaveNotificationCenter::shared().removeObserver(token);

    EXPECT_EQ(merged, kWorkers * kRounds);
    EXPECT_GT(delegate->batches, 0);
    // Every save was merged: the list is what a fresh context reads.
    auto fresh = store.context();
    EXPECT_EQ(jobIds(frc->fetchedObjects()), jobIds(fresh->executeFetchRequest(jobsNewestFirst())));
    EXPECT_EQ(delegate->mirror, jobIds(frc->fetchedObjects()));
    std::set<std::string> unique(delegate->mirror.begin(), delegate->mirror.end());
    EXPECT_EQ(unique.size(), delegate->mirror.size()) << "a job shown twice";
}

}  // namespace
}  // namespace lumora::test
