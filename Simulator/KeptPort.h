#pragma once

#include <httplib.h>

#include <fstream>
#include <random>
#include <string>

namespace lumora::sim {

// The lowest port the system hands out for its own choosing (outgoing
// connections, listeners bound to port 0): Linux's default unless the
// machine says otherwise.
inline int ephemeralPortsFrom() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    int high = 0;
    if (range >> low >> high && low > 2048) return low;
    return 32768;
}

// A first port for a server whose port is kept and bound again when the
// application starts anew: one below the range the system hands out, so that
// no connection of another program takes it between the two starts (a busy
// machine reuses its ephemeral ports within seconds). Falls back to the
// system's choice when none of the tries is free; -1 when that fails too.
template <typename Server>
int bindFirstKeptPort(Server& server, const std::string& host) {
    const int high = ephemeralPortsFrom() - 1;
    const int low = high > 12000 ? high - 10000 : 1025;
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> port(low, high);
    for (int tries = 0; tries < 64; ++tries) {
        const int p = port(pick);
        if (server.bind_to_port(host, p)) return p;
    }
    return server.bind_to_any_port(host);
}

}  // namespace lumora::sim
