#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// "sim dropbox ...": what the built-in Dropbox simulator holds and how it
// answers next.
CommandAnswer dropboxSimCommand(AppSession& session, const CommandWords& words);
// "signin allow|deny": the system browser's part on the Dropbox sign-in page
// the application opened; its answer comes back to the application.
Command signinCommand();

}  // namespace lumora::app
