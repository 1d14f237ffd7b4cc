/*
 * Moves data between a context's objects and the SQLite store. A fetch selects rows, maps them to
 * registered objects and then adds the context's unsaved ones; a save writes the objects listed in
 * changed_ and the link edits in one transaction, then posts the ids so that other contexts can
 * merge them. registered_ maps an id to its one object, while changed_ holds raw pointers per
 * entity and relies on that map to keep them alive. The store lock is taken only around store
 * access, and observers are called after it is released.
 */
#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "Platform/Store/EntityDescription.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/PersistentStoreCoordinator.h"
#include "Platform/Store/SqliteStore.h"
#include "Platform/Store/ValueCompare.h"

// Fetch, save, refresh and merge of ManagedObjectContext.

namespace platform {

namespace {

void report(StoreError* error, int code, std::string text) {
    if (error) *error = StoreError{kStoreErrorDomain, code, std::move(text)};
}

}  // namespace

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::executeFetchRequest(
    const FetchRequest& request, StoreError* error) {
    return fetchLocked(request, error);
}

// Works in two halves: the store answers for rows without unsaved changes here, and the objects in
// changed_ are judged in memory. Only when both are joined can the result be sorted and cut to the
// limit. Every failure returns an empty list, so a caller must look at the error to tell it from
// no match.
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::fetchLocked(const FetchRequest& request,
                                                                              StoreError* error) {
    const auto& model = coordinator_->model();
    const auto* e = model.findEntity(request.entityName);
    if (!e) {
        report(error, kStoreErrorInvalidRequest, "unknown entity " + request.entityName);
        return {};
    }
    std::vector<std::size_t> sortSlots;
    for (const auto& sort : request.sortDescriptors) {
        auto slot = e->attributeIndex(sort.key);
        if (!slot) {
            report(error, kStoreErrorInvalidRequest, "cannot sort " + e->name() + " by " + sort.key);
            return {};
        }
        sortSlots.push_back(*slot);
    }
    // An empty Sql means no condition. toSql() may instead give nothing, which means that the
    // predicate cannot be put into SQL: all rows are then selected and filtered below.
    std::optional<Predicate::Sql> where = Predicate::Sql();
    std::vector<Value> bindings;
    try {
        if (request.predicate) where = request.predicate->toSql(model, *e, bindings);
    } catch (const std::invalid_argument& ex) {
        report(error, kStoreErrorInvalidRequest, ex.what());
        return {};
    }
    // A condition through a key held on the far side is evaluated here.
    const bool filterHere = !where.has_value();
    const auto& pending = changed_[e->index()];
    // The store may cut the list only when nothing later drops, adds or reorders rows. With a
    // limit of 10 and one matching object deleted but not yet saved, a cut in SQL would give 10
    // rows, of which 9 remain, even if an eleventh row matched. Zero means no limit.
    std::size_t sqlLimit =
        (request.fetchLimit && sortSlots.empty() && pending.empty() && !filterHere) ? request.fetchLimit : 0;
    // Rows are collected under the lock and turned into objects after it is released, so
    // predicates do not run while other users of the store wait.
    std::vector<StoredRow> rows;
    {
        auto lock = coordinator_->lockStore();
        auto* store = coordinator_->store();
        if (!store) {
            report(error, kStoreErrorNoStore, "there is no store in this run");
            return {};
        }
        const auto& sql = where ? *where : Predicate::Sql();
        if (!store->select(
                *e, sql.joins, sql.where, bindings, sqlLimit,
                [&](SqliteStore::Row&& row) { rows.push_back(std::move(row)); }, error))
            return {};
    }
    std::vector<std::shared_ptr<ManagedObject>> out;
    try {
        for (auto& row : rows) {
            ObjectId id{e->index(), row.key};
            auto object = registered(id);
            // Objects with unsaved changes are judged by their own values below.
            if (object && object->state_ != ManagedObject::State::Clean) continue;
            // An object already registered keeps the values it has, and the row serves only to
            // find it. This keeps one object per id; fresh stored values come in through a refresh
            // or merge.
            if (!object) object = materialize(*e, std::move(row));
            if (filterHere && !request.predicate->evaluate(*object)) continue;
            out.push_back(std::move(object));
        }
        // Covers inserted objects, which have no row yet, and updated ones whose new values may
        // match where the stored ones did not, or the reverse. The loop above skipped these, so
        // none appears twice.
        for (auto* o : pending) {
            if (o->state_ == ManagedObject::State::Deleted) continue;
            if (request.predicate && !request.predicate->evaluate(*o)) continue;
            out.push_back(o->shared_from_this());
        }
    } catch (const std::invalid_argument& ex) {
        report(error, kStoreErrorInvalidRequest, ex.what());
        return {};
    }
    if (!sortSlots.empty()) {
        // The first descriptor that tells two objects apart decides, and later ones only break
        // ties. Full ties keep their order, with store rows ahead of unsaved objects. The
        // comparison must give false for equals, as std::stable_sort requires a strict ordering.
        std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
            for (std::size_t i = 0; i < sortSlots.size(); ++i) {
                int order = sortOrder(a->values_[sortSlots[i]], b->values_[sortSlots[i]]);
                if (order != 0) return request.sortDescriptors[i].ascending ? order < 0 : order > 0;
            }
            return false;
        });
    }
    if (request.fetchLimit && out.size() > request.fetchLimit) out.resize(request.fetchLimit);
    return out;
}

