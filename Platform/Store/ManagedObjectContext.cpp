#include "Platform/Store/ManagedObjectContext.h"

#include <algorithm>
#include <stdexcept>

#include "Platform/Store/EntityDescription.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/PersistentStoreCoordinator.h"
#include "Platform/Store/SqliteStore.h"

// The object graph of a context: identity map, change tracking, keys and the
// relationships found through them, and the delete rules. Fetch, save,
// refresh and merge are in ContextFetchSave.cpp.

namespace platform {

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator)
    : coordinator_(std::move(coordinator)),
      registered_(coordinator_ ? coordinator_->model().entities().size() : 0) {
    if (!coordinator_) throw std::invalid_argument("a data context needs a coordinator");
    changed_.resize(coordinator_->model().entities().size());
}

ManagedObjectContext::~ManagedObjectContext() {
    // One pass: each object learns that its context is gone and is let go
    // at once. A large context's objects lie far apart in memory, and a pass
    // to tell them followed by another to free them missed the cache twice
    // on every one.
    registered_.clear([](ManagedObject& object) { object.context_ = nullptr; });
}

const EntityDescription& ManagedObjectContext::entityOf(std::uint32_t index) const {
    return coordinator_->model().entity(index);
}

std::shared_ptr<ManagedObject> ManagedObjectContext::registered(const ObjectId& id) const {
    return registered_.get(id);
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(std::string_view entityName) {
    const auto& e = coordinator_->model().entity(entityName);
    auto object = e.make();
    object->entity_ = &e;
    object->id_ = ObjectId{e.index(), coordinator_->nextKey(e.index())};
    object->values_ = SlotValues(e.slotCount());
    // A new key: nothing can point here yet, so every list starts known.
    object->related_.reset(true);
    object->state_ = ManagedObject::State::Inserted;
    object->inStore_ = false;
    object->context_ = this;
    registered_.insert(object->id_, object);
    changed_[e.index()].insert(object.get());
    return object;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::materialize(const EntityDescription& e, StoredRow row) {
    ObjectId id{e.index(), row.key};
    if (auto existing = registered(id)) return existing;
    auto object = e.make();
    object->entity_ = &e;
    object->id_ = id;
    // The row's own storage becomes the values: one allocation less per
    // object read (a large reconcile reads tens of thousands).
    object->values_ = std::move(row.values);
    object->state_ = ManagedObject::State::Clean;
    object->inStore_ = true;
    object->context_ = this;
    registered_.insert(id, object);
    // Not indexed by the keys it holds: the store already answers which rows
    // point where, and a list is read from the store before the index is
    // looked at (the index only has to add the objects that point elsewhere
    // than their rows, which a change indexes). A large reconcile reads tens
    // of thousands of rows and changes few.
    return object;
}

void ManagedObjectContext::indexReferences(ManagedObject& object, bool add) {
    const auto& e = *object.entity_;
    for (std::size_t s = e.attributes().size(); s < e.slotCount(); ++s) indexReference(object, s, add);
}

void ManagedObjectContext::indexReference(ManagedObject& object, std::size_t slot, bool add) {
    auto key = keyIn(object.values_[slot]);
    if (!key) return;
    const auto& e = *object.entity_;
    RefKey ref{e.index(), e.relationshipOfSlot(slot), *key};
    if (add) {
        auto& holders = references_[ref];
        if (holders.empty()) holders.reserve(4);
        holders.push_back(&object);
        return;
    }
    auto it = references_.find(ref);
    if (it == references_.end()) return;
    auto& holders = it->second;
    if (auto found = std::find(holders.begin(), holders.end(), &object); found != holders.end()) {
        *found = holders.back();
        holders.pop_back();
    }
    if (holders.empty()) references_.erase(it);
}

void ManagedObjectContext::unregisterObject(ManagedObject& object) {
    indexReferences(object, false);
    changed_[object.entity_->index()].erase(&object);
    // Kept until the object has let go of its context.
    auto keep = registered_.erase(object.id_);
    object.context_ = nullptr;
}

void ManagedObjectContext::markChanged(ManagedObject& object) {
    if (object.state_ == ManagedObject::State::Clean) object.state_ = ManagedObject::State::Updated;
    changed_[object.entity_->index()].insert(&object);
}

void ManagedObjectContext::setValue(ManagedObject& object, std::size_t slot, Value value) {
    if (object.values_[slot] == value) return;
    object.values_.setChanged(slot, std::move(value));
    markChanged(object);
}

void ManagedObjectContext::setKey(ManagedObject& object, std::size_t relationship,
                                  const ManagedObject* target) {
    const auto& r = object.entity_->relationships().at(relationship);
    auto old = keyIn(object.values_.at(r.slot));
    std::optional<std::int64_t> now;
    if (target) now = target->id_.key;
    if (old == now) return;
    bool hasInverse = r.inverseIndex != SIZE_MAX;
    if (old) {
        if (auto* previous = registered_.find({r.destinationIndex, *old}); previous && hasInverse) {
            if (auto* list = previous->related_.known(r.inverseIndex)) list->keys.erase(object.id_.key);
            if (previous->state_ != ManagedObject::State::Deleted) markChanged(*previous);
        }
    }
    indexReference(object, r.slot, false);
    object.values_.setChanged(r.slot, now ? Value(*now) : Value());
    indexReference(object, r.slot, true);
    markChanged(object);
    if (target && hasInverse) {
        auto& next = const_cast<ManagedObject&>(*target);
        if (auto* list = next.related_.known(r.inverseIndex)) list->keys.insert(object.id_.key);
        if (next.state_ != ManagedObject::State::Deleted) markChanged(next);
    }
}

std::shared_ptr<ManagedObject> ManagedObjectContext::followKey(const ManagedObject& from,
                                                               std::size_t relationship) {
    const auto& r = from.entity_->relationships().at(relationship);
    auto key = keyIn(from.values_.at(r.slot));
    if (!key) return nullptr;
    return objectWithId({r.destinationIndex, *key});
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::relatedObjects(const ManagedObject& to,
                                                                                 std::size_t relationship) {
    const auto& r = to.entity_->relationships().at(relationship);
    if (r.joined()) return linkedObjects(to, relationship);
    const auto& dest = entityOf(r.destinationIndex);
    const auto& inverse = dest.relationships().at(r.inverseIndex);
    auto pointsHere = [&](const ManagedObject& o) {
        auto key = keyIn(o.values_[inverse.slot]);
        return key && *key == to.id_.key;
    };
    auto& list = to.related_[relationship];
    if (!list.loaded) {
        std::vector<std::int64_t> keys;
        std::vector<StoredRow> rows;
        if (to.inStore_) {
            auto lock = coordinator_->lockStore();
            if (auto* store = coordinator_->store())
                store->select(
                    dest, {}, "t0.\"" + inverse.name + "\" = ?", {Value(to.id_.key)}, 0,
                    [&](SqliteStore::Row&& row) { rows.push_back(std::move(row)); }, nullptr);
        }
        // The context's own view wins over the store's: a row read here that
        // this context re-pointed elsewhere is left out, and the index adds
        // the ones it pointed here.
        for (auto& row : rows) {
            auto o = materialize(dest, std::move(row));
            if (pointsHere(*o)) keys.push_back(o->id_.key);
        }
        if (auto it = references_.find({dest.index(), r.inverseIndex, to.id_.key}); it != references_.end())
            for (auto* o : it->second) keys.push_back(o->id_.key);
        list.keys = KeySet(std::move(keys));
        list.loaded = true;
    }
    return liveObjects(dest.index(), list.keys, pointsHere);
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::liveObjects(
    std::uint32_t entity, const KeySet& keys, const std::function<bool(const ManagedObject&)>& keep) const {
    std::vector<std::shared_ptr<ManagedObject>> out;
    out.reserve(keys.size());
    for (auto key : keys) {
        auto o = registered({entity, key});
        if (o && o->state_ != ManagedObject::State::Deleted && (!keep || keep(*o)))
            out.push_back(std::move(o));
    }
    return out;
}

void ManagedObjectContext::clearRelatedCaches() {
    registered_.forEach([](ManagedObject& object) {
        if (object.inStore_) object.related_.forgetAll();
    });
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object) {
    if (!object || object->context_ != this || object->state_ == ManagedObject::State::Deleted) return;
    object->state_ = ManagedObject::State::Deleted;
    changed_[object->entity_->index()].insert(object.get());
    const auto& e = *object->entity_;
    for (std::size_t i = 0; i < e.relationships().size(); ++i) {
        const auto& r = e.relationships()[i];
        if (r.stored()) {
            if (r.deleteRule == DeleteRule::Cascade) {
                deleteObject(followKey(*object, i));
            } else if (auto key = keyIn(object->values_[r.slot])) {
                if (auto target = registered({r.destinationIndex, *key});
                    target && target->state_ != ManagedObject::State::Deleted)
                    markChanged(*target);
            }
            continue;
        }
        if (r.joined()) {
            // The store drops the links with the row; the other ends change,
            // which matters only where they can see it.
            if (r.deleteRule != DeleteRule::Cascade && r.inverseIndex == SIZE_MAX) continue;
            for (const auto& other : linkedObjects(*object, i)) {
                if (r.deleteRule == DeleteRule::Cascade)
                    deleteObject(other);
                else if (r.inverseIndex != SIZE_MAX)
                    markChanged(*other);
            }
            continue;
        }
        for (const auto& other : relatedObjects(*object, i)) {
            if (r.deleteRule == DeleteRule::Cascade)
                deleteObject(other);
            else
                setKey(*other, r.inverseIndex, nullptr);
        }
    }
    markLinkSourcesOf(*object);
}

bool ManagedObjectContext::hasChanges() const {
    for (const auto& set : changed_)
        if (!set.empty()) return true;
    return false;
}

namespace {

template <class Lists>
std::vector<std::shared_ptr<ManagedObject>> collect(const Lists& changed,
                                                    bool (ManagedObject::*test)() const) {
    std::vector<std::shared_ptr<ManagedObject>> out;
    for (const auto& set : changed)
        for (auto* o : set)
            if ((o->*test)()) out.push_back(o->shared_from_this());
    return out;
}

}  // namespace

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::insertedObjects() const {
    return collect(changed_, &ManagedObject::isInserted);
}
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::updatedObjects() const {
    return collect(changed_, &ManagedObject::isUpdated);
}
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::deletedObjects() const {
    return collect(changed_, &ManagedObject::isDeleted);
}

}  // namespace platform
