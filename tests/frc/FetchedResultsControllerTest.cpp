// The fetched-results controller over the main data context: the list and
// its order by a date key, and what its delegate hears when other contexts'
// saves are merged or the context processes its own changes, checked by
// replaying each batch as a table would.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Platform/Store/FetchedResultsDiff.h"
#include "Platform/Store/SaveNotification.h"
#include "Services/DataModel/Service.h"
#include "tests/frc/FrcTestSupport.h"

namespace lumora::test {
namespace {

using platform::FetchedResultsChangeType;
using platform::FetchedResultsController;
using platform::FetchRequest;
using platform::IndexPath;
using platform::ManagedObjectContext;
using platform::ObjectId;

// ---- the list diff on its own ----

// Rows are letters; the ids' keys are their character codes.
std::vector<ObjectId> letters(const std::string& rows) {
    std::vector<ObjectId> out;
    for (char c : rows) out.push_back(ObjectId{1, c});
    return out;
}

std::vector<std::string> describe(const std::vector<platform::FetchedResultsStep>& steps,
                                  const std::vector<ObjectId>& before, const std::vector<ObjectId>& after) {
    static const std::map<FetchedResultsChangeType, std::string> names = {
        {FetchedResultsChangeType::Insert, "insert"},
        {FetchedResultsChangeType::Delete, "delete"},
        {FetchedResultsChangeType::Move, "move"},
        {FetchedResultsChangeType::Update, "update"}};
    std::vector<std::string> out;
    for (const auto& s : steps) {
        const ObjectId id = s.from ? before[*s.from] : after[*s.to];
        auto row = [](const std::optional<std::size_t>& at) { return at ? std::to_string(*at) : "-"; };
        out.push_back(names.at(s.type) + " " + row(s.from) + "/" + row(s.to) + " " +
                      std::string(1, static_cast<char>(id.key)));
    }
    return out;
}

std::vector<BatchStep> asBatch(const std::vector<platform::FetchedResultsStep>& steps,
                               const std::vector<ObjectId>& before, const std::vector<ObjectId>& after) {
    std::vector<BatchStep> out;
    for (const auto& s : steps)
        out.push_back({s.type, s.from, s.to, std::to_string((s.from ? before[*s.from] : after[*s.to]).key)});
    return out;
}

std::vector<std::string> keys(const std::vector<ObjectId>& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids) out.push_back(std::to_string(id.key));
    return out;
}

TEST(FetchedResultsDiffTest, StepsFromOneListToTheNext) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        std::string updated;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases = {
        {"nothing changed", "ABC", "ABC", "", {}},
        {"rows pushed down by an insert are not reported", "ABC", "XABC", "", {"insert -/0 X"}},
        {"a delete names the old row", "ABCD", "ABD", "", {"delete 2/- C"}},
        {"an update in place names both rows", "ABCD", "BCD", "C", {"delete 0/- A", "update 2/1 C"}},
        {"a row whose key changed moves; the others stay", "ABCDE", "DABCE", "D", {"move 3/0 D"}},
        {"the updated row moves, even when moving the others would be fewer",
         "ABCDE",
         "BCDEA",
         "A",
         {"move 0/4 A"}},
        {"of two updated rows swapped, one moves, the other is an update",
         "ABC",
         "CBA",
         "AC",
         {"move 2/0 C", "move 0/2 A"}},
        {"an unreported reorder still moves the fewest rows", "ABCD", "ACDB", "", {"move 1/3 B"}},
        {"everything at once, in order: deletes, inserts, moves, updates",
         "ABCDE",
         "EYBXD",
         "BE",
         {"delete 0/- A", "delete 2/- C", "insert -/1 Y", "insert -/3 X", "move 4/0 E", "update 1/2 B"}},
        {"all rows go", "ABC", "", "B", {"delete 0/- A", "delete 1/- B", "delete 2/- C"}},
        {"the first rows come", "", "AB", "", {"insert -/0 A", "insert -/1 B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = letters(c.before);
        const auto after = letters(c.after);
        const auto updatedIds = letters(c.updated);
        const std::unordered_set<ObjectId, platform::ObjectIdHash> updated(updatedIds.begin(),
                                                                           updatedIds.end());
        const auto steps = platform::fetchedResultsDiff(before, after, updated);
        EXPECT_EQ(describe(steps, before, after), c.steps);
        EXPECT_EQ(replayBatch(keys(before), asBatch(steps, before, after)), keys(after));
    }
}

// Random lists: rows deleted, inserted, and updated rows thrown elsewhere.
// Every batch must lead to the new list, and no row that was not updated may
// move (their order among themselves holds in these lists).
TEST(FetchedResultsDiffTest, RandomChangesReplayToTheNewListMovingOnlyUpdatedRows) {
    std::mt19937 random(20240611);
    std::int64_t nextKey = 1;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<ObjectId> before;
        const int size = static_cast<int>(random() % 40);
        for (int i = 0; i < size; ++i) before.push_back({2, nextKey++});
        std::vector<ObjectId> after;
        std::vector<ObjectId> thrown;
        std::unordered_set<ObjectId, platform::ObjectIdHash> updated;
        for (const auto& id : before) {
            const auto roll = random() % 10;
            if (roll == 0) continue;  // deleted
            if (roll == 1) {
                updated.insert(id);
                thrown.push_back(id);
                continue;
            }
            if (roll == 2) updated.insert(id);  // changed in place
            after.push_back(id);
            if (random() % 8 == 0) after.push_back({2, nextKey++});  // inserted
        }
        for (const auto& id : thrown) after.insert(after.begin() + random() % (after.size() + 1), id);
        const auto steps = platform::fetchedResultsDiff(before, after, updated);
        EXPECT_EQ(replayBatch(keys(before), asBatch(steps, before, after)), keys(after));
        for (const auto& s : steps) {
            if (s.type == FetchedResultsChangeType::Move) {
                EXPECT_TRUE(updated.count(before[*s.from])) << "a row that was not updated moved";
            }
        }
    }
}

// ---- the controller over the store ----

class FetchedResultsControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        token_ = platform::SaveNotificationCenter::shared().addObserver(
            [this](const platform::SaveNotification& n) {
                if (n.coordinator != store.main->persistentStoreCoordinator()) return;
                std::lock_guard lock(mutex_);
                reports_.push_back(n);
            });
    }
    void TearDown() override { platform::SaveNotificationCenter::shared().removeObserver(token_); }

    // Stores the jobs (id, minutes; none: no time) through the main context
    // and starts the controller over them.
    void start(const std::vector<std::pair<std::string, std::optional<int>>>& jobs,
               FetchRequest request = jobsNewestFirst()) {
        for (const auto& [id, minutes] : jobs) ids[id] = addJob(*store.main, id, minutes)->objectId();
        ASSERT_TRUE(store.main->save());
        mergeReports();
        frc = std::make_shared<FetchedResultsController>(std::move(request), store.main, "JobHistoryCache");
        frc->setDelegate(delegate);
        ASSERT_TRUE(frc->performFetch());
        delegate->mirror = jobIds(frc->fetchedObjects());
    }
    // Makes the change in a context of its own, as a task does, saves it and
    // merges the queued saves into the main context, as the shell does
    // (the main context's own saves included).
    void land(const std::function<void(ManagedObjectContext&)>& change) {
        auto worker = store.context();
        change(*worker);
        ASSERT_TRUE(worker->save());
        mergeReports();
    }
    void mergeReports() {
        std::vector<platform::SaveNotification> reports;
        {
            std::lock_guard lock(mutex_);
            reports.swap(reports_);
        }
        for (const auto& n : reports) store.main->mergeChangesFromContextDidSaveNotification(n);
    }
    std::shared_ptr<JobInfo> job(ManagedObjectContext& c, const std::string& id) {
        return c.objectWithId<JobInfo>(ids.at(id));
    }
    std::vector<std::string> shown() const { return jobIds(frc->fetchedObjects()); }

    StoreFixture store;
    std::map<std::string, ObjectId> ids;
    std::shared_ptr<FetchedResultsController> frc;
    std::shared_ptr<RecordingFrcDelegate> delegate = std::make_shared<RecordingFrcDelegate>();

