#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Store/Predicate.h"

namespace platform {

struct SortDescriptor {
    std::string key;  // an attribute of the entity
    bool ascending = true;
};

// What to fetch: every row of the entity that the predicate selects, as the
// fetching context sees them (its unsaved inserts, changes and deletes
// included). Without sort descriptors the order is not defined.
struct FetchRequest {
    std::string entityName;
    std::optional<Predicate> predicate;
    std::vector<SortDescriptor> sortDescriptors;
    std::size_t fetchLimit = 0;  // 0: no limit

    FetchRequest() = default;
    explicit FetchRequest(std::string entity, std::optional<Predicate> p = std::nullopt)
        : entityName(std::move(entity)), predicate(std::move(p)) {}
};

}  // namespace platform
