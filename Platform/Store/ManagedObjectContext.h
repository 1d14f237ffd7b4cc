#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "Platform/Store/ContextChanges.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ObjectId.h"
#include "Platform/Store/ObjectTable.h"
#include "Platform/Store/SaveNotification.h"
#include "Platform/Store/StoreError.h"

namespace platform {

class PersistentStoreCoordinator;
class EntityDescription;
class SqliteStore;

// A scratch pad over the store: an identity map (one object per row), the
// unsaved inserts, changes and deletes, and fetches that see them. A context
// is used by one thread at a time; objects move to another context only by
// their ObjectId. Saving always writes the in-memory values over the store's
// (the overwrite merge policy), attribute by attribute, so a save does not
// undo another context's change of an attribute this one did not touch.
//
// Delete rules run when an object is deleted: rows that it owns are deleted
// with it (cascade), other rows that point to it lose the reference (nullify).
class ManagedObjectContext {
public:
    explicit ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator);
    virtual ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    const std::shared_ptr<PersistentStoreCoordinator>& persistentStoreCoordinator() const {
        return coordinator_;
    }

    // A new object of the entity, registered as inserted. Throws
    // std::invalid_argument for an unknown entity.
    std::shared_ptr<ManagedObject> insertNewObject(std::string_view entityName);
    template <class T>
    std::shared_ptr<T> insertNew() {
        return std::static_pointer_cast<T>(insertNewObject(T::kEntityName));
    }

    // The rows selected, as this context sees them. A failure (no store, an
    // SQLite error, a bad request) answers no rows and fills the error.
    virtual std::vector<std::shared_ptr<ManagedObject>> executeFetchRequest(const FetchRequest& request,
                                                                            StoreError* error = nullptr);
    template <class T>
    std::vector<std::shared_ptr<T>> fetch(const FetchRequest& request, StoreError* error = nullptr) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& o : executeFetchRequest(request, error)) out.push_back(std::static_pointer_cast<T>(o));
        return out;
    }

    // This context's object for an identifier: the registered one, else the
    // row read from the store; nothing when there is no such row (or it was
    // deleted in this context).
    std::shared_ptr<ManagedObject> objectWithId(const ObjectId& id);
    template <class T>
    std::shared_ptr<T> objectWithId(const ObjectId& id) {
        return std::dynamic_pointer_cast<T>(objectWithId(id));
    }
    // The same row in this context as an object of another context.
    template <class T>
    std::shared_ptr<T> sameObject(const std::shared_ptr<T>& other) {
        return other ? objectWithId<T>(other->objectId()) : nullptr;
    }

    // Marks an object deleted and runs the delete rules at once.
    void deleteObject(const std::shared_ptr<ManagedObject>& object);

    // Reads the object's stored values again; with mergeChanges its own
    // unsaved changes are kept on top, otherwise they are dropped.
    virtual void refreshObjectMergeChanges(const std::shared_ptr<ManagedObject>& object, bool mergeChanges);

    // Writes every change in one transaction. On failure nothing is written
    // and the changes stay pending. When something was written the did-save
    // notification is posted; a save with no changes succeeds quietly.
    [[nodiscard]] virtual bool save(StoreError* error = nullptr);

    // Brings the saved changes of another context in: rows it updated are
    // refreshed (keeping this context's own changes), rows it deleted leave
    // this context, and relationships are looked up afresh. Then the changes
    // observers hear the report's rows (and this context's own saves not yet
    // announced).
    void mergeChangesFromContextDidSaveNotification(const SaveNotification& notification);

    bool hasChanges() const;
    // Fetches see changes as they are made; this tells the changes observers
    // what changed here since they last heard: the rows this context saved
    // since, and its unsaved changes as they stand (so an unsaved update is
    // told again at the next call). Nothing is told when nothing changed.
    void processPendingChanges();

    // Observers of the changes that land in this context: a merge, and
    // processPendingChanges. A save alone tells nothing (its rows are told
    // at the next of those), so that no observer runs inside a save, under
    // whatever lock the saver holds. Observers run on the thread that merges
    // or processes, which must be the thread that uses the context; one may
    // fetch, and add or remove observers, from inside its call.
    using ChangesObserver = std::function<void(const ContextChanges&)>;
    using ChangesObserverToken = std::uint64_t;
    ChangesObserverToken addChangesObserver(ChangesObserver observer);
    void removeChangesObserver(ChangesObserverToken token);
    // Drops every unsaved change and every registered object.
    void reset();
    void rollback();

    std::vector<std::shared_ptr<ManagedObject>> insertedObjects() const;
    std::vector<std::shared_ptr<ManagedObject>> updatedObjects() const;
    std::vector<std::shared_ptr<ManagedObject>> deletedObjects() const;
    std::size_t registeredObjectCount() const { return registered_.size(); }

    // The context's own lock (recursive), for callers that run a
    // fetch-change-save sequence that must not interleave with another.
    void lock() { ownLock_.lock(); }
    void unlock() { ownLock_.unlock(); }

