#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lumora::tools {

// One command-line option of a tool.
struct Option {
    std::string name;  // "--cloud"
    // What its argument is called in the usage ("URL"); empty: the option
    // stands alone.
    std::string argument;
    std::string help;
    // Takes the option's argument (empty for one that stands alone); false
    // refuses it.
    std::function<bool(const std::string&)> set;
};

// A tool's options: parsing and the usage message come from the one table.
class OptionTable {
public:
    explicit OptionTable(std::string program) : program_(std::move(program)) {}

    // A name given twice is a programming error (std::logic_error).
    void add(Option option);

    // Hands each option's argument to its setter, in the order given; the
    // later of two same options wins. Answers why the line is refused, or
    // nothing when every word was taken.
    std::optional<std::string> parse(const std::vector<std::string>& arguments) const;
    // The program's own command line; on a refusal it prints why and the
    // usage to `errors` and answers false (the tool then exits with 2).
    bool parseCommandLine(int argc, char** argv, std::ostream& errors) const;

    // "usage: PROGRAM [--a X] [--b]...", wrapped under the first option,
    // then one line per option with its help.
    std::string usage() const;

private:
    const Option* find(const std::string& name) const;

    std::string program_;
    std::vector<Option> options_;
};

}  // namespace lumora::tools
