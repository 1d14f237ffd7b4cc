#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// The commands that bring a screen up by other ways than the screens'
// own: made on its own by name, or through a link.
Command pushCommand();
Command openCommand();

}  // namespace lumora::app
