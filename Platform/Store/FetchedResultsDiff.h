#pragma once

#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

#include "Platform/Store/FetchedResultsControllerDelegate.h"
#include "Platform/Store/ObjectId.h"

namespace platform {

// One step from a list of rows to the next: an insert names its place in the
// new list, a delete its place in the old one, a move and an update both.
struct FetchedResultsStep {
    FetchedResultsChangeType type = FetchedResultsChangeType::Update;
    std::optional<std::size_t> from;
    std::optional<std::size_t> to;
    friend bool operator==(const FetchedResultsStep&, const FetchedResultsStep&) = default;
};

// How `after` differs from `before` (rows by identifier, each at most once
// in a list), in the order the delegate hears it: deletes by old place,
// inserts by new place, then moves and updates by new place. The rows found
// in both lists whose order among themselves holds are the most that can
// stay, rows that were not reported updated weighing more than any number of
// updated ones (so a row whose sort key changed is the one that moves, not
// the unchanged rows around it); every other row found in both is a move.
// A row that stayed is an update when `updated` holds it. O(n log n).
std::vector<FetchedResultsStep> fetchedResultsDiff(const std::vector<ObjectId>& before,
                                                   const std::vector<ObjectId>& after,
                                                   const std::unordered_set<ObjectId, ObjectIdHash>& updated);

}  // namespace platform
