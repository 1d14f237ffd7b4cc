/*
 * Feeds a script to the session one line at a time and stops at the first that raises the
 * session's failure count; stoppedLine words the resulting WalkEnd.
 */
#include "tools/lumora-app/ScriptWalk.h"

#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/RunnerServices.h"
#include "tools/lumora-app/ScreenChanges.h"

namespace lumora::app {

std::string askForValue(const std::string& name, std::istream& in, std::ostream& out, bool inputEchoed) {
    out << name << ": " << std::flush;
    std::string answer;
    // At end of input the answer is empty, just as for a blank reply.
    std::getline(in, answer);
    if (!inputEchoed || !in) out << "\n" << std::flush;
    return answer;
}

WalkEnd walkScript(AppSession& session, std::istream& script, std::map<std::string, std::string>& values,
                   const ValueAsker& ask) {
    WalkEnd end;
    std::string written;
    // Skipped lines count too: after a comment and a blank line, the first command is number 3.
    for (int number = 1; std::getline(script, written); ++number) {
        if (written.empty() || written[0] == '#') continue;
        const std::string line = withScriptValues(written, values, ask);
        // The echo never holds the mailbox's password: a script types it
        // into a secure field.
        auto echoed = values;
        if (echoed.count("MAILPASSWORD")) echoed["MAILPASSWORD"] = "$MAILPASSWORD";
        session.say("> " + withScriptValues(written, echoed, ask));
        // execute's result only tells whether the session goes on, so a failure shows as a changed
        // count.
        const int failures = session.failures();
        end.quit = !session.execute(line);
        if (session.failures() != failures) {
            end.held = false;
            end.line = number;
            // Kept as written, so a $NAME stands here instead of its value.
            end.command = written;
            end.onScreen = ScreenChanges::whatShows();
            return end;
        }
        if (end.quit) return end;
    }
    return end;
}

// Meaningful only when `held` is false; otherwise the line is 0 and both texts are empty.
std::string stoppedLine(const WalkEnd& end) {
    return "! the walk stopped at line " + std::to_string(end.line) + ", " + end.command +
           "; on screen: " + end.onScreen;
}

}  // namespace lumora::app
