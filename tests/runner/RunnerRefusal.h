#pragma once

#include <functional>
#include <string>

namespace lumora::test {

// One row of a table of commands the runner refuses: what to set up first,
// the command, and the first line it prints.
struct RunnerRefusal {
    const char* what = "";
    std::function<void()> before{};
    std::string command{};
    std::string refusal{};
};

}  // namespace lumora::test
