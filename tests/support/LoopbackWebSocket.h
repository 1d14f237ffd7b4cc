/*
 * Runs a small WebSocket server on one background thread that owns the client socket. The
 * constructor opens the listener and starts serve(), which polls for new connections, performs the
 * HTTP upgrade through answerHandshake(), and sends numbered text frames while a client is
 * connected. The test's thread shares just two atomics with that loop: the stop flag it sets and
 * the sent count it reads. The destructor must join the thread before it closes the listener,
 * because the loop polls that descriptor.
 */
#pragma once

#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <thread>

#include "Platform/Foundation/Base64.h"
#include "tests/support/LoopbackTcp.h"

namespace lumora::test {

// A WebSocket server on loopback that sends whoever connects a short text
// message every `gap`, for as long as the connection and the server live:
// a page that keeps talking over a socket. One connection at a time; a new
// one replaces it.
class LoopbackWebSocket {
public:
    explicit LoopbackWebSocket(std::chrono::milliseconds gap)
        : gap_(gap), listener_(listenTcpOnLoopback(port_)), thread_([this] { serve(); }) {}
    ~LoopbackWebSocket() {
        // The loop sees the flag once its current wait ends, so destruction can take about one
        // gap, or longer during a handshake. serve() closes the client itself on the way out.
        running_ = false;
        thread_.join();
        ::close(listener_);
    }
    LoopbackWebSocket(const LoopbackWebSocket&) = delete;
    LoopbackWebSocket& operator=(const LoopbackWebSocket&) = delete;

    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }
    // How many messages went out.
    int sent() const { return sent_; }

private:
    void serve() {
        int client = -1;
        // Already due, so the first client gets a message right after its handshake rather than
        // one gap later.
        auto next = std::chrono::steady_clock::now();
        while (running_) {
            std::array<pollfd, 2> fds{{{listener_, POLLIN, 0}, {client, POLLIN, 0}}};
            ::poll(fds.data(), client >= 0 ? 2 : 1, static_cast<int>(gap_.count()));
            // A new connection is handled before the old client's events, since those belong to a
            // descriptor that is closed here.
            if (fds[0].revents & POLLIN) {
                if (client >= 0) ::close(client);
                client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0 && !answerHandshake(client)) client = closed(client);
            } else if (client >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                // The page says nothing we wait for; it closing ends the connection.
                char discard[512];
                if (::recv(client, discard, sizeof discard, 0) <= 0) client = closed(client);
            }
            // Incoming data can wake the poll early; the due time keeps messages at least one gap
            // apart.
            if (client < 0 || std::chrono::steady_clock::now() < next) continue;
            next = std::chrono::steady_clock::now() + gap_;
            const std::string text = "tick " + std::to_string(sent_ + 1);
            // 0x81 marks a final text frame. The length fits in one byte because the text stays
            // far below 126 bytes: "tick 1" gives 0x81, 6 and then six characters. Server frames
            // carry no mask.
            std::string frame{static_cast<char>(0x81), static_cast<char>(text.size())};
            frame += text;
            // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end
            // the test process. A partly sent frame would garble the stream, so it ends the
            // connection too.
            if (::send(client, frame.data(), frame.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(frame.size())) {
                client = closed(client);
                continue;
            }
            ++sent_;
        }
        if (client >= 0) ::close(client);
    }
    static int closed(int fd) {
        ::close(fd);
        return -1;
    }
    // Reads the opening request and agrees to speak WebSocket.
    static bool answerHandshake(int client) {
        std::string request;
        char buffer[1024];
        // The headers may arrive in several pieces. The five seconds apply to each wait, not to
        // the whole request.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd fd{client, POLLIN, 0};
            if (::poll(&fd, 1, 5000) <= 0) return false;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string name = "sec-websocket-key:";
        // Header names ignore case but the key does not, so the search runs on a lowered copy and
        // the key is cut from the original. Both have the same length, so offsets agree.
        std::string lower = request;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto at = lower.find(name);
        if (at == std::string::npos) return false;
        const auto start = request.find_first_not_of(' ', at + name.size());
        const auto key = request.substr(start, request.find("\r\n", start) - start);
        // RFC 6455 has the server append this fixed GUID to the key, hash it with SHA-1 and return
        // the digest in Base64. Only the 20 bytes reported in length are encoded, not the whole
        // buffer.
        const std::string accepted = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        EVP_Digest(accepted.data(), accepted.size(), digest.data(), &length, EVP_sha1(), nullptr);
        const std::string answer =
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: " +
            platform::Base64::encode(std::span<const std::uint8_t>(digest.data(), length)) + "\r\n\r\n";
        return ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(answer.size());
    }

    std::chrono::milliseconds gap_;
    // Must stay declared before listener_, whose initializer writes the chosen port here; the
    // other way round, the 0 would overwrite it.
    int port_ = 0;
    int listener_;
    std::atomic<bool> running_{true};
    std::atomic<int> sent_{0};
    // Declared last so that the thread starts only after the members it uses are initialized.
    std::thread thread_;
};

}  // namespace lumora::test
