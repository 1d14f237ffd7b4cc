/*
 * Builds the property lists of one entity and looks properties up by name. Each add call appends a
 * description to a vector and records its position in a map, so vector and map must grow together
 * for the lookups to return valid indices.
 */
#include "Platform/Store/EntityDescription.h"

#include <stdexcept>

namespace platform {

EntityDescription::EntityDescription(std::string name, std::uint32_t index, Factory factory)
    : name_(std::move(name)), index_(index), factory_(std::move(factory)) {}

EntityDescription& EntityDescription::addAttribute(std::string name, AttributeType type, bool indexed) {
    // Attributes and relationships share one set of names; a clash throws before anything has
    // changed.
    if (attributeByName_.count(name) || relationshipByName_.count(name))
        throw std::logic_error("duplicate property " + name_ + "." + name);
    // The size before the push is the new index: the third attribute gets 2. The map copies the
    // name first because the push moves it away.
    attributeByName_.emplace(name, attributes_.size());
    attributes_.push_back({std::move(name), type, indexed});
    return *this;
}

EntityDescription& EntityDescription::addToOne(std::string name, std::string destination, std::string inverse,
                                               DeleteRule rule, bool storesKey) {
    if (attributeByName_.count(name) || relationshipByName_.count(name))
        throw std::logic_error("duplicate property " + name_ + "." + name);
    relationshipByName_.emplace(name, relationships_.size());
    RelationshipDescription r;
    r.name = std::move(name);
    r.destination = std::move(destination);
    r.inverse = std::move(inverse);
    r.toMany = false;
    r.storesKey = storesKey;
    r.deleteRule = rule;
    relationships_.push_back(std::move(r));
    return *this;
}

EntityDescription& EntityDescription::addToMany(std::string name, std::string destination,
                                                std::string inverse, DeleteRule rule) {
    // addToOne checks the name and appends the entry; storesKey is false because a to-many side
    // holds no key column.
    addToOne(std::move(name), std::move(destination), std::move(inverse), rule, false);
    relationships_.back().toMany = true;
    return *this;
}

std::optional<std::size_t> EntityDescription::attributeIndex(std::string_view name) const {
    auto it = attributeByName_.find(name);
    if (it == attributeByName_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::size_t> EntityDescription::relationshipIndex(std::string_view name) const {
    auto it = relationshipByName_.find(name);
    if (it == relationshipByName_.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform
