#pragma once

// The temporary folder and file reader live beside the peers (the runner
// uses them too); the tests know them by these names.
#include "Simulator/Peers/TempDir.h"

namespace lumora::test {
using peers::readFile;
using peers::TempDir;
}  // namespace lumora::test
