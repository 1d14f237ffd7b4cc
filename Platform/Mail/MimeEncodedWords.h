#pragma once

#include <string>
#include <string_view>

namespace platform {

// Encoded words of mail headers ("=?charset?Q?...?=", "=?charset?B?...?=",
// RFC 2047), as the MIME decoder reads them in file names.
class MimeEncodedWords {
public:
    MimeEncodedWords() = delete;

    // The text with each encoded word decoded in its own character set (a
    // language suffix "*lang" is ignored). A word whose set is unknown,
    // whose encoding is neither Q nor B, whose content does not decode or
    // is not valid in its set stays exactly as received. White space
    // between two decoded words goes (they are one text); white space
    // elsewhere stays. Bytes outside encoded words that are not valid UTF-8
    // read as Windows-1252, so the result is always valid UTF-8.
    static std::string decode(std::string_view text);
};

}  // namespace platform
