#pragma once

#include <string>
#include <vector>

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// What the content sources handed to the print entry, as the destination
// screens receive it.
Command pendingCommand();

// One line per hand-off to the print entry since the last call, oldest
// first: the content source, then each item's name, type and whether the
// server renders it.
std::vector<std::string> takeHandOffLines();

}  // namespace lumora::app
