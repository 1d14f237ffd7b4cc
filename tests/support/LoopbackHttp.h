#pragma once

#include <httplib.h>

#include <thread>

namespace lumora::test {

// Starts `server` on a free port of `host` (127.0.0.1 unless another
// loopback address is wanted, a second site) in `thread` and answers the
// port once it listens. One request a connection, and short keep-alive and
// read limits: the browser keeps connections open, or opens them ahead of
// a request it then drops, and a server waiting those out would stop
// slowly.
inline int listenOnLoopback(httplib::Server& server, std::thread& thread, const char* host = "127.0.0.1") {
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(1, 0);
    const int port = server.bind_to_any_port(host);
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    return port;
}

}  // namespace lumora::test
