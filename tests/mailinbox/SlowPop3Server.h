// A POP3 server of the test's own over TLS on loopback whose mailbox holds
// one large message, for what Dovecot does not do on request: it answers
// RETR slowly (while `paced`), a piece at a time, and counts what it sent
// and whether the client closed the connection under it.
#pragma once

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/LoopbackTcp.h"

namespace lumora::test {

class SlowPop3Server {
public:
    static constexpr const char* kUid = "uid-large-1";
    // The RETR answer's pieces, and how long the server waits for the
    // client's close between two of them while paced.
    static constexpr std::size_t kPiece = 8 * 1024;
    static constexpr int kPaceMilliseconds = 5;
    // Sent at once before the pacing starts, so the download is well under
    // way when the test cancels it.
    static constexpr std::size_t kHead = 256 * 1024;

    // `message` with CR LF line ends and no line starting with ".".
    SlowPop3Server(std::string message, const std::filesystem::path& chainFile,
                   const std::filesystem::path& keyFile)
        : message_(std::move(message)) {
        ctx_ = serverTlsContext(chainFile, keyFile);
        listenFd_ = listenTcpOnLoopback(port_);
        thread_ = std::thread([this] { serve(); });
    }

    ~SlowPop3Server() {
        stop_.store(true);
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        std::vector<std::thread> conversations;
        {
            std::lock_guard lock(mutex_);
            conversations.swap(conversations_);
        }
        for (auto& conversation : conversations) conversation.join();
        ::close(listenFd_);
        SSL_CTX_free(ctx_);
    }

    int port() const { return port_; }
    std::size_t messageSize() const { return message_.size(); }
    // Connections accepted so far.
    int connections() const { return connections_.load(); }
    // RETR commands answered with "+OK" so far.
    int retrievals() const { return retrievals_.load(); }
    // Bytes of RETR answers written into the connection so far.
    std::uint64_t retrSent() const { return retrSent_.load(); }
    // Whether the client closed the connection of the latest RETR before
    // its answer was whole.
    bool retrCutOff() const { return retrCutOff_.load(); }
    // Whether the latest RETR answer went out whole.
    bool retrWhole() const { return retrWhole_.load(); }
    void setPaced(bool paced) { paced_.store(paced); }

private:
    bool waitFor(int fd, short events, int milliseconds) {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, milliseconds) > 0;
    }

    // Each connection on a thread of its own: a client's earlier
    // connection may stay open beside a new one.
    void serve() {
        while (!stop_.load()) {
            if (!waitFor(listenFd_, POLLIN, 50)) continue;
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            connections_.fetch_add(1);
            std::lock_guard lock(mutex_);
            conversations_.emplace_back([this, fd] {
                SSL* ssl = SSL_new(ctx_);
                SSL_set_fd(ssl, fd);
                if (SSL_accept(ssl) == 1) {
                    // From here on no write blocks: a client that stopped
                    // reading cannot hold the server past the test.
                    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
                    converse(fd, ssl);
                }
                SSL_free(ssl);
                ::close(fd);
            });
        }
    }

    // Writes all of `bytes`; false once the client is gone (or the test ends).
    bool send(int fd, SSL* ssl, std::string_view bytes) {
        while (!bytes.empty()) {
            if (stop_.load()) return false;
            ERR_clear_error();
            const int n = SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            const int error = SSL_get_error(ssl, n);
            if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) return false;
            waitFor(fd, POLLOUT, 50);
        }
        return true;
    }

    // Whether the client closed (or reset) the connection.
    static bool peerGone(int fd) {
        char byte = 0;
        const auto n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    bool answerRetr(int fd, SSL* ssl) {
        retrCutOff_.store(false);
        retrWhole_.store(false);
        retrievals_.fetch_add(1);
        if (!send(fd, ssl, "+OK " + std::to_string(message_.size()) + " octets\r\n")) return false;
        std::size_t at = 0;
        while (at < message_.size()) {
            const std::size_t piece = at < kHead ? kHead : kPiece;
            const std::string_view part = std::string_view(message_).substr(at, piece);
            if (!send(fd, ssl, part)) {
                retrCutOff_.store(true);
                return false;
            }
            at += part.size();
            retrSent_.fetch_add(part.size());
            if (paced_.load()) {
                // The pace: a piece, then a short wait in which a client
                // that closed is seen at once.
                waitFor(fd, POLLIN, kPaceMilliseconds);
                if (peerGone(fd)) {
                    retrCutOff_.store(true);
                    return false;
                }
            }
        }
        if (!send(fd, ssl, ".\r\n")) return false;
        retrWhole_.store(true);
        return true;
    }

    void converse(int fd, SSL* ssl) {
        const std::string size = std::to_string(message_.size());
        const std::string headers = message_.substr(0, message_.find("\r\n\r\n") + 2);
        if (!send(fd, ssl, "+OK ready\r\n")) return;
        std::string pending;
        for (;;) {
            auto newline = pending.find('\n');
            while (newline == std::string::npos) {
                if (stop_.load()) return;
                if (SSL_pending(ssl) == 0 && !waitFor(fd, POLLIN, 50)) continue;
                char buf[4096];
                const int n = SSL_read(ssl, buf, sizeof buf);
                if (n <= 0) {
                    const int error = SSL_get_error(ssl, n);
                    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) continue;
                    return;
                }
                pending.append(buf, static_cast<std::size_t>(n));
                newline = pending.find('\n');
            }
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string answer;
            if (line.starts_with("USER") || line.starts_with("PASS")) {
                answer = "+OK\r\n";
            } else if (line == "STAT") {
                answer = "+OK 1 " + size + "\r\n";
            } else if (line == "UIDL") {
                answer = std::string("+OK\r\n1 ") + kUid + "\r\n.\r\n";
            } else if (line == "UIDL 1") {
                answer = std::string("+OK 1 ") + kUid + "\r\n";
            } else if (line == "LIST 1") {
                answer = "+OK 1 " + size + "\r\n";
            } else if (line == "TOP 1 0") {
                answer = "+OK\r\n" + headers + "\r\n.\r\n";
            } else if (line == "RETR 1") {
                if (!answerRetr(fd, ssl)) return;
                continue;
            } else if (line == "QUIT") {
                send(fd, ssl, "+OK bye\r\n");
                return;
            } else {
                answer = "-ERR unknown command\r\n";
            }
            if (!send(fd, ssl, answer)) return;
        }
    }

    std::string message_;
    SSL_CTX* ctx_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> paced_{true};
    std::atomic<int> connections_{0};
    std::atomic<int> retrievals_{0};
    std::atomic<std::uint64_t> retrSent_{0};
    std::atomic<bool> retrCutOff_{false};
    std::atomic<bool> retrWhole_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::thread> conversations_;
};

}  // namespace lumora::test
