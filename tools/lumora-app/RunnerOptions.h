#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tools/common/OptionTable.h"

namespace lumora::app {

// What the runner's command line asks for, with its defaults.
struct RunnerOptions {
    std::optional<std::string> cloud;  // the built-in simulator when absent
    std::optional<std::string> caFile;
    std::string device = "phone480";
    bool landscape = false;
    std::optional<std::filesystem::path> dataRoot;  // a fresh folder, removed at the end, when absent
    std::optional<std::filesystem::path> script;    // the terminal when absent
    std::optional<std::filesystem::path> shots;
    std::optional<int> port;  // no browser face when absent
    bool enterprise = false;
    bool expiredCertificate = false;  // the enterprise server's certificate has expired
    // An access-control print server over HTTPS with a certificate no
    // system trusts ($ACCESS in scripts).
    bool accessControl = false;
    // The built-in simulator also offers a partner whose jobs are released
    // on a checkout page (served over HTTPS by a second simulator).
    bool checkout = false;
    // A test mail server (Dovecot: IMAP and POP3) that the application
    // reaches as "mail.test", its mailbox filled for people to look through.
    bool mail = false;
    // A Wi-Fi printer of this name: ippeveprinter on a private avahi network
    // (needs root), found by the Wi-Fi search and printed to by the print
    // dialog, its jobs' documents kept in its spool folder.
    std::optional<std::string> wifiPrinter;
    // Values of a script's $NAME words (--set NAME=VALUE); a name without
    // one is asked for on the terminal when a line needs it.
    std::map<std::string, std::string> values;
};

// The runner's options, each writing into `options` (which must outlive the table).
tools::OptionTable runnerOptionTable(RunnerOptions& options);

}  // namespace lumora::app
