#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/KeySet.h"
#include "Platform/Store/ObjectId.h"
#include "Platform/Store/SlotValues.h"
#include "Platform/Store/StoreValue.h"

namespace platform {

class EntityDescription;
class ManagedObjectContext;
struct RelationshipDescription;

// One row of an entity as one data context sees it. Objects are made and
// owned by their context (its identity map holds them); an object must only
// be used on the thread that uses its context. When the context goes away,
// the object keeps its values but loses its relationships.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    ManagedObject() = default;
    virtual ~ManagedObject() = default;
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *entity_; }
    const ObjectId& objectId() const { return id_; }
    ManagedObjectContext* managedObjectContext() const { return context_; }

    bool isInserted() const { return state_ == State::Inserted; }
    bool isDeleted() const { return state_ == State::Deleted; }
    bool isUpdated() const { return state_ == State::Updated; }
    bool hasChanges() const { return state_ != State::Clean; }

    // Generic access by the model's names (key-value lookups). Unknown names
    // throw std::invalid_argument.
    Value valueForKey(std::string_view attribute) const;
    void setValueForKey(std::string_view attribute, Value value);
    std::shared_ptr<ManagedObject> objectForKey(std::string_view toOneRelationship) const;
    void setObjectForKey(std::string_view toOneRelationship, const std::shared_ptr<ManagedObject>& object);
    std::vector<std::shared_ptr<ManagedObject>> objectsForKey(std::string_view toManyRelationship) const;
    void addObjectForKey(std::string_view toManyRelationship, const std::shared_ptr<ManagedObject>& object);
    void removeObjectForKey(std::string_view toManyRelationship,
                            const std::shared_ptr<ManagedObject>& object);

protected:
    // Typed helpers for the entity classes: slot and relationship indices are
    // those of the entity description.
    std::optional<std::string> stringAt(std::size_t slot) const;
    std::optional<std::int64_t> integerAt(std::size_t slot) const;
    std::optional<double> doubleAt(std::size_t slot) const;
    std::optional<bool> boolAt(std::size_t slot) const;
    std::optional<StoreDate> dateAt(std::size_t slot) const;
    void setAt(std::size_t slot, Value value);

    std::shared_ptr<ManagedObject> toOneAt(std::size_t relationship) const;
    void setToOneAt(std::size_t relationship, const std::shared_ptr<ManagedObject>& object);
    std::vector<std::shared_ptr<ManagedObject>> toManyAt(std::size_t relationship) const;
    void addToManyAt(std::size_t relationship, const std::shared_ptr<ManagedObject>& object);
    void removeToManyAt(std::size_t relationship, const std::shared_ptr<ManagedObject>& object);

    // Called when the object's unstored members must be forgotten: it is
    // read anew from the store dropping its changes, or its context resets.
    virtual void willTurnIntoFault() {}

    template <class T>
    static std::vector<std::shared_ptr<T>> downcast(
        const std::vector<std::shared_ptr<ManagedObject>>& objects) {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(objects.size());
        for (const auto& o : objects) out.push_back(std::static_pointer_cast<T>(o));
        return out;
    }

private:
    friend class ManagedObjectContext;
    enum class State : std::uint8_t { Clean, Inserted, Updated, Deleted };

    // The rows that point here through the inverse of a relationship whose
    // key this object does not hold, or that a join table links to this one,
    // once asked for (keys of the destination).
    struct RelatedKeys {
        KeySet keys;
        std::uint32_t relationship = 0;
        bool loaded = false;
    };
    // Those lists, kept only for the relationships that have one: a new
    // object knows every list (all empty) and a large insert fills one or
    // two of them, where a list per relationship cost each object hundreds
    // of bytes of empty lists.
    class RelatedLists {
    public:
        // No list kept; those without an entry are known to be empty (a new
        // row), or not yet read.
        void reset(bool known) {
            lists_.clear();
            known_ = known;
        }
        // A relationship's list, made on first use.
        RelatedKeys& operator[](std::size_t relationship) {
            for (auto& list : lists_)
                if (list.relationship == relationship) return list;
            lists_.push_back(RelatedKeys{{}, static_cast<std::uint32_t>(relationship), known_});
            return lists_.back();
        }
        // The list if it is known, else nothing.
        RelatedKeys* known(std::size_t relationship) {
            for (auto& list : lists_)
                if (list.relationship == relationship) return list.loaded ? &list : nullptr;
            return known_ ? &(*this)[relationship] : nullptr;
        }
        // The list must be read again when next asked for.
        void forget(std::size_t relationship) {
            auto& list = (*this)[relationship];
            list.loaded = false;
            list.keys.clear();
        }
        void forgetAll() { reset(false); }

    private:
        std::vector<RelatedKeys> lists_;
        bool known_ = false;
    };

    const Value& slot(std::size_t index) const;
    ManagedObjectContext& requireContext() const;
    // Throws std::logic_error unless the target may be linked through r:
    // an object of this context and of r's destination entity.
    void requireLinkable(const RelationshipDescription& r, const ManagedObject& target) const;

    const EntityDescription* entity_ = nullptr;
    ObjectId id_;
    ManagedObjectContext* context_ = nullptr;
    State state_ = State::Clean;
    bool inStore_ = false;  // the row was in the store at the last save or read
    // Place in its context's list of changed objects of the entity.
    static constexpr std::uint32_t kUnchanged = UINT32_MAX;
    std::uint32_t changedAt_ = kUnchanged;
    SlotValues values_;  // with the marks of the slots that differ from the store
    mutable RelatedLists related_;
};

}  // namespace platform
