/*
 * Runs a private avahi-daemon and D-Bus bus in fresh namespaces and starts publishing and printing
 * programs in there. The constructor writes both configurations, launches the namespace script
 * through unshare and waits for its ready line; from then on the holder process keeps the
 * namespaces reachable through its /proc entries. Programs started inside are kept in a list, so
 * the destructor can stop them before it kills the holder. The bus socket path is shared by the
 * whole process, which is why a counter admits one network at a time. A separate scope class moves
 * just the calling thread into such a network.
 */
#include "Simulator/Peers/AvahiPeerNetwork.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Simulator/Peers/TempDir.h"

namespace lumora::peers {

namespace {

using namespace std::chrono_literals;

// Runs as the first process of the new pid namespace: when it dies, the
// kernel ends every other process in there. The polling below is the
// script's, waiting for daemons that give no other sign of readiness.
constexpr const char* kNamespaceScript = R"SH(
set -eu
dir=$1
bus=$2
mount -t tmpfs -o mode=0755 tmpfs /run
mkdir -p /run/avahi-daemon
mount -t tmpfs -o mode=0755 tmpfs /etc/avahi/services
ip link set lo multicast on
ip link set lo up
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$bus"
dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile --nosyslog >"$dir/dbus.log" 2>&1 &
i=0
until [ -S "$bus" ]; do
  i=$((i+1)); [ $i -lt 500 ] || { echo "dbus-daemon did not start"; cat "$dir/dbus.log"; exit 1; }
  sleep 0.02
done
avahi-daemon -f "$dir/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title \
  >"$dir/avahi.log" 2>&1 &
i=0
until dbus-send --system --dest=org.freedesktop.Avahi --print-reply / \
        org.freedesktop.Avahi.Server.GetState 2>/dev/null | grep -q 'int32 2'; do
  i=$((i+1)); [ $i -lt 1000 ] || { echo "avahi-daemon did not start"; cat "$dir/avahi.log"; exit 1; }
  sleep 0.02
done
echo "network ready"
sleep infinity &
wait
)SH";

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // Tested after the write, so a file that could not be opened is reported here as well.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// libdbus reads the system bus address once per process, so every network
// of one test process puts its bus at the same place: a folder of this
// process, removed when it ends.
const std::filesystem::path& processBusSocket() {
    static TempDir folder("lumora-avahi-bus");
    static const std::filesystem::path socket = folder.path() / "bus";
    return socket;
}

// Goes up as the constructor's last step, so a start that throws leaves it at 0 and another
// network can be tried.
int liveNetworks = 0;

}  // namespace

