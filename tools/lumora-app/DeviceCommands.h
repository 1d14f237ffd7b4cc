#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// The commands that change what the device does around the application:
// its life cycle, orientation, network, location and time, and its camera.
Command waitCommand();
Command cameraCommand();
Command qrCommand();
Command appCommand();
Command rotateCommand();
Command netCommand();
Command locCommand();

}  // namespace lumora::app
