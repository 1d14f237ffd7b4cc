#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Store/ContextChanges.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/FetchedResultsControllerDelegate.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/StoreError.h"
#include "Platform/UI/IndexPath.h"

namespace platform {

// One section of a controller's list.
struct FetchedResultsSectionInfo {
    std::string name;  // "" without a section key
    std::vector<std::shared_ptr<ManagedObject>> objects;
    std::size_t numberOfObjects() const { return objects.size(); }
};

// The rows of a fetch request kept in step with a data context, for a table:
// performFetch reads the list, and whenever changes land in the context (a
// merge of another context's save, processPendingChanges) the controller
// fetches again and tells its delegate how the new list differs from the
// one it held (inserts, deletes, moves and updates with the rows a table
// needs). The list has one section (no section key), present from the first
// fetch on even when empty.
//
// Which changes count, as on the device: a row of the request's entity that
// came, went or changed. A predicate or sort through a relationship is not
// judged again when only the related row changes. An object that kept its
// place among the others is an update when its row was reported updated;
// one whose place among them changed is a move (the fewest such, preferring
// to move rows that were updated).
//
// Without a delegate nothing is tracked: the list stays as last fetched
// until the next performFetch. The delegate is not owned.
//
// Used on the thread of its context (the main context: the main thread),
// held by a std::shared_ptr (performFetch throws std::logic_error
// otherwise): the context's observer holds it only weakly, and it keeps
// itself and its delegate alive while it reports.
class FetchedResultsController : public std::enable_shared_from_this<FetchedResultsController> {
public:
    // cacheName: where a device keeps the section index between runs; here
    // the sections come from the list itself, so the name is only kept.
    FetchedResultsController(FetchRequest request, std::shared_ptr<ManagedObjectContext> context,
                             std::optional<std::string> cacheName = std::nullopt);
    ~FetchedResultsController();
    FetchedResultsController(const FetchedResultsController&) = delete;
    FetchedResultsController& operator=(const FetchedResultsController&) = delete;

    const FetchRequest& fetchRequest() const { return request_; }
    const std::shared_ptr<ManagedObjectContext>& managedObjectContext() const { return context_; }
    const std::optional<std::string>& cacheName() const { return cacheName_; }

    void setDelegate(std::weak_ptr<FetchedResultsControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<FetchedResultsControllerDelegate> delegate() const { return delegate_.lock(); }

    // Reads the list afresh (the delegate is not told) and starts following
    // the context's changes. A failure (an unknown entity or sort key, no
    // store) answers false, fills the error and leaves the list empty.
    bool performFetch(StoreError* error = nullptr);

    // Empty before the first fetch.
    const std::vector<std::shared_ptr<ManagedObject>>& fetchedObjects() const { return objects_; }
    template <class T>
    std::shared_ptr<T> objectAtIndexPathAs(const IndexPath& ip) const {
        return std::dynamic_pointer_cast<T>(objectAtIndexPath(ip));
    }
    // Throws std::out_of_range for a row that is not in the list, as the
    // device raises.
    std::shared_ptr<ManagedObject> objectAtIndexPath(const IndexPath& ip) const;
    // Where the object (matched by identifier) is; nothing when it is not in
    // the list.
    std::optional<IndexPath> indexPathForObject(const ManagedObject& object) const;
    // None before the first fetch, then one.
    std::vector<FetchedResultsSectionInfo> sections() const;

private:
    void contextChanged(const ContextChanges& changes);
    bool concerns(const ContextChanges& changes) const;
    void report(std::vector<std::shared_ptr<ManagedObject>> now, const ContextChanges& changes);

    FetchRequest request_;
    std::shared_ptr<ManagedObjectContext> context_;
    std::optional<std::string> cacheName_;
    std::weak_ptr<FetchedResultsControllerDelegate> delegate_;
    std::vector<std::shared_ptr<ManagedObject>> objects_;
    bool fetched_ = false;
    std::optional<ManagedObjectContext::ChangesObserverToken> observer_;
    // A change that lands while the delegate is being told (its calls may
    // merge or process changes) waits until the report ends.
    bool reporting_ = false;
    std::optional<ContextChanges> waiting_;
};

}  // namespace platform
