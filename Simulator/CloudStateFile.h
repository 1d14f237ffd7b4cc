#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Simulator/CloudState.h"
#include "Simulator/KeptStateFile.h"

namespace lumora::sim {

// What a simulator keeps between runs in one JSON file (0600, in a 0700
// folder, replaced whole on each write): its port, the accounts (address,
// user tag, whether active; the mailed code and link template only until the
// account is active, since activation needs them and nothing after it
// does), the number of tags issued, the directories with their services,
// and the jobs of the synchronisation and of printing. Mails, PINs, retail
// sessions, the access-control server and scripted behaviour are not kept.
// Any thread.
class CloudStateFile {
public:
    explicit CloudStateFile(std::filesystem::path path) : file_(std::move(path)) {}

    const std::filesystem::path& path() const { return file_.path(); }

    // Reads the file into `state` (replacing what it keeps) and answers the
    // port it names: nothing when there is no file yet. Throws
    // std::runtime_error, saying why, for a file it cannot read.
    std::optional<int> load(CloudState& state);
    // Writes the state and port when they differ from the last write;
    // answers why a write failed.
    std::optional<std::string> save(CloudState& state, int port);

    // The file's text for the state (whose mutex the caller holds).
    static std::string serialise(const CloudState& state, int port);

private:
    KeptStateFile file_;
};

}  // namespace lumora::sim
