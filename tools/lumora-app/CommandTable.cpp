/*
 * Keeps the runner's commands in the order they were added and runs a line by its first word. run
 * looks the name up, refuses a line with too few words and otherwise passes the handler's answer
 * on unchanged. help walks the same list, so the order of the add calls is the order shown.
 */
#include "tools/lumora-app/CommandTable.h"

#include <algorithm>
#include <stdexcept>

#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

namespace {

// Where the descriptions start in `help`, after the two spaces of indent.
constexpr std::size_t kUsageColumn = 25;

bool bare(const Command& command) {
    return command.description.empty() && command.usage == command.name;
}

}  // namespace

void CommandTable::add(Command command) {
    if (find(command.name)) throw std::logic_error("runner command added twice: " + command.name);
    commands_.push_back(std::move(command));
}

const Command* CommandTable::find(const std::string& name) const {
    for (const auto& command : commands_) {
        // Points into the vector, so a later add may leave it dangling; look the command up again
        // instead of keeping it.
        if (command.name == name) return &command;
    }
    return nullptr;
}

CommandAnswer CommandTable::run(AppSession& session, const CommandWords& words) const {
    // An empty line counts as done; the lines below rely on words[0] being there.
    if (words.empty()) return std::nullopt;
    const Command* command = find(words[0]);
    if (!command) return unknownCommand(words[0]);
    if (words.size() - 1 < command->minArguments) return missingValues(*command, words.size() - 1);
    return command->handler(session, words);
}

std::string CommandTable::missingValues(const Command& command, std::size_t given) {
    // The words its usage names after the command's own, those in brackets
    // being optional; a usage of several forms ("a X | b Y") names none.
    std::vector<std::string> needed;
    // For usage "type T TEXT", two arguments needed and one given, needed is {T, TEXT} and the
    // loop below starts at TEXT.
    const auto usage = splitCommand(command.usage);
    for (std::size_t i = 1; i < usage.size(); ++i) {
        if (usage[i] == "|") {
            needed.clear();
            break;
        }
        if (usage[i].front() != '[') needed.push_back(usage[i]);
    }
    std::string missing;
    for (std::size_t i = given; i < std::min(command.minArguments, needed.size()); ++i)
        missing += (missing.empty() ? "" : " ") + needed[i];
    // A usage that names fewer words than the command needs cannot tell which one is absent.
    if (missing.empty() || needed.size() < command.minArguments) missing = "a value";
    return command.name + " lacks " + missing + ": " + command.usage;
}

std::string CommandTable::unknownCommand(const std::string& name) {
    return "unknown command (help lists them): " + name;
}

std::string CommandTable::help() const {
    std::string text = "commands:\n";
    const Command* previous = nullptr;
    for (const auto& command : commands_) {
        if (previous && bare(*previous) && bare(command)) {
            // Goes in before the newline that ends the previous line, joining the two commands on
            // it.
            text.insert(text.size() - 1, ", " + command.usage);
        } else if (command.description.empty()) {
            text += "  " + command.usage + "\n";
        } else {
            std::string usage = command.usage;
            // A usage of 25 characters or more still gets one space before its description.
            usage.resize(std::max(usage.size() + 1, kUsageColumn), ' ');
            text += "  " + usage + command.description + "\n";
        }
        previous = &command;
    }
    return text + "a target T is a number from the last description, #identifier (a tag) or \"text\"";
}

}  // namespace lumora::app
