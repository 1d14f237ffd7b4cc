// The simulator as a slow client meets it: a connection whose first request
// comes late is still answered.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "Simulator/CloudSimulator.h"

namespace lumora::test {

using namespace lumora::sim;
namespace {

class RawClient {
public:
    explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return connected_; }
    bool send(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // True when the server neither sent anything nor hung up for `span`
    // (the server's own timers run on real time).
    bool staysOpenFor(std::chrono::milliseconds span) {
        pollfd p{fd_, POLLIN | POLLRDHUP, 0};
        return ::poll(&p, 1, static_cast<int>(span.count())) == 0;
    }
    // What the server sent until it paused for `quiet` or closed.
    std::string receive(std::chrono::milliseconds quiet) {
        std::string got;
        char buffer[4096];
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, static_cast<int>(quiet.count())) > 0) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int fd_;
    bool connected_ = false;
};

TEST(SimulatorConnectionsTest, AFirstRequestThatComesLateIsAnswered) {
    CloudSimulator sim;
    ASSERT_TRUE(sim.start()) << sim.startError();
    RawClient client(sim.port());
    ASSERT_TRUE(client.connected());
    // A client held up by a busy machine between its connect and its
    // request: the server must still be listening when the request comes.
    // The wait ends early, and fails, if the server gives up first.
    ASSERT_TRUE(client.staysOpenFor(std::chrono::milliseconds(2500)));
    ASSERT_TRUE(client.send("GET /ppl/auth/check/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const std::string reply = client.receive(std::chrono::seconds(30));
    EXPECT_EQ(reply.rfind("HTTP/1.1 ", 0), 0u) << reply;
    sim.stop();
}

}  // namespace
}  // namespace lumora::test
