/*
 * Keeps the result of a fetch request in objects_ and turns the context's change announcements
 * into row-by-row calls on a delegate. performFetch registers one observer and fills the list;
 * from then on contextChanged drops announcements that don't matter, fetches again and hands the
 * new list to report. That compares identifiers through fetchedResultsDiff, swaps the list in and
 * replays the steps. Announcements arriving during a report are gathered in waiting_ and handled
 * by the same loop.
 */
#include "Platform/Store/FetchedResultsController.h"

#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "Platform/Store/EntityDescription.h"
#include "Platform/Store/FetchedResultsDiff.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/PersistentStoreCoordinator.h"

namespace platform {

FetchedResultsController::FetchedResultsController(FetchRequest request,
                                                   std::shared_ptr<ManagedObjectContext> context,
                                                   std::optional<std::string> cacheName)
    : request_(std::move(request)), context_(std::move(context)), cacheName_(std::move(cacheName)) {
    if (!context_) throw std::invalid_argument("a fetched-results controller needs a data context");
}

FetchedResultsController::~FetchedResultsController() {
    if (observer_) context_->removeChangesObserver(*observer_);
}

bool FetchedResultsController::performFetch(StoreError* error) {
    if (!observer_) {
        // The controller owns the context and the context keeps this callback, so capturing a
        // shared_ptr here would form a cycle and neither would be freed. weak_from_this is expired
        // when no shared_ptr owns the controller.
        std::weak_ptr<FetchedResultsController> weak = weak_from_this();
        if (weak.expired())
            throw std::logic_error("a fetched-results controller must be held by a std::shared_ptr");
        observer_ = context_->addChangesObserver([weak](const ContextChanges& changes) {
            if (auto self = weak.lock()) self->contextChanged(changes);
        });
    }
    // A local error lets a failure be noticed even when the caller passed null.
    StoreError failure;
    objects_ = context_->executeFetchRequest(request_, &failure);
    // Set even when the fetch failed, so later changes are still followed: once a refetch
    // succeeds, its rows reach the delegate as inserts against the empty list.
    fetched_ = true;
    if (failure != StoreError{}) {
        objects_.clear();
        if (error) *error = failure;
        return false;
    }
    return true;
}

std::shared_ptr<ManagedObject> FetchedResultsController::objectAtIndexPath(const IndexPath& ip) const {
    if (!fetched_ || ip.section != 0 || ip.row >= objects_.size())
        throw std::out_of_range("no object at index path " + std::to_string(ip.section) + "." +
                                std::to_string(ip.row) + " (" + std::to_string(objects_.size()) +
                                " fetched objects)");
    return objects_[ip.row];
}

std::optional<IndexPath> FetchedResultsController::indexPathForObject(const ManagedObject& object) const {
    for (std::size_t row = 0; row < objects_.size(); ++row)
        if (objects_[row]->objectId() == object.objectId()) return IndexPath{0, row};
    return std::nullopt;
}

std::vector<FetchedResultsSectionInfo> FetchedResultsController::sections() const {
    // The section gets its own copy of the pointers, so one handed out earlier does not follow
    // later changes.
    if (!fetched_) return {};
    return {FetchedResultsSectionInfo{"", objects_}};
}

bool FetchedResultsController::concerns(const ContextChanges& changes) const {
    const auto* entity = context_->persistentStoreCoordinator()->model().findEntity(request_.entityName);
    if (!entity) return false;
    // One matching identifier in any of the three lists is enough; whether the row satisfies the
    // predicate is left to the refetch and the diff.
    for (const auto* ids : {&changes.inserted, &changes.updated, &changes.deleted})
        for (const auto& id : *ids)
            if (id.entity == entity->index()) return true;
    return false;
}

void FetchedResultsController::contextChanged(const ContextChanges& changes) {
    if (!fetched_ || delegate_.expired() || !concerns(changes)) return;
    if (reporting_) {
        // Told once the report in progress ends, against the list it leaves.
        if (!waiting_) waiting_.emplace();
        // Several announcements merge into one set. A row may end up in more than one list, which
        // is harmless because the diff takes only the updated identifiers from it and finds
        // inserts and deletes by comparing the lists.
        auto& w = *waiting_;
        w.inserted.insert(w.inserted.end(), changes.inserted.begin(), changes.inserted.end());
        w.updated.insert(w.updated.end(), changes.updated.begin(), changes.updated.end());
        w.deleted.insert(w.deleted.end(), changes.deleted.begin(), changes.deleted.end());
        return;
    }
    // Alive until the report ends, whatever the delegate does meanwhile.
    auto self = shared_from_this();
    reporting_ = true;
    ContextChanges next = changes;
    try {
        for (;;) {
            StoreError failure;
            auto now = context_->executeFetchRequest(request_, &failure);
            // A failed fetch tells nothing: the list stays as the delegate knows it.
            if (failure == StoreError{}) report(std::move(now), next);
            if (!waiting_) break;
            next = std::move(*waiting_);
            // A moved-from optional still holds a value, so without the reset the loop would never
            // see waiting_ as empty.
            waiting_.reset();
        }
    } catch (...) {
        // If a delegate call throws and the flag stayed set, every later change would be queued
        // and none reported.
        reporting_ = false;
        waiting_.reset();
        throw;
    }
    reporting_ = false;
}

void FetchedResultsController::report(std::vector<std::shared_ptr<ManagedObject>> now,
                                      const ContextChanges& changes) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    std::vector<ObjectId> before, after;
    before.reserve(objects_.size());
    after.reserve(now.size());
    for (const auto& o : objects_) before.push_back(o->objectId());
    for (const auto& o : now) after.push_back(o->objectId());
    const std::unordered_set<ObjectId, ObjectIdHash> updated(changes.updated.begin(), changes.updated.end());
    const auto steps = fetchedResultsDiff(before, after, updated);
    if (steps.empty()) {
        // The identifiers and their order are the same here, but the fetch may have returned
        // different object pointers, so the new list is still taken.
        objects_ = std::move(now);
        return;
    }
    // The list changes before anybody is told, so that a delegate reading
    // the controller (a table asking its counts) sees the new one.
    auto old = std::exchange(objects_, std::move(now));
    auto row = [](const std::optional<std::size_t>& at) -> std::optional<IndexPath> {
        if (!at) return std::nullopt;
        return IndexPath{0, *at};
    };
    delegate->controllerWillChangeContent(*this);
    for (const auto& step : steps) {
        // A delete has no new row, so its object comes from the old list. With A, B, C becoming A,
        // C, D and C updated, the steps are: delete B from 1 (old[1]), insert D at 2
        // (objects_[2]), update C from 2 to 1 (objects_[1]).
        const auto& object = step.to ? objects_[*step.to] : old[*step.from];
        delegate->controllerDidChangeObjectAtIndexPathForChangeTypeNewIndexPath(*this, object, row(step.from),
                                                                                step.type, row(step.to));
    }
    delegate->controllerDidChangeContent(*this);
}

}  // namespace platform
