#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace platform {

// The text of an interface file turned into the one shape the loader
// builds from, {"objects": [...]}: a plain file as written; a variant
// (see InterfaceLoader.h) as its base's tree with the variant's changes
// applied, bases of bases followed. Only the variant's own shape is checked
// here; the tree it yields is checked by the loader like any file's.
class InterfaceDocument {
public:
    InterfaceDocument() = delete;

    // `folder` holds the files variants name as their base; `name` is the
    // text's own file name when it has one, so that a base naming it again
    // is a cycle.
    static std::optional<Error> read(std::string_view text, const std::filesystem::path& folder,
                                     std::string_view name, nlohmann::json& out);

    // The whole file; nothing when it cannot be read.
    static std::optional<std::string> readFile(const std::filesystem::path& path);

private:
    static std::optional<Error> read(std::string_view text, const std::filesystem::path& folder,
                                     std::vector<std::string>& chain, nlohmann::json& out);
    static std::optional<Error> applyChanges(const nlohmann::json& changes, nlohmann::json& tree);
};

}  // namespace platform
