#pragma once

#include <optional>
#include <string>

#include "tools/common/OptionTable.h"

namespace lumora {

// What the main job's command line asks for, with its defaults.
struct MainJobOptions {
    static constexpr const char* kDefaultEmail = "main.job@example.com";

    std::optional<std::string> cloud;  // the built-in simulator when absent
    // Without one the code comes from the built-in simulator, or else from
    // standard input once the service has mailed it.
    std::optional<std::string> activationCode;
    std::optional<std::string> caFile;
    std::string email = kDefaultEmail;
};

// The main job's options, each writing into `options` (which must outlive the table).
tools::OptionTable mainJobOptionTable(MainJobOptions& options);

}  // namespace lumora
