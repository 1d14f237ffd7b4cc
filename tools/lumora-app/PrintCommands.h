#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// Whether the device offers system printing (the print dialog).
Command printCommand();
// The Wi-Fi printer's spool against the newest job's files.
Command spoolCommand();

}  // namespace lumora::app
