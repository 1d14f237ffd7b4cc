/*
 * Parses command lines and writes the usage text from one list of options. Parsing looks up each
 * option word by exact name and calls its setter at once, so setters run before a refused word
 * have already taken effect. The usage text follows the order in which options were added.
 */
#include "tools/common/OptionTable.h"

#include <algorithm>
#include <stdexcept>

namespace lumora::tools {

namespace {

// The usage's lines stay within a terminal's common width.
constexpr std::size_t kUsageWidth = 100;

std::string synopsis(const Option& option) {
    return option.argument.empty() ? option.name : option.name + " " + option.argument;
}

}  // namespace

void OptionTable::add(Option option) {
    if (find(option.name)) throw std::logic_error("option added twice: " + option.name);
    options_.push_back(std::move(option));
}

// The pointer goes into options_, so a later add may leave it dangling.
const Option* OptionTable::find(const std::string& name) const {
    for (const auto& option : options_) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

std::optional<std::string> OptionTable::parse(const std::vector<std::string>& arguments) const {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const Option* option = find(word);
        if (!option) return "unknown option " + word;
        std::string value;
        if (!option->argument.empty()) {
            if (i + 1 >= arguments.size()) return word + " needs an argument: " + option->argument;
            // The next word is taken whatever it looks like, even another option's name.
            value = arguments[++i];
        }
        if (!option->set(value)) return word + " does not take \"" + value + "\"";
    }
    return std::nullopt;
}

bool OptionTable::parseCommandLine(int argc, char** argv, std::ostream& errors) const {
    // Skips the program's name; with argc 0 the range is empty.
    const auto refused = parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (!refused) return true;
    errors << program_ << ": " << *refused << "\n" << usage();
    return false;
}

std::string OptionTable::usage() const {
    const std::string head = "usage: " + program_;
    std::string text = head;
    std::size_t lineStart = 0;
    for (const auto& option : options_) {
        const std::string item = "[" + synopsis(option) + "]";
        // The 1 is the space before the item: at 90 columns an item of 9 still fits, one of 10
        // wraps. The second test keeps an overlong item from leaving a line with no items.
        if (text.size() - lineStart + 1 + item.size() > kUsageWidth &&
            text.size() - lineStart > head.size()) {
            text += "\n";
            lineStart = text.size();
            text += std::string(head.size(), ' ');
        }
        text += " " + item;
    }
    text += "\n";
    std::size_t column = 0;
    for (const auto& option : options_) column = std::max(column, synopsis(option).size());
    for (const auto& option : options_) {
        std::string left = synopsis(option);
        // No synopsis is longer than column, so this pads and never cuts.
        left.resize(column, ' ');
        text += "  " + left + "  " + option.help + "\n";
    }
    return text;
}

}  // namespace lumora::tools
