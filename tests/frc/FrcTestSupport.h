#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Store/FetchedResultsController.h"
#include "Services/DataModel/JobInfo.h"
#include "tests/store/StoreTestSupport.h"

namespace lumora::test {

// The job list's request: every stored job, newest first.
inline platform::FetchRequest jobsNewestFirst() {
    platform::FetchRequest request("JobHistory");
    request.sortDescriptors = {{"Timestamp", false}};
    return request;
}

// A moment some minutes after a fixed start, so that a job's place follows
// from its number of minutes.
inline platform::StoreDate minute(int n) {
    return platform::StoreDate{} + std::chrono::hours(24 * 365 * 50) + std::chrono::minutes(n);
}

inline std::shared_ptr<JobInfo> addJob(platform::ManagedObjectContext& c, const std::string& id,
                                       std::optional<int> minutes) {
    auto job = c.insertNew<JobInfo>();
    job->setJobId(id);
    if (minutes) job->setTimestamp(minute(*minutes));
    return job;
}

inline std::string jobIdOf(const std::shared_ptr<platform::ManagedObject>& object) {
    auto job = std::dynamic_pointer_cast<JobInfo>(object);
    return job ? job->JobId().value_or("?") : "not a job";
}

inline std::vector<std::string> jobIds(const std::vector<std::shared_ptr<platform::ManagedObject>>& objects) {
    std::vector<std::string> out;
    for (const auto& o : objects) out.push_back(jobIdOf(o));
    return out;
}

// One change of a batch, by row ids: as a table takes it.
struct BatchStep {
    platform::FetchedResultsChangeType type = platform::FetchedResultsChangeType::Update;
    std::optional<std::size_t> from;  // the row before the batch
    std::optional<std::size_t> to;    // the row after it
    std::string id;
};

// Applies a batch as a table does: deletes and the old places of moves name
// rows before it, inserts and the new places of moves rows after it, and
// the rows left keep their order. Checks, on the way, that every row a step
// names before the batch holds that step's id, that no row leaves or fills
// twice, and that an update's rows hold its id on both sides.
inline std::vector<std::string> replayBatch(const std::vector<std::string>& before,
                                            const std::vector<BatchStep>& steps) {
    using Type = platform::FetchedResultsChangeType;
    std::vector<bool> leaves(before.size(), false);
    std::map<std::size_t, std::string> arrives;
    for (const auto& s : steps) {
        if (s.from) {
            if (*s.from >= before.size()) {
                ADD_FAILURE() << s.id << ": row " << *s.from << " was not there";
                return {};
            }
            EXPECT_EQ(before[*s.from], s.id) << "row " << *s.from << " before the batch";
            if (s.type == Type::Delete || s.type == Type::Move) {
                EXPECT_FALSE(leaves[*s.from]) << "row " << *s.from << " leaves twice";
                leaves[*s.from] = true;
            }
        }
        if (s.type == Type::Insert || s.type == Type::Move) {
            if (!s.to) {
                ADD_FAILURE() << s.id << ": arrives nowhere";
                return {};
            }
            EXPECT_TRUE(arrives.emplace(*s.to, s.id).second) << "row " << *s.to << " filled twice";
        }
    }
    std::vector<std::string> after;
    std::size_t old = 0;
    const auto left = static_cast<std::size_t>(std::count(leaves.begin(), leaves.end(), false));
    for (std::size_t at = 0; at < left + arrives.size(); ++at) {
        if (auto it = arrives.find(at); it != arrives.end()) {
            after.push_back(it->second);
            continue;
        }
        while (old < before.size() && leaves[old]) ++old;
        if (old == before.size()) {
            ADD_FAILURE() << "a row after the batch that no step fills: " << at;
            return {};
        }
        after.push_back(before[old++]);
    }
    for (const auto& s : steps) {
        if (s.type == Type::Update) {
            EXPECT_TRUE(s.to && *s.to < after.size() && after[*s.to] == s.id) << "update of " << s.id;
        }
    }
    return after;
}

// A delegate that writes down what it hears ("insert -/0 J3", "move 2/0 J1":
// rows before/after, "-" for none) and replays every batch on a list of its
// own; after each batch that list must be the controller's.
class RecordingFrcDelegate : public platform::FetchedResultsControllerDelegate {
public:
    using ChangeType = platform::FetchedResultsChangeType;

    std::vector<std::string> log;
    std::vector<std::string> mirror;  // the list as the delegate's table would show it
    int batches = 0;
    std::function<void()> afterBatch;  // runs after each batch was checked

    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    void controllerWillChangeContent(platform::FetchedResultsController&) override {
        log.push_back("will");
        EXPECT_FALSE(inBatch_) << "will-change twice";
        inBatch_ = true;
        steps_.clear();
    }
    void controllerDidChangeObjectAtIndexPathForChangeTypeNewIndexPath(
        platform::FetchedResultsController&, const std::shared_ptr<platform::ManagedObject>& object,
        const std::optional<platform::IndexPath>& from, platform::FetchedResultsChangeType type,
        const std::optional<platform::IndexPath>& to) override {
        EXPECT_TRUE(inBatch_) << "a change outside will/did";
        static const std::map<ChangeType, std::string> names = {{ChangeType::Insert, "insert"},
                                                                {ChangeType::Delete, "delete"},
                                                                {ChangeType::Move, "move"},
                                                                {ChangeType::Update, "update"}};
        auto row = [](const std::optional<platform::IndexPath>& ip) {
            if (!ip) return std::string("-");
            EXPECT_EQ(ip->section, 0u);
            return std::to_string(ip->row);
        };
        log.push_back(names.at(type) + " " + row(from) + "/" + row(to) + " " + jobIdOf(object));
        steps_.push_back({type, from ? std::optional(from->row) : std::nullopt,
                          to ? std::optional(to->row) : std::nullopt, jobIdOf(object)});
    }
    void controllerDidChangeContent(platform::FetchedResultsController& controller) override {
        log.push_back("did");
        inBatch_ = false;
        ++batches;
        mirror = replayBatch(mirror, steps_);
        EXPECT_EQ(mirror, jobIds(controller.fetchedObjects())) << "the batch does not lead to the list";
        if (afterBatch) afterBatch();
    }

private:
    bool inBatch_ = false;
    std::vector<BatchStep> steps_;
};

}  // namespace lumora::test
