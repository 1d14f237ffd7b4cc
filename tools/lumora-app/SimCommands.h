#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// How the built-in simulator treats the next print job it creates: uploads
// answered slowly or cut off, a release issued when the job is ready.
Command simCommand();

}  // namespace lumora::app
