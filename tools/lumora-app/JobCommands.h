#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// Print jobs for a person to look at: the state of the job on top, in the
// words the job tracker and the facade-level program use ("job J12:
// Ready"); a job added to the history; one opened as its job notification
// opens it.
Command jobCommand();

}  // namespace lumora::app
