#include "Simulator/ServedConnections.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace lumora::sim {

namespace {

constexpr time_t kKeepAliveSeconds = 10;
constexpr time_t kReadWriteSeconds = 30;

// The local port of an accepted TCP socket, or 0 for any other descriptor.
int acceptedLocalPort(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return 0;
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening) return 0;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

}  // namespace

void allowSlowClients(httplib::Server& server) {
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_read_timeout(kReadWriteSeconds, 0);
    server.set_write_timeout(kReadWriteSeconds, 0);
}

void endServedConnections(int port) {
    if (port <= 0) return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        char* end = nullptr;
        const std::string name = entry.path().filename().string();
        const long fd = std::strtol(name.c_str(), &end, 10);
        if (end == name.c_str() || *end != '\0') continue;
        // A client of ours connected to the port has an ephemeral local port;
        // only the server's side of a connection is bound to the port itself.
        if (acceptedLocalPort(static_cast<int>(fd)) == port) ::shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
}

}  // namespace lumora::sim
