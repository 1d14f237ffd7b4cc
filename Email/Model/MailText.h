#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::mail {

// A character-set name as it may be written into a page or a MIME header:
// only letters, digits and "-_.:+" survive as a name; anything else (or
// nothing) gives "UTF-8".
std::string pageCharsetName(const std::optional<std::string>& name);

// A mail date header read with the pattern "eee, dd MMM yyyy HH:mm:ss ZZZZ"
// (English names; the zone as +hhmm, -hhmm, GMT, UT, UTC or GMT+hh:mm). A
// text from "(" on (a zone comment) is cut off and the rest trimmed first.
std::optional<std::chrono::system_clock::time_point> parseMailDate(std::string_view text);

// The short text the message list shows for a date, relative to `now`:
// "Tomorrow", the time alone for today, "Yesterday", the weekday for two to
// six days ago, else the short date (localised, in the current time zone).
std::string relativeDateText(std::chrono::system_clock::time_point date,
                             std::chrono::system_clock::time_point now);

}  // namespace lumora::mail
