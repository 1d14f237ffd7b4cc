#pragma once

#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <string>

namespace lumora::app {

class AppSession;

// The value of a script's $NAME that the run was not given (an activation
// code a real service mailed), asked of the person.
using ValueAsker = std::function<std::string(const std::string& name)>;

// Asks on the terminal: "NAME: ", then the answer's line. An answer that
// was not echoed (read from a pipe or a file) or never came still ends the
// prompt's line, so the next line printed stands on a line of its own.
std::string askForValue(const std::string& name, std::istream& in, std::ostream& out, bool inputEchoed);

// How a script's walk ended.
struct WalkEnd {
    // Every line held (a walk a `quit` ended holds too).
    bool held = true;
    // A line ended the session (quit).
    bool quit = false;
    // The line that failed: its number in the file and its text as written.
    int line = 0;
    std::string command;
    // What the screen showed once it failed (ScreenChanges::whatShows).
    std::string onScreen;
};

// Walks the script's lines on the session: each is echoed ("> " and the line
// with the run's values put in, the mailbox's password as $MAILPASSWORD) and
// run. A line that fails (a refused command, a check that did not hold, a
// `while` whose command was refused) ends the walk: nothing after it runs,
// and no value a later line names is asked for. A blank line or one
// starting with # is skipped.
WalkEnd walkScript(AppSession& session, std::istream& script, std::map<std::string, std::string>& values,
                   const ValueAsker& ask);

// The walk's last line after a failure: the line that failed and what the
// screen showed then.
std::string stoppedLine(const WalkEnd& end);

}  // namespace lumora::app
