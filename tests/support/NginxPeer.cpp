/*
 * Starts a private nginx whose ports are known before it runs. The constructor binds one loopback
 * socket per site, writes a configuration naming those ports, has nginx check it in a trial run,
 * and then launches the real process with the socket numbers in its environment. After the launch
 * it closes its own copies, leaving nginx as the holder. ports_ keeps the link from site name to
 * port for the configuration and for later lookups by tests.
 */
#include "tests/support/NginxPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/TempDir.h"

namespace lumora::test {
namespace {

// A listening socket on 127.0.0.1 with a port of the kernel's choosing. It
// is left inheritable on purpose: nginx takes it over.
int listenOnLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("nginx peer: socket: " + std::string(std::strerror(errno)));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("nginx peer: listen: " + std::string(std::strerror(errno)));
    }
    // The bind asked for port 0, so the real number is known only after getsockname has filled the
    // address in again.
    port = ntohs(address.sin_port);
    return fd;
}

// Builds the whole nginx.conf as text. Paths are written unquoted, so the folder and PEM paths
// must not contain spaces or semicolons.
std::string configuration(const std::filesystem::path& folder, const std::vector<NginxSite>& sites,
                          const std::map<std::string, int>& ports) {
    const std::string f = folder.string();
    std::ostringstream c;
    // Single-process mode crashes on inherited sockets (nginx 1.22), so a
    // master with one worker it is.
    c << "daemon off;\nmaster_process on;\nworker_processes 1;\n"
      << "pid " << f << "/nginx.pid;\nerror_log " << f << "/error.log info;\n"
      << "events { worker_connections 64; }\n"
      << "http {\n  access_log " << f << "/access.log;\n"
      << "  client_body_temp_path " << f << "/tmp/body;\n  proxy_temp_path " << f << "/tmp/proxy;\n"
      << "  fastcgi_temp_path " << f << "/tmp/fastcgi;\n"
      << "  ssl_protocols TLSv1.2 TLSv1.3;\n";
    for (const NginxSite& site : sites) {
        // The chain file alone decides between HTTPS and HTTP; a site with a chain needs its key
        // file as well.
        const bool tls = !site.certificateChainFile.empty();
        // nginx matches an inherited socket to a listen line by address, so this must name the
        // same address and port that listenOnLoopback bound.
        c << "  server {\n    listen 127.0.0.1:" << ports.at(site.name) << (tls ? " ssl" : "") << ";\n";
        if (tls) {
            c << "    ssl_certificate " << site.certificateChainFile.string() << ";\n"
              << "    ssl_certificate_key " << site.keyFile.string() << ";\n";
        }
        // The body sits in single quotes, so kVersionBody must not contain one, nor a dollar sign,
        // which nginx would read as a variable. The location matches "/version/" exactly; other
        // paths get 404.
        c << "    location = /version/ { default_type application/xml; return 200 '"
          << NginxPeer::kVersionBody << "'; }\n    location / { return 404; }\n  }\n";
    }
    c << "}\n";
    return c.str();
}

}  // namespace

std::filesystem::path NginxPeer::binary() {
    return "/usr/sbin/nginx";
}

bool NginxPeer::available() {
    // Tests for an executable file, so a present but non-executable nginx counts as unavailable.
    return ::access(binary().c_str(), X_OK) == 0;
}

NginxPeer::NginxPeer(const std::filesystem::path& folder, const std::vector<NginxSite>& sites)
    : folder_(folder) {
    if (!available()) throw std::runtime_error("nginx peer: " + binary().string() + " is not installed");
    // nginx creates the last level of its temp paths but not their parent, so tmp has to exist
    // first.
    std::filesystem::create_directories(folder_ / "tmp");

    std::vector<int> sockets;
    std::string inherited;
    try {
        for (const NginxSite& site : sites) {
            int port = 0;
            sockets.push_back(listenOnLoopback(port));
            // Site names must be distinct, since the map holds one port per name.
            ports_[site.name] = port;
            // nginx expects descriptor numbers each followed by a semicolon, so sockets 5 and 6
            // become "5;6;".
            inherited += std::to_string(sockets.back()) + ";";
        }
        const std::filesystem::path conf = folder_ / "nginx.conf";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // nginx reads it.
        std::ofstream(conf) << configuration(folder_, sites, ports_);
        // -e keeps even the earliest messages out of the machine's log folder.
        const std::vector<std::string> command = {
            binary().string(), "-p", folder_.string() + "/",          "-c",
            conf.string(),     "-e", (folder_ / "error.log").string()};
        // The same command with -t only checks the configuration, so a refusal surfaces here with
        // nginx's own text instead of as a server that never answers.
        std::vector<std::string> test = command;
        test.push_back("-t");
        PeerProcess checker(test);
        if (!checker.waitForOutput("test is successful", std::chrono::seconds(30))) {
            throw std::runtime_error("nginx peer: configuration refused: " + checker.output() + errorLog());
        }
        process_ =
            std::make_unique<PeerProcess>(command, std::map<std::string, std::string>{{"NGINX", inherited}});
    } catch (...) {
        // The destructor does not run when a constructor throws, so the raw descriptors are
        // released here.
        for (int fd : sockets) ::close(fd);
        throw;
    }
    // nginx holds the sockets now; ours would keep connections queued
    // forever if it died.
    for (int fd : sockets) ::close(fd);
}

NginxPeer::~NginxPeer() = default;

int NginxPeer::port(const std::string& siteName) const {
    // Throws std::out_of_range for a name that was not among the sites.
    return ports_.at(siteName);
}

std::string NginxPeer::errorLog() const {
    return readFile(folder_ / "error.log");
}

}  // namespace lumora::test
