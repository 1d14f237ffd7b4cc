#pragma once

#include <string>

namespace platform {

// Protocol texts (schemes, host names, cookie attribute names, directory
// types) compare without regard to ASCII case; they are kept lower-cased.
// People's texts go through UnicodeText instead.
inline std::string asciiLowercased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace platform
