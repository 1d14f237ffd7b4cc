#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// The state of the print job a person is looking at, in the words the job
// tracker and the facade-level program use ("job J12: Ready").
Command jobCommand();

}  // namespace lumora::app
