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

namespace {

// Whether objects of the entity keep lists of related keys: only the sides
// that do not hold their key do. The others (most rows: the leaves of the
// graph) are spared the allocation.
bool keepsLists(const EntityDescription& e) {
    return std::any_of(e.relationships().begin(), e.relationships().end(),
                       [](const RelationshipDescription& r) { return !r.stored(); });
}

}  // namespace

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator)
    : coordinator_(std::move(coordinator)) {
    if (!coordinator_) throw std::invalid_argument("a data context needs a coordinator");
    changed_.resize(coordinator_->model().entities().size());
}

ManagedObjectContext::~ManagedObjectContext() {
    // One pass: each object learns that its context is gone and is let go
    // at once. A large context's objects lie far apart in memory, and a pass
    // to tell them followed by another to free them missed the cache twice
    // on every one.
    for (auto it = registered_.begin(); it != registered_.end();) {
        it->second->context_ = nullptr;
        it = registered_.erase(it);
    }
}

const EntityDescription& ManagedObjectContext::entityOf(std::uint32_t index) const {
    return coordinator_->model().entity(index);
}

std::shared_ptr<ManagedObject> ManagedObjectContext::registered(const ObjectId& id) const {
    auto it = registered_.find(id);
    return it == registered_.end() ? nullptr : it->second;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(std::string_view entityName) {
    const auto& e = coordinator_->model().entity(entityName);
    auto object = e.make();
    object->entity_ = &e;
    object->id_ = ObjectId{e.index(), coordinator_->nextKey(e.index())};
    object->values_.assign(e.slotCount(), Value());
    object->changed_.assign(e.slotCount(), 0);
    if (keepsLists(e)) {
        object->related_.assign(e.relationships().size(), {});
        // A new key: nothing can point here yet, so every list starts known.
        for (std::size_t i = 0; i < e.relationships().size(); ++i)
            if (!e.relationships()[i].stored()) object->related_[i].loaded = true;
    }
    object->state_ = ManagedObject::State::Inserted;
    object->inStore_ = false;
    object->context_ = this;
    registered_.emplace(object->id_, object);
    changed_[e.index()].insert(object.get());
    return object;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::materialize(const EntityDescription& e,
                                                                 std::vector<Value> row) {
    ObjectId id{e.index(), std::get<std::int64_t>(row.at(0))};
    // One look into the identity map, not one to ask and one to add: in a
    // context of tens of thousands of objects a look is mostly a cache miss.
    auto [slot, added] = registered_.try_emplace(id);
    if (!added) return slot->second;
    std::shared_ptr<ManagedObject> object;
    try {
        object = e.make();
        object->entity_ = &e;
        object->id_ = id;
        // The row's own storage becomes the values, without the key in front:
        // one allocation less per object read (a large reconcile reads tens of
        // thousands).
        row.erase(row.begin());
        object->values_ = std::move(row);
        object->changed_.assign(e.slotCount(), 0);
        if (keepsLists(e)) object->related_.assign(e.relationships().size(), {});
    } catch (...) {
        registered_.erase(slot);
        throw;
    }
    object->state_ = ManagedObject::State::Clean;
    object->inStore_ = true;
    object->context_ = this;
    slot->second = object;
    indexReferences(*object, true);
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
    auto keep = registered(object.id_);
    indexReferences(object, false);
    changed_[object.entity_->index()].erase(&object);
    registered_.erase(object.id_);
    object.context_ = nullptr;
}

void ManagedObjectContext::markChanged(ManagedObject& object) {
    if (object.state_ == ManagedObject::State::Clean) object.state_ = ManagedObject::State::Updated;
    changed_[object.entity_->index()].insert(&object);
}

void ManagedObjectContext::setValue(ManagedObject& object, std::size_t slot, Value value) {
    if (object.values_[slot] == value) return;
    object.values_[slot] = std::move(value);
    object.changed_[slot] = 1;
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
        if (auto previous = registered({r.destinationIndex, *old}); previous && hasInverse) {
            auto& list = previous->related_[r.inverseIndex];
            if (list.loaded) list.keys.erase(object.id_.key);
            if (previous->state_ != ManagedObject::State::Deleted) markChanged(*previous);
        }
    }
    indexReference(object, r.slot, false);
    object.values_[r.slot] = now ? Value(*now) : Value();
    object.changed_[r.slot] = 1;
    indexReference(object, r.slot, true);
    markChanged(object);
    if (target && hasInverse) {
        auto& next = const_cast<ManagedObject&>(*target);
        auto& list = next.related_[r.inverseIndex];
        if (list.loaded) list.keys.insert(object.id_.key);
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
    auto& list = to.related_.at(relationship);
    if (!list.loaded) {
        std::vector<std::int64_t> keys;
        std::vector<SqliteStore::Row> rows;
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
    for (auto& [id, object] : registered_) {
        if (!object->inStore_) continue;
        for (auto& list : object->related_) {
            list.loaded = false;
            list.keys.clear();
        }
    }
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
