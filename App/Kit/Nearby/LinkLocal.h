#pragma once

#include <optional>
#include <string>

namespace lumora {

// An in-memory copy of one link of a location ("PHONE", "MAP", ...), so a
// screen holds no stored object across data-context changes.
struct LinkLocal {
    std::optional<std::string> Type;
    std::optional<std::string> Data;
    std::optional<std::string> Text;
};

}  // namespace lumora
