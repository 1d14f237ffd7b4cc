#include <algorithm>
#include <utility>
#include <vector>

#include "Platform/Store/ManagedObjectContext.h"

// The changes observers of ManagedObjectContext: who hears what landed in a
// context, and when.

namespace platform {

namespace {

void appendIds(std::vector<ObjectId>& to, const std::vector<ObjectId>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

void appendIds(std::vector<ObjectId>& to, const std::vector<std::shared_ptr<ManagedObject>>& from) {
    for (const auto& o : from) to.push_back(o->objectId());
}

}  // namespace

ManagedObjectContext::ChangesObserverToken ManagedObjectContext::addChangesObserver(
    ChangesObserver observer) {
    std::lock_guard lock(observersMutex_);
    const auto token = nextObserverToken_++;
    changesObservers_.emplace_back(token, std::make_shared<ChangesObserver>(std::move(observer)));
    return token;
}

void ManagedObjectContext::removeChangesObserver(ChangesObserverToken token) {
    std::lock_guard lock(observersMutex_);
    std::erase_if(changesObservers_, [&](const auto& o) { return o.first == token; });
    if (changesObservers_.empty()) unannounced_ = ContextChanges{};
}

void ManagedObjectContext::rememberSaved(const SaveNotification& report) {
    std::lock_guard lock(observersMutex_);
    // Nobody to tell: nothing is kept, so an unobserved context (a task's)
    // gathers no list.
    if (changesObservers_.empty()) return;
    appendIds(unannounced_.inserted, report.inserted);
    appendIds(unannounced_.updated, report.updated);
    appendIds(unannounced_.deleted, report.deleted);
}

void ManagedObjectContext::processPendingChanges() {
    {
        std::lock_guard lock(observersMutex_);
        if (changesObservers_.empty()) return;
    }
    ContextChanges changes;
    appendIds(changes.inserted, insertedObjects());
    appendIds(changes.updated, updatedObjects());
    appendIds(changes.deleted, deletedObjects());
    announceChanges(std::move(changes));
}

void ManagedObjectContext::announceChanges(ContextChanges changes) {
    std::vector<std::shared_ptr<ChangesObserver>> observers;
    {
        std::lock_guard lock(observersMutex_);
        if (changesObservers_.empty()) return;
        // The saves not yet told go first: they happened before the rest.
        ContextChanges all = std::exchange(unannounced_, ContextChanges{});
        appendIds(all.inserted, changes.inserted);
        appendIds(all.updated, changes.updated);
        appendIds(all.deleted, changes.deleted);
        changes = std::move(all);
        for (const auto& o : changesObservers_) observers.push_back(o.second);
    }
    if (changes.empty()) return;
    // Called without the lock, so that an observer may add or remove
    // observers, fetch or save from inside its call.
    for (const auto& o : observers) (*o)(changes);
}

}  // namespace platform