// Tries the namespaces in a forked child, because unshare would otherwise move the caller itself.
// The child answers with its exit status: 0 for success, else the errno, which the parent turns
// back into text.
bool AvahiPeerNetwork::namespacesAvailable(std::string& why) {
    pid_t pid = ::fork();
    if (pid < 0) {
        why = "fork failed";
        return false;
    }
    // The child leaves through _exit, so it neither runs the parent's exit handlers nor flushes
    // its copy of the parent's buffered output.
    if (pid == 0) {
        int r = ::unshare(CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWPID);
        ::_exit(r == 0 ? 0 : (errno & 0x7f));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // For example, a missing privilege makes unshare fail with EPERM, which is 1 on Linux: the
    // child exits with 1 and strerror(1) supplies the reason.
    why = std::string("network namespaces cannot be created here: ") +
          (WIFEXITED(status) ? std::strerror(WEXITSTATUS(status)) : "probe died");
    return false;
}

AvahiPeerNetwork::AvahiPeerNetwork(const std::string& hostLabel)
    : dir_("lumora-avahi"), hostLabel_(hostLabel), busAddress_("unix:path=" + processBusSocket().string()) {
    // Has to come before the removal below, which would take the socket file away from a network
    // that is still live.
    if (liveNetworks != 0) throw std::logic_error("one private avahi network at a time per process");
    // A socket file left behind would satisfy the script's wait for the bus before the new
    // dbus-daemon listens. A file that is not there is no error.
    std::filesystem::remove(processBusSocket());
    writeConfiguration();
    // unshare enters the network and mount namespaces itself and forks bash as the first process
    // of the pid namespace. With --kill-child that process dies with unshare, so killing the
    // holder ends everything inside. The argument after the script becomes its $0, which makes the
    // folder $1 and the socket $2.
    holder_ = std::make_unique<PeerProcess>(std::vector<std::string>{
        "unshare", "--net", "--mount", "--pid", "--fork", "--kill-child=SIGKILL", "--", "bash", "-c",
        kNamespaceScript, "lumora-avahi-net", dir_.path().string(), processBusSocket().string()});
    if (!holder_->waitForOutput("network ready", 30s)) {
        std::string output = holder_->output();
        // The destructor does not run when a constructor throws, so the holder and the socket are
        // cleared away here.
        holder_->kill();
        std::filesystem::remove(processBusSocket());
        throw std::runtime_error("private avahi network did not start: " + output + holder_->output());
    }
    ++liveNetworks;
}

AvahiPeerNetwork::~AvahiPeerNetwork() {
    // Runs in reverse order of start and while the namespaces still exist, so the programs get the
    // graceful end of stop() before the holder's death would kill them outright. A caller may
    // still hold a pointer to one of them; its process has ended by then, but the object stays
    // valid.
    for (auto it = peers_.rbegin(); it != peers_.rend(); ++it) (*it)->stop();
    peers_.clear();
    // The first process of the pid namespace ignores SIGTERM; its end takes
    // every process left in the namespace with it.
    holder_->kill();
    std::filesystem::remove(processBusSocket());
    --liveNetworks;
}

// Must run before the holder starts, since the script hands both files to the daemons at launch.
// The bus policy lets avahi-daemon own its name without the machine's policy files, and the bus
// listens at the process-wide socket path.
void AvahiPeerNetwork::writeConfiguration() const {
    writeFile(dir_.path() / "bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n"
              "  <listen>unix:path=" +
                  processBusSocket().string() +
                  "</listen>\n"
                  "  <auth>EXTERNAL</auth>\n"
                  "  <policy context=\"default\">\n"
                  "    <allow user=\"*\"/>\n"
                  "    <allow own=\"*\"/>\n"
                  "    <allow send_destination=\"*\"/>\n"
                  "    <allow receive_sender=\"*\"/>\n"
                  "  </policy>\n"
                  "</busconfig>\n");
    // Announcements go fast and unthrottled: a test publishes and browses at
    // once, and the network is ours alone.
    writeFile(dir_.path() / "avahi-daemon.conf",
              "[server]\n"
              "host-name=" +
                  hostLabel_ +
                  "\n"
                  "domain-name=local\n"
                  "use-ipv4=yes\n"
                  "use-ipv6=yes\n"
                  "allow-interfaces=lo\n"
                  "use-iff-running=no\n"
                  "enable-dbus=yes\n"
                  "ratelimit-interval-usec=1000000\n"
                  "ratelimit-burst=1000\n"
                  "[wide-area]\n"
                  "enable-wide-area=no\n"
                  "[publish]\n"
                  "publish-hinfo=no\n"
                  "publish-workstation=no\n"
                  "[reflector]\n"
                  "enable-reflector=no\n");
}

// The holder has entered the new network namespace itself, so its own link names it. The path is
// good only while the holder lives.
std::string AvahiPeerNetwork::networkNamespacePath() const {
    return "/proc/" + std::to_string(holder_->pid()) + "/ns/net";
}

std::shared_ptr<PeerProcess> AvahiPeerNetwork::runInside(const std::vector<std::string>& argv) {
    std::string ns = "/proc/" + std::to_string(holder_->pid()) + "/ns/";
    // The holder's own pid namespace is still the outer one; only its children live in the new
    // one. That is why the pid entry is pid_for_children, while net and mnt can be taken directly.
    std::vector<std::string> full{"nsenter", "--net=" + ns + "net", "--mount=" + ns + "mnt",
                                  "--pid=" + ns + "pid_for_children", "--"};
    full.insert(full.end(), argv.begin(), argv.end());
    auto process = std::make_shared<PeerProcess>(
        full, std::map<std::string, std::string>{{"DBUS_SYSTEM_BUS_ADDRESS", busAddress_},
                                                 {"HOME", dir_.path().string()}});
    // This share keeps the process running when the caller drops the returned pointer, and lets
    // the destructor stop it.
    peers_.push_back(process);
    return process;
}

std::shared_ptr<PeerProcess> AvahiPeerNetwork::publishService(const std::string& name,
                                                              const std::string& type, int port,
                                                              const std::vector<std::string>& txt,
                                                              const std::string& host) {
    std::vector<std::string> argv{"avahi-publish-service"};
    if (!host.empty()) argv.push_back("--host=" + host);
    argv.insert(argv.end(), {name, type, std::to_string(port)});
    argv.insert(argv.end(), txt.begin(), txt.end());
    auto process = runInside(argv);
    // The text matched ends before the service name, so the wait does not depend on how the tool
    // prints it. On a timeout or an early exit the process stays in peers_ and is stopped with the
    // network.
    if (!process->waitForOutput("Established under name", 20s)) {
        throw std::runtime_error("avahi-publish-service did not register " + name + ": " + process->output());
    }
    return process;
}

// The port is part of the name, so printers on different ports keep apart: port 8631 spools into
// spool-8631.
std::filesystem::path AvahiPeerNetwork::spoolFolder(int port) const {
    return dir_.path() / ("spool-" + std::to_string(port));
}

std::filesystem::path AvahiPeerNetwork::printerLogFile(int port) const {
    return dir_.path() / ("printer-" + std::to_string(port) + ".log");
}

std::string AvahiPeerNetwork::printerLog(int port) const {
    return readFile(printerLogFile(port));
}

std::shared_ptr<PeerProcess> AvahiPeerNetwork::startIppPrinter(const std::string& name, int port,
                                                               const IppPrinterOptions& options) {
    // The new mount namespace starts as a copy of the outer one, so this path means the same
    // folder to the printer inside and to the caller outside.
    const std::filesystem::path spool = spoolFolder(port);
    std::filesystem::create_directories(spool);
    // ippeveprinter writes lines for every request and job; into a pipe that
    // nobody reads they fill it after a few hundred requests, and then every
    // thread of the printer blocks in its log while the kernel still accepts
    // connections: a printer that takes a request and never answers. Its
    // log goes to a file instead.
    std::vector<std::string> argv{"bash",
                                  "-c",
                                  "log=$1; shift; exec \"$@\" >>\"$log\" 2>&1",
                                  "bash",
                                  printerLogFile(port).string(),
                                  "ippeveprinter",
                                  "-d",
                                  spool.string(),
                                  "-p",
                                  std::to_string(port)};
    if (!options.formats.empty()) {
        std::string formats;
        // The separator is added before every format but the first: application/pdf and image/urf
        // become "application/pdf,image/urf".
        for (const auto& format : options.formats) formats += (formats.empty() ? "" : ",") + format;
        argv.insert(argv.end(), {"-f", formats});
    }
    if (options.keepSpool) argv.push_back("-k");
    if (!options.command.empty()) argv.insert(argv.end(), {"-c", options.command});
    // The name is the positional argument and follows the options.
    argv.push_back(name);
    // Returns without waiting for the printer to listen. As its output goes to the log file,
    // waitForOutput on the returned process cannot show when it is ready.
    return runInside(argv);
}

// The script goes on to its query even when --kill fails, so a call after the daemon has already
// gone succeeds too. bus.conf names no service folder, so the query cannot make the bus start the
// daemon again.
void AvahiPeerNetwork::stopDaemon() {
    // Returns once the daemon has left the bus, so the next client cannot
    // catch it on its way out.
    auto kill = runInside({"bash", "-c",
                           "avahi-daemon --kill; i=0; while dbus-send --system --dest=org.freedesktop.Avahi "
                           "--print-reply / org.freedesktop.Avahi.Server.GetState >/dev/null 2>&1; do "
                           "i=$((i+1)); [ $i -lt 500 ] || exit 1; sleep 0.02; done; echo daemon gone"});
    // The script's 500 rounds sleep about 10 s in all. If it gives up, its exit closes the pipe
    // and the wait returns false before the 20 s are over.
    bool gone = kill->waitForOutput("daemon gone", 20s);
    kill->stop();
    if (!gone) throw std::runtime_error("avahi-daemon did not stop: " + kill->output());
}

std::string AvahiPeerNetwork::daemonLog() const {
    return readFile(dir_.path() / "avahi.log");
}

ScopedNetworkNamespace::ScopedNetworkNamespace(const std::string& path) {
    // Taken from thread-self, because other threads of the process may be in a different network
    // namespace.
    original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    int target = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (original_ < 0 || target < 0 || ::setns(target, CLONE_NEWNET) != 0) {
        // Saved first, since the close calls may overwrite errno.
        int err = errno;
        if (target >= 0) ::close(target);
        if (original_ >= 0) ::close(original_);
        throw std::runtime_error("cannot enter network namespace " + path + ": " + std::strerror(err));
    }
    ::close(target);
}

// Must run on the thread that built the object: setns acts on the calling thread, so elsewhere it
// would move the wrong one. Sockets opened in between stay in the namespace they were created in.
ScopedNetworkNamespace::~ScopedNetworkNamespace() {
    ::setns(original_, CLONE_NEWNET);
    ::close(original_);
}

}  // namespace lumora::peers
