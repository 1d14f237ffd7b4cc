#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// "sim SERVICE add FILE [FOLDER] | fail WORD | slow" on a cloud-storage
// simulator: a file copied into its tree (FOLDER below the root, made as
// needed), the next request of an endpoint failing with HTTP 500, or
// downloads that trickle. `label` starts the lines said ("box", "dropbox");
// `endpointOf` names the path a fail word stands for (nothing: not one).
template <class Simulator>
CommandAnswer cloudSimCommand(AppSession& session, Simulator& sim, const CommandWords& w, const char* label,
                              const char* usage, const char* (*endpointOf)(const std::string&)) {
    if (w.size() >= 4 && w.size() <= 5 && w[2] == "add") {
        const std::filesystem::path file(w[3]);
        std::ifstream in(file, std::ios::binary);
        if (!in) return "cannot read " + w[3];
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string folder = w.size() == 5 ? w[4] : std::string();
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        if (!folder.empty() && folder.front() != '/') folder = "/" + folder;
        const auto path = folder + "/" + file.filename().string();
        sim.addFile(path, bytes.str());
        session.say(std::string(label) + ": " + path + " added");
        return std::nullopt;
    }
    if (w.size() == 4 && w[2] == "fail") {
        const char* endpoint = endpointOf(w[3]);
        if (endpoint == nullptr) return usage;
        sim.scriptFault(endpoint, {.status = 500});
        session.say(std::string(label) + ": the next " + w[3] + " request fails");
        return std::nullopt;
    }
    if (w.size() == 3 && w[2] == "slow") {
        sim.setSlow(true);
        session.say(std::string(label) + ": downloads now trickle");
        return std::nullopt;
    }
    return usage;
}

}  // namespace lumora::app
