#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/EntityDescription.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/Predicate.h"

namespace platform {

// The entities of a store, its named fetch templates and its schema version.
// Built once, finalised, then only read (shared between threads).
class ManagedObjectModel {
public:
    ManagedObjectModel(std::string identifier, int version);

    const std::string& identifier() const { return identifier_; }
    int version() const { return version_; }

    EntityDescription& addEntity(std::string name, EntityDescription::Factory factory);
    void setFetchRequestTemplate(std::string name, std::string entity, Predicate predicate);

    // Resolves destinations and inverses, gives each key its slot and names
    // the join tables; throws std::logic_error on an inconsistent model.
    void finalize();
    bool finalized() const { return finalized_; }

    const std::vector<std::unique_ptr<EntityDescription>>& entities() const { return entities_; }
    const EntityDescription& entity(std::uint32_t index) const { return *entities_.at(index); }
    // Throws std::invalid_argument for a name the model does not know.
    const EntityDescription& entity(std::string_view name) const;
    const EntityDescription* findEntity(std::string_view name) const;

    // A new request made from the named template with the variables bound;
    // throws std::invalid_argument for an unknown template or a missing variable.
    FetchRequest fetchRequestFromTemplate(std::string_view name,
                                          const std::map<std::string, Value>& variables = {}) const;
    std::vector<std::string> fetchRequestTemplateNames() const;

private:
    struct Template {
        std::string entity;
        Predicate predicate;
    };
    std::string identifier_;
    int version_;
    bool finalized_ = false;
    std::vector<std::unique_ptr<EntityDescription>> entities_;
    std::map<std::string, Template, std::less<>> templates_;
};

}  // namespace platform
