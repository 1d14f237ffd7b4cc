#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/AsciiText.h"

namespace lumora {

// The one case-insensitive comparison and the one lower-casing of the
// system's protocol texts. ASCII case folding is enough for what they serve:
// directory types, schemes, host names, versions and capability names of the
// protocol (people's texts go through platform::UnicodeText instead).

inline char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowercasedAscii(std::string text) {
    return platform::asciiLowercased(std::move(text));
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

inline bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

inline bool equalsIgnoringCase(const std::string& a, std::string_view b) {
    return equalsIgnoringCase(std::string_view(a), b);
}

// A missing text equals nothing but "".
inline bool equalsIgnoringCase(const std::optional<std::string>& a, std::string_view b) {
    return equalsIgnoringCase(a ? std::string_view(*a) : std::string_view(), b);
}

}  // namespace lumora
