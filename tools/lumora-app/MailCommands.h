#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// "mail add FILE": a message file put into the test mail server's mailbox
// (--mail), as if it had just arrived.
Command mailCommand();

}  // namespace lumora::app
