#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// The commands about the session itself: showing, checking, helping, ending.
Command showCommand();
Command expectCommand();
Command whileCommand();
Command helpCommand();
Command quitCommand();

}  // namespace lumora::app
