#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Services/DataModel/LMDirectory.h"
#include "Services/Helpers/StringHelper.h"

namespace lumora {

// A value placed between two "/" of a request path. Identifiers come from
// replies and callers: encoded, none can add a segment, a query or a
// fragment of its own.
inline std::string cloudPathSegment(std::string_view value) {
    return StringHelper::stringUrlEncoded(value);
}

// The directory's identifier as a path segment ("" without a directory).
inline std::string directoryPathSegment(const std::shared_ptr<LMDirectory>& directory) {
    return directory ? cloudPathSegment(directory->DirectoryId().value_or("")) : std::string();
}

}  // namespace lumora