// Asks the identity map first, so an object with unsaved changes is returned as it stands, and one
// deleted here is hidden even though its row is still stored. Null also covers an unknown entity,
// a missing row and a run without a store.
std::shared_ptr<ManagedObject> ManagedObjectContext::objectWithId(const ObjectId& id) {
    if (id.isNull() || id.entity >= changed_.size()) return nullptr;
    if (auto object = registered(id))
        return object->state_ == ManagedObject::State::Deleted ? nullptr : object;
    std::optional<StoredRow> row;
    {
        auto lock = coordinator_->lockStore();
        if (auto* store = coordinator_->store()) row = store->selectRow(entityOf(id.entity), id.key);
    }
    return row ? materialize(entityOf(id.entity), std::move(*row)) : nullptr;
}

bool ManagedObjectContext::save(StoreError* error) {
    SaveNotification notification;
    if (!saveLocked(error, notification)) return false;
    // A save with nothing to write succeeds with an empty notification, and so does one that only
    // changed links; neither is posted.
    if (!notification.inserted.empty() || !notification.updated.empty() || !notification.deleted.empty()) {
        // Must be done for the context's own observers, because the merge of its own notification
        // passes on no ids and counts on the rows kept here.
        rememberSaved(notification);
        SaveNotificationCenter::shared().post(notification);
    }
    return true;
}

