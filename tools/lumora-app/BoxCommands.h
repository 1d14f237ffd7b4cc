#pragma once

#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// "sim box ...": what the built-in Box simulator holds and how it answers
// next.
CommandAnswer boxSimCommand(AppSession& session, const CommandWords& words);
// The user's answer (Allow or Deny) on the Box sign-in page shown in the
// application's web view, if one is on screen: the page's form goes to the
// simulator and the address it redirects to is put to the sheet as the web
// view puts a redirect, so the sheet's own decision grants it. False when no
// Box sign-in sheet is shown.
bool answerBoxSignIn(AppSession& session, bool allow, CommandAnswer& answer);

}  // namespace lumora::app
