#pragma once

#include <string>
#include <vector>

namespace lumora::sim {

// One job the simulated access-control print server holds for its user.
struct SimHeldFile {
    std::string guid;
    std::string jobName;
    std::string applicationName;
    std::string totalPages;  // texts, so that a test can serve odd ones
    std::string size;
    std::string submittedDate;
};

// One release the server took.
struct SimRelease {
    std::string printerIp;
    std::string guid;
    bool deleted = false;
};

// The simulated access-control print server ("/dpr/dpr.asmx/..."): one user
// and the files it holds for that user. Routes read and change it under
// CloudState::mutex.
struct SimAccessControl {
    std::string username = "kvac-user";
    std::string password = "kvac-password";
    std::vector<SimHeldFile> heldFiles;
    std::vector<SimRelease> releases;
    // Releases of these files fail inside the service (500, nothing taken).
    std::vector<std::string> refusedGuids;
};

}  // namespace lumora::sim
