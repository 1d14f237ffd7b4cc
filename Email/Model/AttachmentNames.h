#pragma once

#include <string>
#include <string_view>

namespace lumora::mail {

// A part's name as a message gives it, made fit for its row: valid UTF-8
// (bytes that are not read as Windows-1252) with control characters (C0,
// DEL, C1, the line and paragraph separators) removed, so a name never
// shows on two lines.
std::string attachmentRowText(std::string_view name);

// A part's name as the one file name it is saved and handed on under: the
// row text's last component after any "/" or "\" (senders on Windows
// write paths with backslashes), within a file system's name length;
// `fallback` when nothing usable is left.
std::string attachmentFileName(std::string_view name, std::string_view fallback);

}  // namespace lumora::mail
