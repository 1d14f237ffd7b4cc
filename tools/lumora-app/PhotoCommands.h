#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// The device's photo library, filled by the person driving the runner.
Command photoCommand();

}  // namespace lumora::app
