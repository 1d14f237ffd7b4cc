#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// Stored print jobs for a person to look at: one added to the history, one
// opened as its job notification opens it.
Command jobCommand();

}  // namespace lumora::app
