/*
 * Listens on a loopback port, runs one accepting thread and gives each connection a thread of its
 * own. That thread loops over head, body and reply until the peer closes, an error occurs or the
 * sink stops. Call start() first, then port() for the address to upload to; stop(), also run by
 * the destructor, ends the threads through one shared flag that they look at about every 100 ms
 * when idle.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace lumora::bench {

// A receiver that is never the bottleneck of an upload: it reads each
// request's body (Content-Length framed) and throws it away at memory
// speed, then answers every request with the same fixed reply. Keeps a
// connection open for the next request. Loopback only.
class UploadSink {
public:
    explicit UploadSink(std::string reply) : reply_(std::move(reply)) {}
    ~UploadSink() { stop(); }
    UploadSink(const UploadSink&) = delete;
    UploadSink& operator=(const UploadSink&) = delete;

    bool start() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port was left at 0, so the kernel picks a free one; getsockname writes it back into
        // the same address. On failure the descriptor stays in listener_ until stop() closes it.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return false;
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
        return true;
    }

    void stop() {
        stopping_ = true;
        // The acceptor is joined before the loop below because it appends to connections_ without
        // a lock. A second call finds nothing left to join or close.
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& t : connections_) t.join();
        connections_.clear();
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
    }

    int port() const { return port_; }

private:
    void acceptLoop() {
        pollfd wait{listener_, POLLIN, 0};
        while (!stopping_) {
            // The 100 ms limit brings the loop back to stopping_ even when nobody connects.
            if (::poll(&wait, 1, 100) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            timeval wake{0, 100 * 1000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Reads requests until the peer closes: head, then the announced body
    // discarded, then the reply.
    void serve(int fd) {
        std::vector<char> buffer(1 << 20);
        std::string head;
        for (;;) {
            std::size_t headEnd = std::string::npos;
            while ((headEnd = head.find("\r\n\r\n")) == std::string::npos) {
                const auto got = receive(fd, buffer);
                if (got <= 0) {
                    ::close(fd);
                    return;
                }
                head.append(buffer.data(), static_cast<std::size_t>(got));
            }
            std::uint64_t left = contentLength(head.substr(0, headEnd));
            // Reads may run past the head. With the head ending at 100, 2000 bytes held and a
            // length of 5000, 1896 body bytes are already here and 3104 remain. Whatever follows
            // the body stays in head as the start of the next request.
            const std::size_t already = std::min<std::uint64_t>(left, head.size() - headEnd - 4);
            left -= already;
            head.erase(0, headEnd + 4 + already);
            while (left > 0) {
                // Capped at what is left, so the next request's bytes are not discarded with this
                // body.
                const auto got = receive(
                    fd, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
                if (got <= 0) {
                    ::close(fd);
                    return;
                }
                left -= static_cast<std::uint64_t>(got);
            }
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                std::to_string(reply_.size()) + "\r\n\r\n" + reply_;
            // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE
            // that would end the process.
            if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(answer.size())) {
                ::close(fd);
                return;
            }
        }
    }

    // A read that gives up when the sink stops (the socket's receive
    // time-out wakes it to look).
    ssize_t receive(int fd, std::vector<char>& buffer, std::size_t want = 0) {
        for (;;) {
            const auto got = ::recv(fd, buffer.data(), want == 0 ? buffer.size() : want, 0);
            // Zero means the peer closed; callers treat it like -1.
            if (got >= 0) return got;
            if ((errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || stopping_) return -1;
        }
    }

    static std::uint64_t contentLength(std::string head) {
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The leading line break ties the match to the start of a header line; the pattern is 17
        // characters long, hence the offset below. Without the header the body counts as empty.
        const auto at = head.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 17, nullptr, 10);
    }

    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

}  // namespace lumora::bench
