#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// `contact`: the last vCard a contact view wrote, its file name and its
// lines (unfolded), as "* " lines that `expect` reads.
Command contactCommand();

}  // namespace lumora::app
