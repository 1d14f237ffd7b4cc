#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Simulator/Peers/PeerProcess.h"
#include "Simulator/Peers/TempDir.h"

namespace lumora::peers {

// How ippeveprinter runs (AvahiPeerNetwork::startIppPrinter).
struct IppPrinterOptions {
    // Document formats it takes ("-f"); empty: its own default.
    std::vector<std::string> formats{};
    // Keeps each job's document in the spool ("-k").
    bool keepSpool = false;
    // Processes each job with this program ("-c"), e.g. /bin/true so that
    // jobs complete at once; empty: its own simulated processing.
    std::string command{};
};

// A private mDNS network for discovery tests and the runner's Wi-Fi
// printer: avahi-daemon with its own
// D-Bus bus inside new network, mount and pid namespaces. The network has
// only `lo` (multicast on), so no announcement can reach a real interface;
// the mount namespace gives the daemon its own /run and an empty static
// services folder, so nothing collides with the machine's daemons or with
// another test's network. The bus socket lives in this object's folder,
// reachable from outside (DBUS_SYSTEM_BUS_ADDRESS = busAddress()).
//
// Every program started here runs inside the namespaces; destroying the
// object stops them all (the pid namespace ends with its first process).
class AvahiPeerNetwork {
public:
    // False (with the reason) when this machine cannot make namespaces at all.
    static bool namespacesAvailable(std::string& why);

    // Returns once the daemon runs. Throws std::runtime_error with the
    // helpers' output when the setup fails.
    explicit AvahiPeerNetwork(const std::string& hostLabel = "lumora-peer");
    ~AvahiPeerNetwork();
    AvahiPeerNetwork(const AvahiPeerNetwork&) = delete;
    AvahiPeerNetwork& operator=(const AvahiPeerNetwork&) = delete;

    // The same for every network of one process (libdbus reads it once).
    const std::string& busAddress() const { return busAddress_; }
    // The daemon's host name as a resolution reports it ("lumora-peer.local.").
    std::string hostName() const { return hostLabel_ + ".local."; }
    const std::filesystem::path& folder() const { return dir_.path(); }
    // The network namespace, for setns().
    std::string networkNamespacePath() const;

    // Runs a program inside the namespaces with the private bus.
    std::shared_ptr<PeerProcess> runInside(const std::vector<std::string>& argv);
    // avahi-publish-service; returns once the daemon registered the name.
    // A non-empty `host` makes the service point at that host name.
    std::shared_ptr<PeerProcess> publishService(const std::string& name, const std::string& type, int port,
                                                const std::vector<std::string>& txt = {},
                                                const std::string& host = "");
    // ippeveprinter on `port`, announcing itself as `name`, spooling into
    // spoolFolder(port), its output going to printerLog(port) (never to the
    // process's pipe, which a busy printer would fill).
    std::shared_ptr<PeerProcess> startIppPrinter(const std::string& name, int port,
                                                 const IppPrinterOptions& options = {});
    std::filesystem::path spoolFolder(int port) const;
    // What the printer on `port` has logged so far, for failure messages.
    std::string printerLog(int port) const;

    // Ends avahi-daemon (the bus stays): clients then find no daemon.
    void stopDaemon();

    // Daemon log, for failure messages.
    std::string daemonLog() const;

private:
    void writeConfiguration() const;
    std::filesystem::path printerLogFile(int port) const;

    TempDir dir_;
    std::string hostLabel_;
    std::string busAddress_;
    std::unique_ptr<PeerProcess> holder_;
    std::vector<std::shared_ptr<PeerProcess>> peers_;
};

// Moves the calling thread into a network namespace for its lifetime (network
// namespaces are per thread), and back afterwards.
class ScopedNetworkNamespace {
public:
    explicit ScopedNetworkNamespace(const std::string& path);
    ~ScopedNetworkNamespace();
    ScopedNetworkNamespace(const ScopedNetworkNamespace&) = delete;
    ScopedNetworkNamespace& operator=(const ScopedNetworkNamespace&) = delete;

private:
    int original_ = -1;
};

}  // namespace lumora::peers
