/*
 * Collects entities and fetch templates while a model is built, then ties the entities together by
 * turning the names in their relationships into indexes. An entity's index is its position in the
 * order of adding. finalize makes three passes whose order matters: it resolves destinations and
 * inverses, picks join tables for links that no key column can hold, then gives the remaining
 * to-one keys their slots. The two later passes read the indexes set by the first.
 */
#include "Platform/Store/ManagedObjectModel.h"

#include <stdexcept>
#include <tuple>

namespace platform {

ManagedObjectModel::ManagedObjectModel(std::string identifier, int version)
    : identifier_(std::move(identifier)), version_(version) {}

// The index is the entity count before the push, so the first entity gets 0 and entity(index) can
// look it up by position. Each entity is allocated on its own, so the returned reference stays
// valid while further entities are added.
EntityDescription& ManagedObjectModel::addEntity(std::string name, EntityDescription::Factory factory) {
    if (finalized_) throw std::logic_error("model already finalised");
    if (findEntity(name)) throw std::logic_error("duplicate entity " + name);
    entities_.push_back(std::make_unique<EntityDescription>(
        std::move(name), static_cast<std::uint32_t>(entities_.size()), std::move(factory)));
    return *entities_.back();
}

// Setting a name again replaces its template. The entity name is stored as given and not looked up
// here.
void ManagedObjectModel::setFetchRequestTemplate(std::string name, std::string entity, Predicate predicate) {
    templates_.insert_or_assign(std::move(name), Template{std::move(entity), std::move(predicate)});
}

const EntityDescription* ManagedObjectModel::findEntity(std::string_view name) const {
    for (const auto& e : entities_)
        if (e->name() == name) return e.get();
    return nullptr;
}

const EntityDescription& ManagedObjectModel::entity(std::string_view name) const {
    if (const auto* e = findEntity(name)) return *e;
    throw std::invalid_argument("unknown entity " + std::string(name));
}

// A second call does nothing. A throw part way leaves finalized_ false, with some relationships
// already resolved.
void ManagedObjectModel::finalize() {
    if (finalized_) return;
    for (auto& e : entities_) {
        for (auto& r : e->mutableRelationships()) {
            // Destinations are resolved only now, so entities may be added in any order and may
            // refer to each other in a circle.
            const auto* dest = findEntity(r.destination);
            if (!dest) throw std::logic_error("unknown destination " + r.destination);
            r.destinationIndex = dest->index();
            // Without an inverse, inverseIndex is left alone; the later passes read SIZE_MAX there
            // as "no inverse".
            if (r.inverse.empty()) continue;
            auto inv = dest->relationshipIndex(r.inverse);
            if (!inv) throw std::logic_error("unknown inverse " + r.destination + "." + r.inverse);
            const auto& ir = dest->relationships()[*inv];
            // Both sides must name each other: if Note.tags has the inverse Tag.notes, then
            // Tag.notes must have the inverse tags and the destination Note.
            if (ir.inverse != r.name || ir.destination != e->name())
                throw std::logic_error("inverse mismatch at " + e->name() + "." + r.name);
            r.inverseIndex = *inv;
        }
    }
    // Links that no single key column can hold go to a join table: a to-many
    // without an inverse (its table's source is the owner), and a
    // many-to-many (the side first by entity and name is the source; both
    // sides share the table).
    for (auto& e : entities_) {
        for (auto& r : e->mutableRelationships()) {
            if (!r.toMany) continue;
            if (r.inverseIndex == SIZE_MAX) {
                r.joinTable = "_" + e->name() + "_" + r.name;
                r.joinSource = true;
            } else if (const auto& ir = entity(r.destinationIndex).relationships()[r.inverseIndex];
                       ir.toMany) {
                // With a single relationship as both ends, the table could not tell its source
                // side from its destination side.
                if (&ir == &r)
                    throw std::logic_error("to-many " + e->name() + "." + r.name + " is its own inverse");
                // Both sides make the same comparison and so agree on one table. For Note.tags and
                // Tag.notes, "Note" sorts before "Tag": Note.tags is the source and both sides get
                // "_Note_tags".
                r.joinSource = std::tie(e->name(), r.name) <= std::tie(r.destination, ir.name);
                r.joinTable =
                    r.joinSource ? "_" + e->name() + "_" + r.name : "_" + r.destination + "_" + ir.name;
            } else {
                continue;
            }
            if (findEntity(r.joinTable))
                throw std::logic_error("join table " + r.joinTable + " is an entity's name");
        }
    }
    // Key slots follow the attributes: with three attributes and two stored to-one keys, the keys
    // get slots 3 and 4 and the slot count is 5. To-many relationships take no slot.
    for (auto& e : entities_) {
        std::size_t slot = e->attributes().size();
        for (std::size_t i = 0; i < e->relationships().size(); ++i) {
            auto& r = e->mutableRelationships()[i];
            if (r.toMany) continue;
            // A to-one side holds the key unless its inverse is to-one as well; then storesKey
            // decides, and exactly one of the two sides must set it.
            bool holdsKey = true;
            if (r.inverseIndex != SIZE_MAX) {
                const auto& ir = entity(r.destinationIndex).relationships()[r.inverseIndex];
                if (!ir.toMany) {
                    if (r.storesKey == ir.storesKey)
                        throw std::logic_error("one-to-one " + e->name() + "." + r.name +
                                               " needs exactly one side holding the key");
                    holdsKey = r.storesKey;
                }
            }
            if (holdsKey) {
                r.slot = slot++;
                e->mapSlot(i);
            }
        }
        e->setSlotCount(slot);
    }
    // Set last, so that only a model that passed every check counts as finalised.
    finalized_ = true;
}

// The stored predicate is not altered: substituting returns a new one, so a template serves any
// number of requests.
FetchRequest ManagedObjectModel::fetchRequestFromTemplate(
    std::string_view name, const std::map<std::string, Value>& variables) const {
    auto it = templates_.find(name);
    if (it == templates_.end())
        throw std::invalid_argument("unknown fetch request template " + std::string(name));
    return FetchRequest(it->second.entity, it->second.predicate.substituting(variables));
}

// The names come out sorted, as the map keeps them.
std::vector<std::string> ManagedObjectModel::fetchRequestTemplateNames() const {
    std::vector<std::string> names;
    for (const auto& [n, t] : templates_) names.push_back(n);
    return names;
}

}  // namespace platform
