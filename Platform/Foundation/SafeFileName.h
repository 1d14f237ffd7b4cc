#pragma once

#include <string>
#include <string_view>

namespace platform {

// A name that came from outside (a shared file, a download, an attachment,
// a clipboard item) reduced to one plain file name that stays inside the
// folder it is written to: only the part after the last '/' is kept, NUL
// and other control characters are dropped, "." and ".." and an empty name
// become `fallback`, and a name longer than a file system allows is cut at
// a character boundary, keeping a short extension.
std::string safeFileName(std::string_view name, std::string_view fallback = "file");

}  // namespace platform
