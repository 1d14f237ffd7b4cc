#pragma once

#include <string>

namespace lumora {

// Number texts of the screens, and new identifiers.
class NumberHelper {
public:
    NumberHelper() = delete;

    // A new UUID in its 36-character upper-case text form.
    static std::string GetUUID();
};

}  // namespace lumora
