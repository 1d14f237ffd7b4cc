#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Store/StoreValue.h"

namespace platform {

class ManagedObject;

// What happens to the rows at the other end of a relationship when the
// object holding it is deleted.
enum class DeleteRule { Nullify, Cascade };

struct AttributeDescription {
    std::string name;
    AttributeType type = AttributeType::String;
    bool indexed = false;  // a fetch template selects on it
};

// A relationship of an entity. A pair with a to-one side keeps its link as a
// key (a column of one table): the to-one side facing a to-many, or the side
// chosen with `storesKey` in a one-to-one pair; the other side is found by
// asking which rows point here. A to-many without an inverse, and both sides
// of a many-to-many, keep their links as rows of a join table instead: one
// key column on the destination could name only one owner, so a second
// owner linking the same row would take it from the first.
struct RelationshipDescription {
    std::string name;
    std::string destination;
    std::string inverse;  // empty: no inverse in the model
    bool toMany = false;
    bool storesKey = false;  // for one-to-one pairs: this side holds the key
    DeleteRule deleteRule = DeleteRule::Nullify;
    // Set by ManagedObjectModel::finalize() for links kept in a join table:
    // its name, and whether this side's key is the table's "source" column
    // (the other side's is "destination").
    std::string joinTable;
    bool joinSource = false;
    bool joined() const { return !joinTable.empty(); }

    // Resolved by ManagedObjectModel::finalize().
    std::uint32_t destinationIndex = 0;
    std::size_t inverseIndex = SIZE_MAX;  // relationship index in the destination
    std::size_t slot = SIZE_MAX;          // value slot when this side holds the key
    bool stored() const { return slot != SIZE_MAX; }
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};

class EntityDescription {
public:
    using Factory = std::function<std::shared_ptr<ManagedObject>()>;

    EntityDescription(std::string name, std::uint32_t index, Factory factory);

    const std::string& name() const { return name_; }
    std::uint32_t index() const { return index_; }

    EntityDescription& addAttribute(std::string name, AttributeType type, bool indexed = false);
    EntityDescription& addToOne(std::string name, std::string destination, std::string inverse,
                                DeleteRule rule = DeleteRule::Nullify, bool storesKey = false);
    EntityDescription& addToMany(std::string name, std::string destination, std::string inverse,
                                 DeleteRule rule = DeleteRule::Nullify);

    const std::vector<AttributeDescription>& attributes() const { return attributes_; }
    const std::vector<RelationshipDescription>& relationships() const { return relationships_; }
    std::vector<RelationshipDescription>& mutableRelationships() { return relationships_; }

    std::optional<std::size_t> attributeIndex(std::string_view name) const;
    std::optional<std::size_t> relationshipIndex(std::string_view name) const;

    // Value slots of an object: every attribute, then every key held here.
    std::size_t slotCount() const { return slotCount_; }
    void setSlotCount(std::size_t n) { slotCount_ = n; }
    // The relationship whose key lives in a slot at or past the attributes.
    std::size_t relationshipOfSlot(std::size_t slot) const {
        return slotRelationship_.at(slot - attributes_.size());
    }
    void mapSlot(std::size_t relationship) { slotRelationship_.push_back(relationship); }

    std::shared_ptr<ManagedObject> make() const { return factory_(); }

private:
    std::string name_;
    std::uint32_t index_;
    Factory factory_;
    std::vector<AttributeDescription> attributes_;
    std::vector<RelationshipDescription> relationships_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> attributeByName_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> relationshipByName_;
    std::vector<std::size_t> slotRelationship_;
    std::size_t slotCount_ = 0;
};

}  // namespace platform
