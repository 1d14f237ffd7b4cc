#pragma once

#include <memory>
#include <optional>

#include "Platform/UI/IndexPath.h"

namespace platform {

class FetchedResultsController;
class ManagedObject;

// How one fetched object changed, as a table applies it: an insert names its
// row after the change, a delete its row before, a move both, and an update
// both as well (they differ when rows above it came or went).
enum class FetchedResultsChangeType { Insert = 1, Delete = 2, Move = 3, Update = 4 };

// Told by a fetched-results controller when changes that landed in its
// context changed its list: will-change once, then each object's change
// (deletes by old row, inserts by new row, then moves and updates by new
// row), then did-change once; the controller holds the new list from
// will-change on. Nothing is told when the list stayed as it was. A
// controller without a section key keeps its one section from its first
// fetch on, so no section ever comes or goes.
class FetchedResultsControllerDelegate {
public:
    virtual ~FetchedResultsControllerDelegate() = default;
    virtual void controllerWillChangeContent(FetchedResultsController&) {}
    // indexPath: the row before the change (none for an insert); newIndexPath:
    // the row after it (none for a delete).
    virtual void controllerDidChangeObjectAtIndexPathForChangeTypeNewIndexPath(
        FetchedResultsController&, const std::shared_ptr<ManagedObject>& /*object*/,
        const std::optional<IndexPath>& /*indexPath*/, FetchedResultsChangeType /*type*/,
        const std::optional<IndexPath>& /*newIndexPath*/) {}
    virtual void controllerDidChangeContent(FetchedResultsController&) {}
};

}  // namespace platform