// Runs in a fixed order: clear keys whose target is gone, write the rows, write the links, commit,
// and only then mark the objects clean. A failed write or commit thus leaves the objects listed as
// changed, and the save can be tried again.
bool ManagedObjectContext::saveLocked(StoreError* error, SaveNotification& notification) {
    if (!hasChanges()) return true;
    // The objects changed when the save begins, read in place rather than
    // copied (a large insert's list is hundreds of kilobytes of fresh
    // memory): a key cleared below may add objects after them, which this
    // save leaves alone, and the deleted objects are let go only at the end,
    // so nothing moves meanwhile. The context's identity map keeps them
    // alive.
    std::vector<std::size_t> saving;
    saving.reserve(changed_.size());
    // Indexed by the numeric value of the state, so a further state would need a larger array.
    std::size_t counts[4] = {0, 0, 0, 0};  // by state
    for (const auto& set : changed_) {
        saving.push_back(set.size());
        for (auto* o : set) ++counts[static_cast<std::size_t>(o->state_)];
    }
    // Goes by index up to the recorded sizes, so objects appended during the walk are not visited.
    // A visitor that returns false ends the whole walk, and that false is passed on.
    const auto forEachSaved = [&](auto&& visit) {
        for (std::size_t e = 0; e < changed_.size(); ++e)
            for (std::size_t i = 0; i < saving[e]; ++i)
                if (!visit(changed_[e][i])) return false;
        return true;
    };
    {
        auto lock = coordinator_->lockStore();
        auto* store = coordinator_->store();
        if (!store) {
            report(error, kStoreErrorNoStore, "there is no store in this run");
            return false;
        }
        if (!store->begin(error)) return false;
        // A key may point to a row that another context deleted since it was
        // read: such a key is cleared rather than failing the whole save.
        std::unordered_set<ObjectId, ObjectIdHash> present;
        // Tells whether a key's target will have a row once this save is done. An object deleted
        // in this context counts as gone although its row may still be there. Only positive
        // answers are remembered, which saves a query when many objects point to the same row.
        auto exists = [&](const ObjectId& target) {
            if (present.count(target)) return true;
            const ManagedObject* t = registered_.find(target);
            // A row inserted by this save is there: no need to remember it.
            if (t && t->state_ == ManagedObject::State::Inserted) return true;
            bool found = t ? (t->state_ == ManagedObject::State::Inserted ||
                              (t->state_ != ManagedObject::State::Deleted &&
                               store->rowExists(t->entity(), target.key)))
                           : store->rowExists(entityOf(target.entity), target.key);
            if (found) present.insert(target);
            return found;
        };
        // A separate pass before any write, so that the rows below are written with the cleared
        // keys.
        forEachSaved([&](ManagedObject* o) {
            if (o->state_ == ManagedObject::State::Deleted) return true;
            const auto& e = *o->entity_;
            // Clearing a key keeps its entry (marked): the entries stay put.
            const auto& entries = o->values_.entries();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const auto& entry = entries[i];
                auto key = keyIn(entry.value);
                // Slots below attributes().size() hold attributes and the rest hold relationship
                // keys. Unchanged and empty keys need no check.
                if (entry.slot < e.attributes().size() || !entry.changed || !key) continue;
                std::size_t rel = e.relationshipOfSlot(entry.slot);
                if (!exists({e.relationships()[rel].destinationIndex, *key})) setKey(*o, rel, nullptr);
            }
            return true;
        });
        bool ok = forEachSaved([&](ManagedObject* o) {
            bool written = true;
            const auto& e = *o->entity_;
            switch (o->state_) {
                case ManagedObject::State::Inserted:
                    written = store->insertRow(e, o->id_.key, o->values_, error);
                    break;
                case ManagedObject::State::Updated:
                    written = store->updateRow(e, o->id_.key, o->values_, error);
                    break;
                case ManagedObject::State::Deleted:
                    // An object inserted and deleted between two saves never had a row, so there
                    // is nothing to delete.
                    if (o->inStore_) written = store->deleteRow(e, o->id_.key, error);
                    break;
                case ManagedObject::State::Clean:
                    break;
            }
            return written;
        });
        // Links follow the rows within the same transaction, so a failure here also undoes every
        // row written above.
        if (ok) ok = writeLinkEdits(*store, exists, error);
        if (!ok || !store->commit(error)) {
            store->rollback();
            return false;
        }
    }
    notification.context = this;
    notification.coordinator = coordinator_;
    notification.inserted.reserve(counts[static_cast<std::size_t>(ManagedObject::State::Inserted)]);
    notification.updated.reserve(counts[static_cast<std::size_t>(ManagedObject::State::Updated)]);
    notification.deleted.reserve(counts[static_cast<std::size_t>(ManagedObject::State::Deleted)]);
    std::vector<ManagedObject*> leaving;
    leaving.reserve(counts[static_cast<std::size_t>(ManagedObject::State::Deleted)]);
    forEachSaved([&](ManagedObject* o) {
        switch (o->state_) {
            case ManagedObject::State::Deleted:
                // Other contexts never saw an object without a stored row, so its id is not
                // announced; the object still leaves this context. If two objects are deleted and
                // one was never saved, one id is reported and both are unregistered.
                if (o->inStore_) notification.deleted.push_back(o->id_);
                leaving.push_back(o);
                return true;
            case ManagedObject::State::Inserted:
                notification.inserted.push_back(o->id_);
                break;
            case ManagedObject::State::Updated:
                notification.updated.push_back(o->id_);
                break;
            case ManagedObject::State::Clean:
                break;
        }
        o->state_ = ManagedObject::State::Clean;
        o->inStore_ = true;
        o->values_.clearChanges();
        return true;
    });
    for (auto* o : leaving) unregisterObject(*o);
    for (auto& set : changed_) set.clear();
    linkEdits_.clear();
    return true;
}

// Copies a stored row into the object slot by slot; row.values needs an entry for each slot of the
// entity. With keepChanges, slots carrying unsaved changes are passed over.
void ManagedObjectContext::applyRow(ManagedObject& object, const StoredRow& row, bool keepChanges) {
    const auto& e = *object.entity_;
    for (std::size_t s = 0; s < e.slotCount(); ++s) {
        if (keepChanges && object.values_.changed(s)) continue;
        const Value& stored = row.values[s];
        if (s >= e.attributes().size() && !(object.values_[s] == stored)) {
            // A key moved: the lists on both ends must be looked up again.
            const auto& r = e.relationships()[e.relationshipOfSlot(s)];
            // When a key moves from row 3 to row 7, the inverse lists cached on both are out of
            // date: 3 still lists this object and 7 lacks it. Targets not registered have no
            // cached list, and SIZE_MAX marks a relationship without an inverse. The old key must
            // be read here, before it is overwritten.
            const Value* ends[] = {&object.values_[s], &stored};
            for (const Value* v : ends) {
                auto key = keyIn(*v);
                if (!key || r.inverseIndex == SIZE_MAX) continue;
                if (auto* t = registered_.find({r.destinationIndex, *key}))
                    t->related_.forget(r.inverseIndex);
            }
            // The reference index is keyed by the slot's current value, so the call with false
            // must come before the change and the one with true after it.
            indexReference(object, s, false);
            object.values_.setStored(s, stored);
            indexReference(object, s, true);
        } else {
            object.values_.setStored(s, stored);
        }
    }
}

