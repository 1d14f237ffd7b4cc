#include "tools/lumora-app/ScriptCommands.h"

#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

Command showCommand() {
    return {.name = "show",
            .usage = "show",
            .description = "the screen again",
            .handler = [](AppSession&, const CommandWords&) -> CommandAnswer { return std::nullopt; },
            .startsStep = false};
}

Command expectCommand() {
    // A script's check: it prints nothing when it holds, and the screen it
    // looked at is the one the step before showed. What happened by itself
    // since the last step (a banner, a mail, a synchronisation) counts too.
    return {.name = "expect",
            .usage = "expect TEXT",
            .description = "fail unless the description or a * line of this step holds TEXT",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                const std::string text = joinUnquoted(w, 1);
                session.settle();
                session.checkChanges();
                std::string seen = session.describe();
                for (const auto& line : session.changesOfThisStep()) seen += line + "\n";
                if (seen.find(text) == std::string::npos) return "expected on screen: " + text;
                return std::nullopt;
            },
            .describesAfter = false,
            .picturedAfter = false,
            .startsStep = false};
}

Command helpCommand() {
    return {.name = "help",
            .usage = "help",
            .handler = [](AppSession& session, const CommandWords&) -> CommandAnswer {
                session.say(session.commands().help());
                return std::nullopt;
            },
            .describesAfter = false,
            .startsStep = false};
}

Command quitCommand() {
    return {.name = "quit", .usage = "quit", .handler = [](AppSession& session, const CommandWords&) {
                session.requestQuit();
                return CommandAnswer{};
            }};
}

}  // namespace lumora::app