private:
    friend class ManagedObject;

    // The objects of one entity with unsaved changes, in the order they
    // changed; each knows its place, so it leaves in constant time.
    class ChangedObjects {
    public:
        using const_iterator = std::vector<ManagedObject*>::const_iterator;
        void insert(ManagedObject* object) {
            if (object->changedAt_ != ManagedObject::kUnchanged) return;
            object->changedAt_ = static_cast<std::uint32_t>(objects_.size());
            objects_.push_back(object);
        }
        void erase(ManagedObject* object) {
            const auto at = object->changedAt_;
            if (at == ManagedObject::kUnchanged || at >= objects_.size() || objects_[at] != object) return;
            objects_[at] = objects_.back();
            objects_[at]->changedAt_ = at;
            objects_.pop_back();
            object->changedAt_ = ManagedObject::kUnchanged;
        }
        void clear() {
            for (auto* o : objects_) o->changedAt_ = ManagedObject::kUnchanged;
            objects_.clear();
        }
        bool empty() const { return objects_.empty(); }
        std::size_t size() const { return objects_.size(); }
        ManagedObject* operator[](std::size_t i) const { return objects_[i]; }
        const_iterator begin() const { return objects_.begin(); }
        const_iterator end() const { return objects_.end(); }

    private:
        std::vector<ManagedObject*> objects_;
    };

    struct RefKey {
        std::uint32_t entity;
        std::size_t relationship;
        std::int64_t key;
        bool operator==(const RefKey&) const = default;
    };
    struct RefKeyHash {
        std::size_t operator()(const RefKey& k) const noexcept {
            return std::hash<std::int64_t>()(k.key) * 31 + k.relationship * 131 + k.entity;
        }
    };

    const EntityDescription& entityOf(std::uint32_t index) const;
    std::shared_ptr<ManagedObject> registered(const ObjectId& id) const;
    std::shared_ptr<ManagedObject> materialize(const EntityDescription& entity, StoredRow row);
    void registerObject(const std::shared_ptr<ManagedObject>& object);
    void unregisterObject(ManagedObject& object);
    void indexReferences(ManagedObject& object, bool add);
    void indexReference(ManagedObject& object, std::size_t slot, bool add);
    void markChanged(ManagedObject& object);
    void clearRelatedCaches();
    void applyRow(ManagedObject& object, const StoredRow& row, bool keepChanges);

    // Relationship plumbing used by ManagedObject.
    std::shared_ptr<ManagedObject> followKey(const ManagedObject& from, std::size_t relationship);
    std::vector<std::shared_ptr<ManagedObject>> relatedObjects(const ManagedObject& to,
                                                               std::size_t relationship);
    // The registered, undeleted objects of these keys that pass `keep`.
    std::vector<std::shared_ptr<ManagedObject>> liveObjects(
        std::uint32_t entity, const KeySet& keys,
        const std::function<bool(const ManagedObject&)>& keep = {}) const;
    void setKey(ManagedObject& object, std::size_t relationship, const ManagedObject* target);
    void setValue(ManagedObject& object, std::size_t slot, Value value);

    // Links kept in join tables (ContextLinks.cpp). The context's view of a
    // link list is the store's rows with this context's unsaved link changes
    // on top.
    using LinkEdit = std::tuple<std::uint32_t, std::size_t, std::int64_t, std::int64_t>;
    LinkEdit linkEditKey(const ManagedObject& owner, std::size_t relationship, std::int64_t otherKey) const;
    void forEachLinkEdit(const ManagedObject& owner, std::size_t relationship,
                         const std::function<void(std::int64_t otherKey, bool linked)>& visit) const;
    // Keys of the rows of `entity` that the store links to `object` (read in).
    KeySet storedLinks(const ManagedObject& object, const EntityDescription& entity,
                       const std::string& joinTable, bool rowsAreSources);
    std::vector<std::shared_ptr<ManagedObject>> linkedObjects(const ManagedObject& owner,
                                                              std::size_t relationship);
    void setLink(ManagedObject& owner, std::size_t relationship, ManagedObject& target, bool linked);
    void markLinkSourcesOf(ManagedObject& deleted);
    bool dropLinkEditsOf(const ManagedObject& object);
    void forgetLinkedLists();
    bool writeLinkEdits(SqliteStore& store, const std::function<bool(const ObjectId&)>& exists,
                        StoreError* error);

    std::vector<std::shared_ptr<ManagedObject>> fetchLocked(const FetchRequest& request, StoreError* error);
    bool saveLocked(StoreError* error, SaveNotification& report);
    // Changes observers (ContextObservers.cpp).
    void rememberSaved(const SaveNotification& report);
    void announceChanges(ContextChanges changes);

    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    ObjectTable registered_;
    // Objects with unsaved changes, per entity (inserted, updated, deleted).
    std::vector<ChangedObjects> changed_;
    // Registered objects by the key they hold (entity, relationship, key),
    // in no order. Most keys are held by a handful of objects: an array per
    // key costs one allocation where a hash set costs one per object.
    std::unordered_map<RefKey, std::vector<ManagedObject*>, RefKeyHash> references_;
    // Unsaved changes of join-table links, by the table's source side:
    // (source entity, its relationship, source key, destination key) -> linked.
    std::map<LinkEdit, bool> linkEdits_;
    std::recursive_mutex ownLock_;
    // The changes observers and this context's saves not yet told to them
    // (kept only while somebody observes). A save of the main context may
    // come from a worker holding its lock, so these have a lock of their own.
    mutable std::mutex observersMutex_;
    std::vector<std::pair<ChangesObserverToken, std::shared_ptr<ChangesObserver>>> changesObservers_;
    ChangesObserverToken nextObserverToken_ = 1;
    ContextChanges unannounced_;
};

}  // namespace platform