private:
    platform::SaveNotificationCenter::Token token_ = 0;
    std::mutex mutex_;
    std::vector<platform::SaveNotification> reports_;
};

TEST_F(FetchedResultsControllerTest, ListsJobsByTheirDateNewestFirstAndOldestFirst) {
    const std::vector<std::pair<std::string, std::optional<int>>> jobs = {
        {"Noon", 720}, {"Dawn", 300}, {"Undated", std::nullopt}, {"Night", 1400}, {"Morning", 480}};
    start(jobs);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Night", "Noon", "Morning", "Dawn", "Undated"}));

    auto request = jobsNewestFirst();
    request.sortDescriptors[0].ascending = true;
    auto oldestFirst = std::make_shared<FetchedResultsController>(request, store.main);
    EXPECT_TRUE(oldestFirst->sections().empty()) << "sections before the first fetch";
    ASSERT_TRUE(oldestFirst->performFetch());
    EXPECT_EQ(jobIds(oldestFirst->fetchedObjects()),
              (std::vector<std::string>{"Undated", "Dawn", "Morning", "Noon", "Night"}));

    // Rows and index paths answer each other; one section holds them all.
    const auto sections = frc->sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].numberOfObjects(), 5u);
    for (std::size_t row = 0; row < 5; ++row) {
        auto object = frc->objectAtIndexPath({0, row});
        EXPECT_EQ(frc->indexPathForObject(*object), (IndexPath{0, row}));
        EXPECT_EQ(frc->objectAtIndexPathAs<JobInfo>({0, row}), object);
    }
    EXPECT_THROW(frc->objectAtIndexPath({0, 5}), std::out_of_range);
    EXPECT_THROW(frc->objectAtIndexPath({1, 0}), std::out_of_range);
    auto stranger = addJob(*store.main, "Not fetched", 1);
    EXPECT_EQ(frc->indexPathForObject(*stranger), std::nullopt);
    EXPECT_EQ(frc->cacheName(), "JobHistoryCache");
}

