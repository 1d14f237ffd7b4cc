// Private contexts saving on worker threads while the main thread merges
// their save reports into the main context and saves its own changes: no row
// is lost or doubled, every attribute someone changed survives, and the main
// context keeps one object per row with its relationships in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "Platform/Store/SaveNotification.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LastUsed.h"
#include "tests/store/StoreTestSupport.h"

namespace lumora::test {
namespace {

using DMS = DataModelService;
using platform::ObjectId;
using platform::SaveNotification;

// The shell's queue of save reports: filled on the saving threads, drained
// and merged on the main thread.
class PendingSaves {
public:
    explicit PendingSaves(const StoreFixture& store) : store_(store) {
        token_ = platform::SaveNotificationCenter::shared().addObserver([this](const SaveNotification& n) {
            // Only this store's reports, and not the main context's own.
            if (n.coordinator != store_.main->persistentStoreCoordinator() || n.context == store_.main.get())
                return;
            std::lock_guard lock(mutex_);
            queue_.push_back(n);
            ready_.notify_all();
        });
    }
    ~PendingSaves() { platform::SaveNotificationCenter::shared().removeObserver(token_); }
    PendingSaves(const PendingSaves&) = delete;
    PendingSaves& operator=(const PendingSaves&) = delete;

    void workerStarted() {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    void workerEnded() {
        std::lock_guard lock(mutex_);
        --running_;
        ready_.notify_all();
    }

    // Waits for reports and hands them over; nothing once every worker has
    // ended and every report was taken.
    std::deque<SaveNotification> next() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || running_ == 0; });
        return std::exchange(queue_, {});
    }

private:
    const StoreFixture& store_;
    platform::SaveNotificationCenter::Token token_ = 0;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<SaveNotification> queue_;
    int running_ = 0;
};

// Runs each body on its own thread (each makes and owns its own context).
void runWorkers(PendingSaves& pending, const std::vector<std::function<void()>>& bodies,
                const std::function<void(const SaveNotification&)>& onMainThread) {
    std::vector<std::thread> threads;
    for (const auto& body : bodies) {
        pending.workerStarted();
        threads.emplace_back([&pending, body] {
            body();
            pending.workerEnded();
        });
    }
    for (;;) {
        auto batch = pending.next();
        if (batch.empty()) break;
        for (const auto& n : batch) onMainThread(n);
    }
    for (auto& t : threads) t.join();
}

class ConcurrentSaveTest : public ::testing::Test {
protected:
    StoreFixture store;
    std::shared_ptr<LMManagedObjectContext> main = store.main;
};

