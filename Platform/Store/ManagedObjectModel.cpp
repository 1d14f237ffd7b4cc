#include "Platform/Store/ManagedObjectModel.h"

#include <stdexcept>

namespace platform {

ManagedObjectModel::ManagedObjectModel(std::string identifier, int version)
    : identifier_(std::move(identifier)), version_(version) {}

EntityDescription& ManagedObjectModel::addEntity(std::string name, EntityDescription::Factory factory) {
    if (finalized_) throw std::logic_error("model already finalised");
    if (findEntity(name)) throw std::logic_error("duplicate entity " + name);
    entities_.push_back(std::make_unique<EntityDescription>(std::move(name),
                                                            static_cast<std::uint32_t>(entities_.size()),
                                                            std::move(factory)));
    return *entities_.back();
}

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

void ManagedObjectModel::finalize() {
    if (finalized_) return;
    // A to-many without an inverse gets a hidden key on its destination, so
    // that every relationship is the other side of one stored key.
    for (auto& e : entities_) {
        for (std::size_t i = 0; i < e->relationships().size(); ++i) {
            auto& r = e->mutableRelationships()[i];
            if (!r.toMany || !r.inverse.empty()) continue;
            auto* dest = const_cast<EntityDescription*>(findEntity(r.destination));
            if (!dest) throw std::logic_error("unknown destination " + r.destination);
            std::string hiddenName = "_" + e->name() + "_" + r.name;
            r.inverse = hiddenName;
            std::string ownName = r.name;
            dest->addToOne(hiddenName, e->name(), ownName, DeleteRule::Nullify, false);
            dest->mutableRelationships().back().hidden = true;
        }
    }
    for (auto& e : entities_) {
        for (auto& r : e->mutableRelationships()) {
            const auto* dest = findEntity(r.destination);
            if (!dest) throw std::logic_error("unknown destination " + r.destination);
            r.destinationIndex = dest->index();
            if (r.inverse.empty()) continue;
            auto inv = dest->relationshipIndex(r.inverse);
            if (!inv) throw std::logic_error("unknown inverse " + r.destination + "." + r.inverse);
            const auto& ir = dest->relationships()[*inv];
            if (ir.inverse != r.name || ir.destination != e->name())
                throw std::logic_error("inverse mismatch at " + e->name() + "." + r.name);
            r.inverseIndex = *inv;
        }
    }
    for (auto& e : entities_) {
        std::size_t slot = e->attributes().size();
        for (std::size_t i = 0; i < e->relationships().size(); ++i) {
            auto& r = e->mutableRelationships()[i];
            if (r.toMany) {
                if (r.inverseIndex == SIZE_MAX) throw std::logic_error("to-many without inverse " + r.name);
                continue;
            }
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
    finalized_ = true;
}

FetchRequest ManagedObjectModel::fetchRequestFromTemplate(std::string_view name,
                                                          const std::map<std::string, Value>& variables) const {
    auto it = templates_.find(name);
    if (it == templates_.end()) throw std::invalid_argument("unknown fetch request template " + std::string(name));
    return FetchRequest(it->second.entity, it->second.predicate.substituting(variables));
}

std::vector<std::string> ManagedObjectModel::fetchRequestTemplateNames() const {
    std::vector<std::string> names;
    for (const auto& [n, t] : templates_) names.push_back(n);
    return names;
}

}  // namespace platform
