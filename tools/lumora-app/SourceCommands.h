#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// What the content sources handed to the print entry, as the destination
// screens receive it.
Command pendingCommand();

}  // namespace lumora::app
