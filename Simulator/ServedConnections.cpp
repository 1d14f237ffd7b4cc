/*
 * Sets an httplib server's patience: 10 seconds for a connection's next request, 30 seconds for a
 * blocked read or write.
 */
#include "Simulator/ServedConnections.h"

#include <httplib.h>

namespace lumora::sim {

namespace {

constexpr time_t kFirstRequestSeconds = 10;
constexpr time_t kReadWriteSeconds = 30;

}  // namespace

void allowSlowClients(httplib::Server& server) {
    server.set_keep_alive_timeout(kFirstRequestSeconds);
    server.set_read_timeout(kReadWriteSeconds, 0);
    server.set_write_timeout(kReadWriteSeconds, 0);
}

}  // namespace lumora::sim
