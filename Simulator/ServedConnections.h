#pragma once

namespace httplib {
class Server;
}  // namespace httplib

namespace lumora::sim {

// Gives a loopback server's clients time to speak. cpp-httplib counts its
// keep-alive from the moment a connection is accepted, not only between
// requests: a client that a busy machine slows down (a sanitizer build among
// other suites) found its fresh connection closed before its first request
// arrived, and the exchange failed as "connection lost".
void allowSlowClients(httplib::Server& server);

// Shuts down every connection this process accepted on the loopback `port`
// (the listening socket aside). Called between the server's stop() and the
// join of its thread: the workers then see the end of their connections at
// once instead of waiting out the keep-alive of idle clients.
void endServedConnections(int port);

}  // namespace lumora::sim