TEST_F(FetchedResultsControllerTest, AnEmptyListHasOneEmptySectionAndAFailedFetchNone) {
    start({});
    ASSERT_EQ(frc->sections().size(), 1u);
    EXPECT_EQ(frc->sections()[0].numberOfObjects(), 0u);
    EXPECT_THROW(frc->objectAtIndexPath({0, 0}), std::out_of_range);

    FetchRequest bySomethingElse = jobsNewestFirst();
    bySomethingElse.sortDescriptors = {{"NoSuchKey", false}};
    auto broken = std::make_shared<FetchedResultsController>(bySomethingElse, store.main);
    platform::StoreError error;
    EXPECT_FALSE(broken->performFetch(&error));
    EXPECT_EQ(error.code, platform::kStoreErrorInvalidRequest);
    EXPECT_TRUE(broken->fetchedObjects().empty());

    FetchedResultsController notShared(jobsNewestFirst(), store.main);
    EXPECT_THROW(notShared.performFetch(), std::logic_error);
    EXPECT_THROW(FetchedResultsController(jobsNewestFirst(), nullptr), std::invalid_argument);
}

TEST_F(FetchedResultsControllerTest, MergedSavesOfAnotherContextReachTheDelegateWithTheirRows) {
    start({{"J1", 1}, {"J2", 2}, {"J3", 3}});
    struct Step {
        const char* name;
        std::function<void(ManagedObjectContext&)> change;
        std::vector<std::string> heard;
        std::vector<std::string> list;
    };
    const std::vector<Step> steps = {
        {"a newer job comes in at the top",
         [&](ManagedObjectContext& c) { ids["J4"] = addJob(c, "J4", 4)->objectId(); },
         {"will", "insert -/0 J4", "did"},
         {"J4", "J3", "J2", "J1"}},
        {"an older one at the bottom",
         [&](ManagedObjectContext& c) { ids["J0"] = addJob(c, "J0", 0)->objectId(); },
         {"will", "insert -/4 J0", "did"},
         {"J4", "J3", "J2", "J1", "J0"}},
        {"a job goes",
         [&](ManagedObjectContext& c) { c.deleteObject(job(c, "J2")); },
         {"will", "delete 2/- J2", "did"},
         {"J4", "J3", "J1", "J0"}},
        {"a status changes in place",
         [&](ManagedObjectContext& c) { job(c, "J3")->setStatusCode(4); },
         {"will", "update 1/1 J3", "did"},
         {"J4", "J3", "J1", "J0"}},
        {"a new time moves a job to the top",
         [&](ManagedObjectContext& c) { job(c, "J1")->setTimestamp(minute(9)); },
         {"will", "move 2/0 J1", "did"},
         {"J1", "J4", "J3", "J0"}},
        {"one save with every kind",
         [&](ManagedObjectContext& c) {
             ids["J5"] = addJob(c, "J5", 5)->objectId();
             c.deleteObject(job(c, "J0"));
             job(c, "J4")->setStatusCode(2);
             job(c, "J3")->setTimestamp(minute(10));
         },
         {"will", "delete 3/- J0", "insert -/2 J5", "move 2/0 J3", "update 1/3 J4", "did"},
         {"J3", "J1", "J5", "J4"}},
        {"a row of another entity tells nothing",
         [&](ManagedObjectContext& c) { c.insertNew<Service>()->setServiceId("S1"); },
         {},
         {"J3", "J1", "J5", "J4"}},
        {"the last jobs go",
         [&](ManagedObjectContext& c) {
             for (const auto& id : {"J1", "J3", "J4", "J5"}) c.deleteObject(job(c, id));
         },
         {"will", "delete 0/- J3", "delete 1/- J1", "delete 2/- J5", "delete 3/- J4", "did"},
         {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        land(step.change);
        EXPECT_EQ(delegate->takeLog(), step.heard);
        EXPECT_EQ(shown(), step.list);
    }
    EXPECT_EQ(frc->sections().size(), 1u) << "the section stays when it empties";
}

TEST_F(FetchedResultsControllerTest, TheMainContextsOwnChangesLandWhenItProcessesThem) {
    start({{"J1", 1}, {"J2", 2}});
    auto& main = *store.main;

    // Fetches see unsaved rows at once, but the delegate hears of them only
    // when the context processes its changes.
    auto j3 = addJob(main, "J3", 3);
    EXPECT_TRUE(delegate->takeLog().empty());
    main.processPendingChanges();
    EXPECT_EQ(delegate->takeLog(), (std::vector<std::string>{"will", "insert -/0 J3", "did"}));

    // A save tells nothing by itself (it may run under its saver's lock);
    // the next processing tells the saved change, and only once.
    job(main, "J1")->setStatusCode(4);
    ASSERT_TRUE(main.save());
    EXPECT_TRUE(delegate->takeLog().empty());
    main.processPendingChanges();
    EXPECT_EQ(delegate->takeLog(), (std::vector<std::string>{"will", "update 2/2 J1", "did"}));
    main.processPendingChanges();
    EXPECT_TRUE(delegate->takeLog().empty()) << "told twice";

    // A save the shell merges back into the context that made it brings
    // nothing new, unless it was not told yet.
    mergeReports();
    EXPECT_TRUE(delegate->takeLog().empty());
    main.deleteObject(j3);
    ASSERT_TRUE(main.save());
    mergeReports();
    EXPECT_EQ(delegate->takeLog(), (std::vector<std::string>{"will", "delete 0/- J3", "did"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"J2", "J1"}));
}

TEST_F(FetchedResultsControllerTest, APredicateAddsRowsThatStartToMatchAndDropsRowsThatStop) {
    FetchRequest unfinished = jobsNewestFirst();
    unfinished.predicate = platform::Predicate::parse("StatusCode != %@", {std::int64_t{4}});
    start({{"J1", 1}, {"J2", 2}, {"J3", 3}}, unfinished);
    land([&](ManagedObjectContext& c) { job(c, "J2")->setStatusCode(4); });
    EXPECT_EQ(delegate->takeLog(), (std::vector<std::string>{"will", "delete 1/- J2", "did"}));
    land([&](ManagedObjectContext& c) {
        job(c, "J2")->setStatusCode(1);
        job(c, "J3")->setStatusCode(4);
    });
    EXPECT_EQ(delegate->takeLog(),
              (std::vector<std::string>{"will", "delete 0/- J3", "insert -/0 J2", "did"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"J2", "J1"}));
}

TEST_F(FetchedResultsControllerTest, WithoutADelegateTheListStaysAsFetched) {
    start({{"J1", 1}});
    frc->setDelegate({});
    land([&](ManagedObjectContext& c) { addJob(c, "J2", 2); });
    EXPECT_EQ(shown(), std::vector<std::string>{"J1"});
    // A delegate set again hears the difference from the list it knows.
    frc->setDelegate(delegate);
    land([&](ManagedObjectContext& c) { addJob(c, "J3", 3); });
    EXPECT_EQ(delegate->takeLog(),
              (std::vector<std::string>{"will", "insert -/0 J3", "insert -/1 J2", "did"}));

    // A delegate that went away is not called, and the controller that went
    // away leaves the context's merges alone.
    delegate.reset();
    land([&](ManagedObjectContext& c) { addJob(c, "J4", 4); });
    std::weak_ptr<FetchedResultsController> gone = frc;
    frc.reset();
    EXPECT_TRUE(gone.expired());
    land([&](ManagedObjectContext& c) { addJob(c, "J5", 5); });
}

// The delegate's own calls may land more changes (a reload that merges the
// saves queued meanwhile): they are told after the batch in progress, in a
// batch of their own, against the list it left.
TEST_F(FetchedResultsControllerTest, ChangesLandedWhileTheDelegateIsToldFollowInTheirOwnBatch) {
    start({{"J1", 1}});
    // A task saves again while the delegate hears of the first save, and the
    // delegate merges that save from inside its did-change.
    delegate->afterBatch = [&] {
        delegate->afterBatch = nullptr;
        const auto heard = delegate->log.size();
        land([&](ManagedObjectContext& c) { ids["J3"] = addJob(c, "J3", 3)->objectId(); });
        EXPECT_EQ(delegate->log.size(), heard) << "told inside the batch";
    };
    land([&](ManagedObjectContext& c) { ids["J2"] = addJob(c, "J2", 2)->objectId(); });
    EXPECT_EQ(delegate->takeLog(),
              (std::vector<std::string>{"will", "insert -/0 J2", "did", "will", "insert -/0 J3", "did"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"J3", "J2", "J1"}));
}

}  // namespace
}  // namespace lumora::test
