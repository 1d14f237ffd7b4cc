#pragma once

#include <string>

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// Whether a finger could take what a command names (a label, or "#N"), by
// the rule that makes the targets and `point` (ScreenTargets.h): refused
// with what keeps the finger off when every view of that name is drawn
// only where something else takes the finger: a view drawn over it
// (`"Photo 1" is covered by View "Photo tip" #10`), an alert, an action
// sheet, a popup, a popover or a sheet in front of the screen it is on; or,
// as "not on screen", when it lies only out of sight. A listed number, and
// a name that no view drawn carries (a bar button, a segment's title), are
// left to the screen's own answer.
CommandAnswer refusedOutOfReach(const std::string& word);
// The same for the table a row's command acts on: the one the word names,
// or, for an empty word, the front-most shown table of what takes the
// fingers.
CommandAnswer refusedTableOutOfReach(const std::string& word);

}  // namespace lumora::app
