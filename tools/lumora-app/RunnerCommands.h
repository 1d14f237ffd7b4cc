#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// The shell's own commands, in the order `help` lists them.
void registerShellCommands(CommandTable& table);

// The table a session starts with: the shell's commands, then each area's.
CommandTable runnerCommandTable();

}  // namespace lumora::app