TEST_F(ConcurrentSaveTest, WorkersInsertUpdateAndDeleteWhileTheMainContextMergesAndSaves) {
    constexpr int kWorkers = 6;
    constexpr int kRounds = 20;
    auto directory = StoreFixture::directory(*main, "lumoraPPL", "PPL");
    std::vector<std::shared_ptr<Service>> services;
    for (int w = 0; w < kWorkers; ++w)
        services.push_back(StoreFixture::service(*main, "S" + std::to_string(w), directory));
    ASSERT_TRUE(main->save());
    const ObjectId directoryId = directory->objectId();
    std::vector<ObjectId> serviceIds;
    for (const auto& s : services) serviceIds.push_back(s->objectId());

    std::atomic<int> failures{0};
    std::vector<std::function<void()>> bodies;
    for (int w = 0; w < kWorkers; ++w) {
        bodies.push_back([&, w] {
            auto c = store.context();
            auto d = c->objectWithId<LMDirectory>(directoryId);
            auto s = c->objectWithId<Service>(serviceIds[w]);
            if (!d || !s) {
                ++failures;
                return;
            }
            std::shared_ptr<JobInfo> previous;
            for (int r = 0; r < kRounds; ++r) {
                auto job = c->insertNew<JobInfo>();
                job->setJobId("w" + std::to_string(w) + "-r" + std::to_string(r));
                job->setDirectory(d);
                job->setService(s);
                job->addFilesObject(c->insertNew<FileInfo>());
                s->setName("w" + std::to_string(w) + "-r" + std::to_string(r));
                // Every other round the job of the round before goes again.
                if (r % 2 == 1) c->deleteObject(previous);
                previous = job;
                if (!c->save()) ++failures;
            }
        });
    }

    PendingSaves pending(store);
    std::set<ObjectId> deletedIds;
    int merges = 0;
    runWorkers(pending, bodies, [&](const SaveNotification& n) {
        main->mergeChangesFromContextDidSaveNotification(n);
        deletedIds.insert(n.deleted.begin(), n.deleted.end());
        ++merges;
        // The main context goes on with its own work between merges.
        services[merges % kWorkers]->setBrand("main-" + std::to_string(merges));
        EXPECT_TRUE(main->save());
        // One object per row, whatever has been merged so far.
        std::set<std::string> seen;
        for (const auto& job : main->fetch<JobInfo>(DMS::fetchJobHistory())) {
            EXPECT_TRUE(seen.insert(job->JobId().value_or("")).second) << "doubled " << *job->JobId();
            EXPECT_EQ(main->objectWithId(job->objectId()), job);
        }
    });
    ASSERT_EQ(failures.load(), 0);
    EXPECT_EQ(merges, kWorkers * kRounds);

    std::set<std::string> expected;
    for (int w = 0; w < kWorkers; ++w)
        for (int r = 1; r < kRounds; r += 2)
            expected.insert("w" + std::to_string(w) + "-r" + std::to_string(r));

    auto jobIds = [](const std::vector<std::shared_ptr<JobInfo>>& jobs) {
        std::multiset<std::string> ids;
        for (const auto& j : jobs) ids.insert(j->JobId().value_or(""));
        return ids;
    };
    const std::multiset<std::string> want(expected.begin(), expected.end());
    auto mainJobs = main->fetch<JobInfo>(DMS::fetchJobHistory());
    EXPECT_EQ(jobIds(mainJobs), want) << "the main context after the merges";
    EXPECT_EQ(jobIds(store.context()->fetch<JobInfo>(DMS::fetchJobHistory())), want) << "the store";
    EXPECT_EQ(jobIds(directory->JobInformation()), want) << "the directory's list in the main context";

    for (const auto& job : mainJobs) {
        EXPECT_EQ(job->managedObjectContext(), main.get());
        EXPECT_EQ(job->Directory(), directory);
        ASSERT_NE(job->Service(), nullptr);
        EXPECT_EQ(main->objectWithId(job->Service()->objectId()), job->Service());
        EXPECT_EQ(job->Files().size(), 1u);
    }
    for (const auto& id : deletedIds) EXPECT_EQ(main->objectWithId(id), nullptr);
    EXPECT_EQ(main->executeFetchRequest(platform::FetchRequest("FileInfo")).size(), expected.size());

    auto fresh = store.context();
    for (int w = 0; w < kWorkers; ++w) {
        SCOPED_TRACE(w);
        const auto& s = services[w];
        // The worker's name and the main context's brand both survive.
        EXPECT_EQ(s->Name(), "w" + std::to_string(w) + "-r" + std::to_string(kRounds - 1));
        EXPECT_EQ(s->Jobs().size(), static_cast<std::size_t>(kRounds / 2));
        auto stored = fresh->sameObject(s);
        EXPECT_EQ(stored->Name(), s->Name());
        EXPECT_EQ(stored->Brand(), s->Brand());
    }
    EXPECT_FALSE(main->hasChanges());
}

TEST_F(ConcurrentSaveTest, ConcurrentChangesOfDifferentAttributesOfOneRowAreAllKept) {
    auto directory = StoreFixture::directory(*main, "lumoraPPL", "PPL");
    auto service = StoreFixture::service(*main, "S", directory);
    ASSERT_TRUE(main->save());
    const ObjectId id = service->objectId();
    constexpr int kRounds = 30;

    // Each worker owns one attribute of the same row.
    using Setter = void (Service::*)(std::optional<std::string>);
    using Getter = std::optional<std::string> (Service::*)() const;
    const std::vector<std::pair<Setter, Getter>> attributes = {
        {&Service::setName, &Service::Name},
        {&Service::setDisplay, &Service::Display},
        {&Service::setIcon, &Service::Icon},
        {&Service::setStatus, &Service::Status},
        {&Service::setServiceHash, &Service::ServiceHash},
    };
    std::atomic<int> failures{0};
    std::vector<std::function<void()>> bodies;
    for (std::size_t a = 0; a < attributes.size(); ++a) {
        bodies.push_back([&, a] {
            auto c = store.context();
            auto s = c->objectWithId<Service>(id);
            for (int r = 0; r < kRounds && s; ++r) {
                ((*s).*attributes[a].first)("a" + std::to_string(a) + "-" + std::to_string(r));
                if (!c->save()) ++failures;
            }
            if (!s) ++failures;
        });
    }
    PendingSaves pending(store);
    runWorkers(pending, bodies,
               [&](const SaveNotification& n) { main->mergeChangesFromContextDidSaveNotification(n); });
    ASSERT_EQ(failures.load(), 0);

    auto check = store.context();
    auto stored = check->objectWithId<Service>(id);
    for (std::size_t a = 0; a < attributes.size(); ++a) {
        const std::string last = "a" + std::to_string(a) + "-" + std::to_string(kRounds - 1);
        EXPECT_EQ(((*stored).*attributes[a].second)(), last) << "in the store, attribute " << a;
        EXPECT_EQ(((*service).*attributes[a].second)(), last) << "in the main context, attribute " << a;
    }
    EXPECT_EQ(service->Directory(), directory);
}

