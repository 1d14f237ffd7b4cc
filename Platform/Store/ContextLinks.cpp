#include <cstdint>
#include <limits>

#include "Platform/Store/EntityDescription.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/PersistentStoreCoordinator.h"
#include "Platform/Store/SqliteStore.h"

// Relationships kept in join tables (a to-many without an inverse, both sides
// of a many-to-many). A link is a row of its table, written by the table's
// source side; until a save, the context keeps the links it added or removed
// in linkEdits_ and lays them over the store's rows whenever a list is read,
// so that a list looked up afresh after a merge keeps this context's changes.

namespace platform {

namespace {

constexpr std::int64_t kNoKey = std::numeric_limits<std::int64_t>::min();

}  // namespace

ManagedObjectContext::LinkEdit ManagedObjectContext::linkEditKey(const ManagedObject& owner,
                                                                 std::size_t relationship,
                                                                 std::int64_t otherKey) const {
    const auto& r = owner.entity_->relationships().at(relationship);
    if (r.joinSource) return {owner.entity_->index(), relationship, owner.id_.key, otherKey};
    return {r.destinationIndex, r.inverseIndex, otherKey, owner.id_.key};
}

void ManagedObjectContext::forEachLinkEdit(const ManagedObject& owner, std::size_t relationship,
                                           const std::function<void(std::int64_t, bool)>& visit) const {
    const auto& r = owner.entity_->relationships().at(relationship);
    if (r.joinSource) {
        const std::uint32_t entity = owner.entity_->index();
        for (auto it = linkEdits_.lower_bound({entity, relationship, owner.id_.key, kNoKey});
             it != linkEdits_.end() && std::get<0>(it->first) == entity &&
             std::get<1>(it->first) == relationship && std::get<2>(it->first) == owner.id_.key;
             ++it)
            visit(std::get<3>(it->first), it->second);
        return;
    }
    // The owner is the destination side: its edits are spread over the sources.
    for (auto it = linkEdits_.lower_bound({r.destinationIndex, r.inverseIndex, kNoKey, kNoKey});
         it != linkEdits_.end() && std::get<0>(it->first) == r.destinationIndex &&
         std::get<1>(it->first) == r.inverseIndex;
         ++it)
        if (std::get<3>(it->first) == owner.id_.key) visit(std::get<2>(it->first), it->second);
}

KeySet ManagedObjectContext::storedLinks(const ManagedObject& object, const EntityDescription& entity,
                                         const std::string& joinTable, bool rowsAreSources) {
    std::vector<SqliteStore::Row> rows;
    if (object.inStore_) {
        auto lock = coordinator_->lockStore();
        if (auto* store = coordinator_->store())
            store->selectLinked(
                entity, joinTable, rowsAreSources, object.id_.key,
                [&](SqliteStore::Row&& row) { rows.push_back(std::move(row)); }, nullptr);
    }
    std::vector<std::int64_t> keys;
    keys.reserve(rows.size());
    for (auto& row : rows) keys.push_back(materialize(entity, std::move(row))->id_.key);
    return KeySet(std::move(keys));
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::linkedObjects(const ManagedObject& owner,
                                                                                std::size_t relationship) {
    const auto& r = owner.entity_->relationships().at(relationship);
    const auto& dest = entityOf(r.destinationIndex);
    auto& list = owner.related_[relationship];
    if (!list.loaded) {
        auto keys = storedLinks(owner, dest, r.joinTable, !r.joinSource);
        forEachLinkEdit(owner, relationship, [&](std::int64_t other, bool linked) {
            if (linked)
                keys.insert(other);
            else
                keys.erase(other);
        });
        list.keys = std::move(keys);
        list.loaded = true;
    }
    return liveObjects(dest.index(), list.keys);
}

void ManagedObjectContext::setLink(ManagedObject& owner, std::size_t relationship, ManagedObject& target,
                                   bool linked) {
    linkedObjects(owner, relationship);  // the list must be known to tell a change from a repeat
    auto& list = owner.related_[relationship];
    if ((list.keys.count(target.id_.key) != 0) == linked) return;
    linkEdits_[linkEditKey(owner, relationship, target.id_.key)] = linked;
    if (linked)
        list.keys.insert(target.id_.key);
    else
        list.keys.erase(target.id_.key);
    markChanged(owner);
    const auto& r = owner.entity_->relationships()[relationship];
    if (r.inverseIndex == SIZE_MAX) return;
    if (auto* back = target.related_.known(r.inverseIndex)) {
        if (linked)
            back->keys.insert(owner.id_.key);
        else
            back->keys.erase(owner.id_.key);
    }
    if (target.state_ != ManagedObject::State::Deleted) markChanged(target);
}

// A row that is deleted leaves the lists of the owners linking to it without
// an inverse: they change too, and are saved (and reported) as updated.
void ManagedObjectContext::markLinkSourcesOf(ManagedObject& deleted) {
    for (const auto& e : coordinator_->model().entities()) {
        const auto& relationships = e->relationships();
        for (std::size_t i = 0; i < relationships.size(); ++i) {
            const auto& r = relationships[i];
            if (!r.joined() || r.inverseIndex != SIZE_MAX || r.destinationIndex != deleted.entity_->index())
                continue;
            auto sources = storedLinks(deleted, *e, r.joinTable, true);
            for (auto it = linkEdits_.lower_bound({e->index(), i, kNoKey, kNoKey});
                 it != linkEdits_.end() && std::get<0>(it->first) == e->index() &&
                 std::get<1>(it->first) == i;
                 ++it) {
                if (std::get<3>(it->first) != deleted.id_.key) continue;
                if (it->second)
                    sources.insert(std::get<2>(it->first));
                else
                    sources.erase(std::get<2>(it->first));
            }
            for (auto key : sources)
                if (auto o = registered({e->index(), key}); o && o->state_ != ManagedObject::State::Deleted)
                    markChanged(*o);
        }
    }
}

bool ManagedObjectContext::dropLinkEditsOf(const ManagedObject& object) {
    bool dropped = false;
    const std::uint32_t entity = object.entity_->index();
    for (auto it = linkEdits_.begin(); it != linkEdits_.end();) {
        const auto& [sourceEntity, relationship, source, destination] = it->first;
        const auto& r = entityOf(sourceEntity).relationships()[relationship];
        bool mine =
            (sourceEntity == entity && source == object.id_.key) ||
            (r.inverseIndex != SIZE_MAX && r.destinationIndex == entity && destination == object.id_.key);
        if (mine) {
            it = linkEdits_.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    return dropped;
}

void ManagedObjectContext::forgetLinkedLists() {
    registered_.forEach([](ManagedObject& object) {
        const auto& relationships = object.entity_->relationships();
        for (std::size_t i = 0; i < relationships.size(); ++i)
            if (relationships[i].joined()) object.related_.forget(i);
    });
}

bool ManagedObjectContext::writeLinkEdits(SqliteStore& store,
                                          const std::function<bool(const ObjectId&)>& exists,
                                          StoreError* error) {
    for (const auto& [edit, linked] : linkEdits_) {
        const auto& [entity, relationship, source, destination] = edit;
        const auto& r = entityOf(entity).relationships()[relationship];
        // A link to a row deleted here or by another context is dropped, as
        // a key to such a row is cleared.
        if (linked && !(exists({entity, source}) && exists({r.destinationIndex, destination}))) continue;
        if (!store.writeLink(r.joinTable, source, destination, linked, error)) return false;
    }
    return true;
}

}  // namespace platform
