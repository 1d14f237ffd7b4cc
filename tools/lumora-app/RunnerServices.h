#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tools/lumora-app/RunnerOptions.h"

namespace lumora::sim {
class CloudSimulator;
class BoxSimulator;
class DropboxSimulator;
class WebTestSite;
}  // namespace lumora::sim

namespace lumora::peers {
class AvahiPeerNetwork;
class DovecotPeer;
class PeerProcess;
class TempDir;
}  // namespace lumora::peers

namespace lumora::app {

class AppSession;

// What a run of the application talks to, and the data folder it keeps
// there: the runner's program and the screens' soak set it up alike.
struct RunnerServices {
    RunnerServices();
    ~RunnerServices();
    RunnerServices(const RunnerServices&) = delete;
    RunnerServices& operator=(const RunnerServices&) = delete;

    std::optional<std::filesystem::path> ownRoot{};  // the data folder made for this run
    std::unique_ptr<sim::CloudSimulator> simulator{};
    std::unique_ptr<sim::CloudSimulator> enterprise{};
    std::unique_ptr<sim::CloudSimulator> checkoutPages{};
    // The Dropbox service, on loopback with a key only this run trusts; its
    // files and tokens kept in <data root>/dropbox-sim.
    std::unique_ptr<sim::DropboxSimulator> dropbox{};
    // The Box service, on loopback with a key only this run (and its web
    // views) trusts; its files and tokens kept in <data root>/box-sim.
    std::unique_ptr<sim::BoxSimulator> box{};
    std::string enterpriseAddress{};
    // The access-control print server (--access-control) and its host:port.
    std::unique_ptr<sim::CloudSimulator> accessControl{};
    std::string accessControlAddress{};
    // The web pages of the web source's scripts ($WEB: host and port).
    std::unique_ptr<sim::WebTestSite> webSite{};
    // The Wi-Fi printer (--wifi-printer): its private network, the printer
    // and the folder where it keeps each job's document.
    std::unique_ptr<peers::AvahiPeerNetwork> printerNetwork{};
    std::shared_ptr<peers::PeerProcess> wifiPrinter{};
    std::optional<std::filesystem::path> wifiPrinterSpool{};
    // The test mail server (--mail), its folder (removed after it) and the
    // mailbox's user and password.
    std::unique_ptr<peers::TempDir> mailFolder{};
    std::unique_ptr<peers::DovecotPeer> mail{};
    std::string mailUser{};
    std::string mailPassword{};
};

// The name the application reaches the test mail server by.
inline constexpr const char* kTestMailHost = "mail.test";

// The exit status of a run whose Wi-Fi printer cannot be made here (no
// namespaces: not root, or a container that forbids them); ctest counts it
// as skipped.
inline constexpr int kNoPrinterNetworkStatus = 77;

// The application's data: the named folder, or a fresh one that
// stopRunnerServices removes.
bool setUpRunnerDataRoot(const RunnerOptions& options, RunnerServices& services);

// The cloud service the application talks to (the built-in simulator unless
// --cloud names one), its checkout partner, the Dropbox and Box simulators
// (with --cloud too), and the enterprise server. Tells where each one
// listens through `say`; why one did not start goes to the standard error.
bool setUpRunnerServices(const RunnerOptions& options, RunnerServices& services,
                         const std::function<void(const std::string&)>& say);

// The Wi-Fi printer of --wifi-printer, when asked for: ippeveprinter on a
// private avahi network, announced before this returns; the application's
// discovery uses the network's bus and the print dialog's backend sends its
// jobs from inside the network. False, with the reason on the standard
// error, when it cannot be made; `noNamespaces` tells that the machine
// allows no namespaces at all.
bool setUpWifiPrinter(const RunnerOptions& options, RunnerServices& services,
                      const std::function<void(const std::string&)>& say, bool& noNamespaces);

// The test mail server of --mail, when asked for: a private Dovecot on
// loopback in a temporary folder with the people's mailbox, its certificate
// (for mail.test and 127.0.0.1) issued by a CA made for the run and trusted
// by this process only; the mail connections of this process send
// "mail.test" ports 993, 143, 995 and 110 to its listeners. Tells the host
// name, user and password through `say`.
bool setUpTestMailServer(const RunnerOptions& options, RunnerServices& services,
                         const std::function<void(const std::string&)>& say);

// Each mail a built-in simulator sent becomes a change line of the session.
void watchRunnerMails(RunnerServices& services, AppSession& session);

// The line with each $NAME (capitals, digits, _) replaced by its value. A
// name without a value is asked for once through `ask` (an activation code
// a real service mailed); the ENTERPRISE of a run without the enterprise
// server stays as it is written.
std::string withScriptValues(const std::string& line, std::map<std::string, std::string>& values,
                             const std::function<std::string(const std::string&)>& ask);

// Ends the web views' browser, keeps the simulators' state, stops every
// service and removes a data folder made for the run.
void stopRunnerServices(RunnerServices& services);

}  // namespace lumora::app
