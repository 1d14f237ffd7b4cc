#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// The commands that act as the user's fingers on the screen.
Command tapCommand();
Command pointCommand();
Command typeCommand();
Command clearCommand();
Command returnCommand();
Command alertCommand();
Command sheetCommand();
Command backCommand();
Command rowCommand();
Command accessoryCommand();
Command scrollCommand();
Command pinchCommand();
Command holdCommand();
Command tabCommand();
Command searchCommand();
Command segCommand();
Command switchCommand();

}  // namespace lumora::app
