#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace lumora::test {

// What the simulated cloud service remembers. Plain records; routes read and
// change them under `mutex`. Later paths add what they need.
struct SimAccount {
    std::string email;
    std::string userTag;
    std::string pin;
    bool activated = false;
};

struct SimService {
    std::string serviceId;
    std::string name;
    std::string networkHost;
};

struct SimDirectory {
    std::string directoryId;
    std::string type;  // "PPL", "PARTNER", "ENTERPRISE", ...
    std::string name;
    std::vector<SimService> services;
};

struct SimJob {
    std::string jobId;
    std::string serviceId;
    std::string userTag;
    int state = 1;
    std::vector<std::string> files;
};

struct CloudState {
    std::mutex mutex;
    std::map<std::string, SimAccount> accountsByTag;
    std::map<std::string, SimDirectory> directories;
    std::map<std::string, SimJob> jobs;
    int nextJobNumber = 1;
};

}  // namespace lumora::test
