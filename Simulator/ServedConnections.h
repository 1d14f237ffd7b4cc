#pragma once

namespace httplib {
class Server;
}  // namespace httplib

namespace lumora::sim {

// Gives a loopback server's clients time to speak, one request a connection.
// cpp-httplib counts its keep-alive from the moment a connection is accepted,
// not only between requests: a client that a busy machine slowed down (a
// sanitizer build among other suites) found its fresh connection closed
// before its first request arrived, and the exchange failed as "connection
// lost". The longer wait must not hold a stop, which waits for every
// connection's worker: each connection therefore ends with its answer, so
// only a client that connects and never asks keeps a worker, for at most the
// keep-alive.
void allowSlowClients(httplib::Server& server);

}  // namespace lumora::sim
