#pragma once

#include <optional>
#include <string>

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// "sim dropbox ...": what the built-in Dropbox simulator holds and how it
// answers next.
CommandAnswer dropboxSimCommand(AppSession& session, const CommandWords& words);
// "signin allow|deny": the system browser's part on the Dropbox sign-in page
// the application opened; its answer comes back to the application.
Command signinCommand();
// The Dropbox sign-in page the application opened and nobody answered yet
// (nothing without the built-in Dropbox simulator).
std::optional<std::string> waitingSignInPage(AppSession& session);

}  // namespace lumora::app
