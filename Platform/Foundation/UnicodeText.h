#pragma once

#include <string>
#include <string_view>

namespace platform {

// Unicode operations on UTF-8 text that the platform's string class offers
// and the standard library does not (ICU underneath). Invalid UTF-8 is read
// with U+FFFD in place of the bad bytes; every function answers valid UTF-8.
class UnicodeText {
public:
    UnicodeText() = delete;

    // Normalization form KC: compatibility decomposition followed by
    // canonical composition ("\uFB01" becomes "fi", a full-width letter its
    // ASCII form).
    static std::string compatibilityComposed(std::string_view text);

    // Equality without regard to case (full Unicode case folding).
    static bool equalsIgnoringCase(std::string_view a, std::string_view b);

    // Whether `needle` occurs in `haystack` without regard to case (full
    // case folding of both). An empty needle is found in every text.
    static bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

    // The text without punctuation characters (general category P) at
    // either end.
    static std::string trimmingPunctuation(std::string_view text);
};

}  // namespace platform