// With mergeChanges the object takes new stored values around its own edits and keeps its state;
// without it, the edits and link edits are given up. An inserted object is left alone, as it has
// no row to read. If the row is gone, the values stay as they are.
void ManagedObjectContext::refreshObjectMergeChanges(const std::shared_ptr<ManagedObject>& object,
                                                     bool mergeChanges) {
    if (!object || object->context_ != this || object->state_ == ManagedObject::State::Inserted) return;
    std::optional<StoredRow> row;
    {
        auto lock = coordinator_->lockStore();
        if (auto* store = coordinator_->store()) row = store->selectRow(*object->entity_, object->id_.key);
    }
    if (!mergeChanges) {
        object->willTurnIntoFault();
        if (dropLinkEditsOf(*object)) forgetLinkedLists();
    }
    if (!row) return;
    if (mergeChanges) {
        // Keep the object's own changes: the slots it changed keep their
        // values and their marks.
        applyRow(*object, *row, true);
        return;
    }
    applyRow(*object, *row, false);
    // Only Updated is reset here. An object marked Deleted stays so, unless the caller changes its
    // state first, as rollback() does.
    if (object->state_ == ManagedObject::State::Updated) {
        object->state_ = ManagedObject::State::Clean;
        changed_[object->entity_->index()].erase(object.get());
    }
}

void ManagedObjectContext::mergeChangesFromContextDidSaveNotification(const SaveNotification& notification) {
    // Ids mean the same rows only under the same coordinator. A notification without one is
    // accepted.
    if (notification.coordinator && notification.coordinator != coordinator_) return;
    // A row deleted elsewhere takes its object out of this context, even when that object has
    // unsaved changes here.
    for (const auto& id : notification.deleted)
        if (auto object = registered(id)) unregisterObject(*object);
    for (const auto& id : notification.updated) {
        auto object = registered(id);
        // A deletion pending here is kept rather than refreshed by the other context's update.
        if (object && object->state_ != ManagedObject::State::Deleted)
            refreshObjectMergeChanges(object, true);
    }
    // Inserted rows are not loaded here, yet they may belong in lists already looked up, so those
    // lists are dropped before observers hear of the change.
    clearRelatedCaches();
    // A report of this context's own save (the shell queues every save of
    // the coordinator) brings nothing new: its rows were kept for the
    // observers when it saved.
    if (notification.context == this) {
        announceChanges({});
        return;
    }
    announceChanges(ContextChanges{notification.inserted, notification.updated, notification.deleted});
}

void ManagedObjectContext::rollback() {
    linkEdits_.clear();
    // Holds strong references in a list of its own, because the loop below erases from changed_
    // and unregisters objects while it runs.
    std::vector<std::shared_ptr<ManagedObject>> objects;
    for (const auto& set : changed_)
        for (auto* o : set) objects.push_back(o->shared_from_this());
    for (const auto& o : objects) {
        if (!o->inStore_) {
            unregisterObject(*o);
            continue;
        }
        // Set to Clean before the refresh so that a deleted object comes back too; the refresh by
        // itself would leave it Deleted.
        o->state_ = ManagedObject::State::Clean;
        changed_[o->entity_->index()].erase(o.get());
        refreshObjectMergeChanges(o, false);
    }
    clearRelatedCaches();
}

void ManagedObjectContext::reset() {
    // Emptied first, since its raw pointers would dangle once registered_ lets go of the objects.
    for (auto& set : changed_) set.clear();
    registered_.clear([](ManagedObject& object) {
        object.willTurnIntoFault();
        // A caller may still hold the object. With no context it is cut off from this one, and a
        // later refresh request for it returns at once.
        object.context_ = nullptr;
    });
    references_.clear();
    linkEdits_.clear();
}

}  // namespace platform
