#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// Puts the bytes into the data root's Documents folder (the files shared
// with the application) under a safe form of the name; why not, or nothing.
// The browser face's upload and `file add` both come here.
std::optional<std::string> shareFileBytes(std::string_view name, std::string_view bytes);

// The shared Documents folder: `file add PATH [NAME]` copies a regular
// file there; `file folder NAME` and `file link NAME TARGET` make what the
// shared-files source must not list or copy (TARGET below the data root).
Command fileCommand();

}  // namespace lumora::app
