#pragma once

#include <stdexcept>
#include <string>

namespace lumora {

// A programming error of a caller (a missing argument, an object used out of
// order): the system raises it with a name and a reason text, and nothing is
// returned. The reason is what().
class ProgrammingError : public std::logic_error {
public:
    ProgrammingError(std::string name, const std::string& reason)
        : std::logic_error(reason), name_(std::move(name)) {}

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

}  // namespace lumora
