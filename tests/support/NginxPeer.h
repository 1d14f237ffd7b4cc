#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Simulator/Peers/PeerProcess.h"

namespace lumora::test {

using peers::PeerProcess;

// One server block of the peer: HTTPS with the given PEM files (the chain as
// the server presents it, and its key), or plain HTTP when both are empty.
struct NginxSite {
    std::string name;
    std::filesystem::path certificateChainFile;
    std::filesystem::path keyFile;
};

// A private nginx on loopback for certificate cases: its own configuration,
// prefix, pid and log files inside `folder`, never the machine's. Each site
// listens on its own ephemeral port of 127.0.0.1, and every site answers
// "/version/" with a small XML body. The listening sockets are bound by this
// object and handed to nginx (nginx's inherited-socket mechanism), so ports
// cannot be taken by someone else in between and a client may connect as soon
// as the constructor returns. The destructor stops nginx, also when a test
// failed.
class NginxPeer {
public:
    static constexpr const char* kVersionBody =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<response><header><status>0</status></header><body><version>1.0</version></body></response>";

    // Throws std::runtime_error when nginx is missing or refuses the setup
    // (the message carries nginx's own error text).
    NginxPeer(const std::filesystem::path& folder, const std::vector<NginxSite>& sites);
    ~NginxPeer();
    NginxPeer(const NginxPeer&) = delete;
    NginxPeer& operator=(const NginxPeer&) = delete;

    int port(const std::string& siteName) const;
    std::string errorLog() const;

    static std::filesystem::path binary();
    static bool available();

private:
    std::filesystem::path folder_;
    std::map<std::string, int> ports_;
    std::unique_ptr<PeerProcess> process_;
};

}  // namespace lumora::test
