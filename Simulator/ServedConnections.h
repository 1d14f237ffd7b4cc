#pragma once

namespace httplib {
class Server;
}  // namespace httplib

namespace lumora::sim {

// Gives a loopback server's clients time to speak. cpp-httplib counts its
// keep-alive from the moment a connection is accepted, not only between
// requests: a client that a busy machine slowed down (a sanitizer build among
// other suites) found its fresh connection closed before its first request
// arrived, and the exchange failed as "connection lost". A stop waits for
// the workers of connections kept idle, so a client that keeps one (the
// browser) holds a stop for at most the keep-alive; the application's own
// exchanges close theirs when they end.
void allowSlowClients(httplib::Server& server);

}  // namespace lumora::sim
