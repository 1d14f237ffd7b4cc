#include "tools/lumora-app/ScriptCommands.h"

#include <string>

#include "Platform/Runtime/RunLoop.h"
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

namespace {

// Whether the description or a change line of this step holds the text.
// Looking also tells the changes that happened meanwhile, as the terminal
// does every 300 ms.
bool showsText(AppSession& session, const std::string& text) {
    session.checkChanges();
    std::string seen = session.describe();
    for (const auto& line : session.changesOfThisStep()) seen += line + "\n";
    return seen.find(text) != std::string::npos;
}

// The text `expect` looks for, from its words up to `end`: joined by
// spaces, each without its quotes (one word, or a quoted text with spaces),
// unless the whole text stands in single quotes: then it is taken as
// written, double quotes and all, as the description writes a view's name
// after its class. `'] Button "Your printouts"'` is that button listed among
// the targets, which a label of the same words drawn under a cover is not.
std::string expectedText(const CommandWords& w, std::size_t end) {
    const CommandWords words(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(end));
    std::string asWritten;
    for (std::size_t i = 1; i < end; ++i) asWritten += (i > 1 ? " " : "") + words[i];
    if (asWritten.size() >= 2 && asWritten.front() == '\'' && asWritten.back() == '\'')
        return asWritten.substr(1, asWritten.size() - 2);
    return joinUnquoted(words, 1);
}

}  // namespace

Command expectCommand() {
    // A script's check: it prints nothing when it holds, and the screen it
    // looked at is the one the step before showed. What happened by itself
    // since the last step (a banner, a mail, a synchronisation) counts too.
    // With `within S` it lets the application run, as `wait` does, until
    // the text shows or S seconds have passed, then prints the screen it
    // ended on when that is not the one printed last: a text that ends in
    // the words "within S" is written in quotes.
    return {.name = "expect",
            .usage = "expect TEXT [within S]",
            .description =
                "fail unless the description or a * line of this step holds TEXT (or does within S "
                "seconds)",
            .minArguments = 1,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                const std::size_t count = w.size();
                if (count < 4 || w[count - 2] != "within") {
                    const std::string text = expectedText(w, count);
                    session.settle();
                    if (!showsText(session, text)) return "expected on screen: " + text;
                    return std::nullopt;
                }
                const std::string text = expectedText(w, count - 2);
                const auto limit = boundedNumber(w.back(), kLongestWait);
                if (!limit) return refusedSeconds("within", w.back());
                // No settling first: the time it takes is part of the wait.
                // A change that wakes no one (a mail the simulator sent) is
                // looked for every 300 ms, as the terminal looks.
                auto& loop = platform::RunLoop::main();
                const auto look = loop.addTimer(platform::milliseconds(300), true, [] {});
                const bool shown =
                    loop.runUntil([&] { return showsText(session, text); }, platform::seconds(*limit));
                loop.cancelTimer(look);
                // The screen the wait ended on is shown (and pictured) when
                // no step showed it yet: the one that held the text, or the
                // one that still did not.
                session.showIfChanged("expect");
                if (!shown) return "expected on screen within " + w.back() + " s: " + text;
                return std::nullopt;
            },
            .describesAfter = false,
            .picturedAfter = false,
            .startsStep = false};
}

namespace {

// How often `while` runs its command at most: a screen that still shows
// the text after so many is one the command does not change.
constexpr int kMostWhileRounds = 20;

}  // namespace

Command whileCommand() {
    // "If shown, do": a script's step that some services ask for and others
    // do not (a partner's terms before its first job, as many as it has).
    // Each round looks as `expect TEXT` looks, once the step before it has
    // settled, and runs the command as a line of its own: its step, its
    // description and its picture. A refused command has failed the run
    // and ends the loop.
    return {.name = "while",
            .usage = "while TEXT COMMAND",
            .description =
                "run COMMAND as long as the screen shows TEXT (one word or quoted), none when it "
                "does not; refused after " +
                std::to_string(kMostWhileRounds) + " times",
            .minArguments = 2,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                const std::string text = unquote(w[1]);
                std::string line;
                for (std::size_t i = 2; i < w.size(); ++i) line += (i > 2 ? " " : "") + w[i];
                for (int round = 0;; ++round) {
                    session.settle();
                    if (!showsText(session, text)) return std::nullopt;
                    if (round == kMostWhileRounds)
                        return "still on screen after " + std::to_string(kMostWhileRounds) +
                               " times: " + text;
                    const int failures = session.failures();
                    session.say("> " + line);
                    if (!session.execute(line) || session.failures() != failures) return std::nullopt;
                }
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
