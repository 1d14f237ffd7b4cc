#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// ASCII case folding is enough for what these compare: directory types,
// versions and capability names of the protocol.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) {
            return false;
        }
    }
    return true;
}

inline bool equalsIgnoringCase(const std::string& a, std::string_view b) {
    return equalsIgnoringCase(std::string_view(a), b);
}

// A missing text equals nothing but "".
inline bool equalsIgnoringCase(const std::optional<std::string>& a, std::string_view b) {
    return equalsIgnoringCase(a ? std::string_view(*a) : std::string_view(), b);
}

}  // namespace lumora