// The last-used update and the services clean-up take the context's own lock
// around their fetch, change and save, so the two may share one context from
// two threads without interleaving.
TEST_F(ConcurrentSaveTest, LastUsedUpdatesAndServiceCleanUpsOnOneContextDoNotInterleave) {
    auto setup = store.context();
    auto directory = StoreFixture::directory(*setup, "lumoraPPL", "PPL");
    std::vector<ObjectId> ids;
    for (int i = 0; i < 30; ++i)
        ids.push_back(StoreFixture::service(*setup, "S" + std::to_string(i), directory)->objectId());
    ASSERT_TRUE(setup->save());

    auto shared = store.context();
    std::vector<std::shared_ptr<Service>> services;
    for (const auto& id : ids) services.push_back(shared->objectWithId<Service>(id));
    ASSERT_EQ(std::count(services.begin(), services.end(), nullptr), 0);
    std::atomic<int> cleanUpFailures{0};
    std::thread printer([&] {
        for (const auto& s : services) DataAccessHelper::updateLastUsedOnContextAddService(shared, s);
    });
    std::thread cleaner([&] {
        for (int i = 0; i < 30; ++i)
            if (!DataAccessHelper::cleanUpServicesOnContext(shared)) ++cleanUpFailures;
    });
    printer.join();
    cleaner.join();
    EXPECT_EQ(cleanUpFailures.load(), 0);

    // Every row left points to a live service, no service is recorded twice,
    // and after a last clean-up only the recorded services remain.
    ASSERT_TRUE(DataAccessHelper::cleanUpServicesOnContext(shared));
    auto check = store.context();
    auto rows = check->fetch<LastUsed>(DMS::fetchLastUsed());
    EXPECT_LE(rows.size(), DataAccessHelper::kLastUsedLimit);
    std::set<std::string> recorded;
    for (const auto& row : rows) {
        ASSERT_NE(row->Service(), nullptr);
        EXPECT_TRUE(recorded.insert(row->Service()->ServiceId().value_or("")).second);
    }
    std::set<std::string> left;
    for (const auto& s : check->fetch<Service>(DMS::fetchAllServices()))
        left.insert(s->ServiceId().value_or(""));
    EXPECT_EQ(left, recorded);
}

// Partners linked to one public directory from several threads at once: each
// save adds its own link, none takes another's.
TEST_F(ConcurrentSaveTest, PartnersLinkedConcurrentlyToOnePublicDirectoryAllKeepTheirLink) {
    constexpr int kWorkers = 6;
    auto ppl = StoreFixture::directory(*main, "lumoraPPL", "PPL");
    ASSERT_TRUE(main->save());
    const ObjectId pplId = ppl->objectId();

    std::atomic<int> failures{0};
    std::vector<std::function<void()>> bodies;
    for (int w = 0; w < kWorkers; ++w) {
        bodies.push_back([&, w] {
            auto c = store.context();
            auto partner = StoreFixture::directory(*c, "partner" + std::to_string(w), "PARTNER");
            partner->addDirectoryObject(c->objectWithId<LMDirectory>(pplId));
            if (!c->save()) ++failures;
        });
    }
    PendingSaves pending(store);
    runWorkers(pending, bodies,
               [&](const SaveNotification& n) { main->mergeChangesFromContextDidSaveNotification(n); });
    EXPECT_EQ(failures.load(), 0);

    auto partners = main->fetch<LMDirectory>(DMS::fetchDirectoriesOfType("PARTNER"));
    ASSERT_EQ(partners.size(), static_cast<std::size_t>(kWorkers));
    for (const auto& partner : partners) {
        ASSERT_EQ(partner->Directory().size(), 1u) << *partner->DirectoryId();
        EXPECT_EQ(partner->Directory().front(), ppl);
    }
}

}  // namespace
}  // namespace lumora::test
