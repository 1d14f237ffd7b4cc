#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// The pins of the map on screen: `pin "title"` selects one (its callout
// shows), and taps it when it is selected already.
Command pinCommand();

}  // namespace lumora::app
