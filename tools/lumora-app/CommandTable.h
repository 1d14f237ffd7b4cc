#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumora::app {

class AppSession;

// A command line split into words, the command's name first.
using CommandWords = std::vector<std::string>;
// What a command answers: nothing when it did its work, else why not (the
// runner prints it after "! " and counts the step as failed).
using CommandAnswer = std::optional<std::string>;

// One command of the runner: what `help` shows for it and what it does.
struct Command {
    std::string name{};
    // The name with its arguments ("tap T"), and what it does beside it; a
    // command with neither arguments nor a description shares its line with
    // the bare one before it ("help, quit").
    std::string usage{};
    std::string description{};
    // With fewer words after the name the runner refuses the line, naming
    // the values its usage has and the line lacks.
    std::size_t minArguments = 0;
    std::function<CommandAnswer(AppSession&, const CommandWords&)> handler{};
    // What the runner does after it: print the screen's description, and
    // write a picture when --shots asks for them.
    bool describesAfter = true;
    bool picturedAfter = true;
    // A step that acts on the application: the change lines told before it
    // are no longer what `expect` reads. Looking (show, expect, help) and
    // letting time pass (wait) are no new step, so a check after a wait
    // still sees what the step before it brought.
    bool startsStep = true;
};

// The commands the runner knows, in the order `help` lists them. The
// shell's own are registered by registerShellCommands (RunnerCommands.h);
// an area of the application adds its own beside them the same way.
class CommandTable {
public:
    // A name given twice is a programming error (std::logic_error).
    void add(Command command);
    const Command* find(const std::string& name) const;
    const std::vector<Command>& commands() const { return commands_; }

    // Runs the command the first word names.
    CommandAnswer run(AppSession& session, const CommandWords& words) const;
    // The text of `help`: every command's usage, then what a target is.
    std::string help() const;

    static std::string unknownCommand(const std::string& name);
    // "type lacks TEXT: type T TEXT" for a command given only `given` words.
    static std::string missingValues(const Command& command, std::size_t given);

private:
    std::vector<Command> commands_;
};

}  // namespace lumora::app
