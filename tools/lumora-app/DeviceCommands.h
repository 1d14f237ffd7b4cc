#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// The commands that change what the device does around the application:
// its life cycle, orientation, network, location and time.
Command waitCommand();
Command appCommand();
Command rotateCommand();
Command netCommand();
Command locCommand();

}  // namespace lumora::app
