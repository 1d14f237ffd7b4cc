#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackTcp.h"

namespace lumora::test {

// A mail server that follows a script, for the faults a real server does
// not make on request: it greets, then answers each line the client sends
// with what the script returns for it. An answer ending in kStall sends
// what comes before and then nothing more, holding the connection open; one
// ending in kClose closes it after its bytes. One connection at a time,
// on 127.0.0.1, over TLS with the given certificate or in clear.
class ScriptedMailPeer {
public:
    static constexpr const char* kStall = "<stall>";
    static constexpr const char* kClose = "<close>";
    // The line and the tag of an IMAP command ("A0001"); answers the bytes.
    using Script = std::function<std::string(const std::string& line)>;

    ScriptedMailPeer(std::string greeting, Script script, const std::filesystem::path& chainFile = {},
                     const std::filesystem::path& keyFile = {})
        : greeting_(std::move(greeting)), script_(std::move(script)) {
        if (!chainFile.empty()) ctx_ = serverTlsContext(chainFile, keyFile);
        listenFd_ = listenTcpOnLoopback(port_);
        thread_ = std::thread([this] { serve(); });
    }

    ~ScriptedMailPeer() {
        stop_.store(true);
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        ::close(listenFd_);
        if (ctx_) SSL_CTX_free(ctx_);
    }

    int port() const { return port_; }
    // Every line the client sent, in order.
    std::vector<std::string> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

    // "A0003 LOGIN ..." -> "A0003"
    static std::string tagOf(const std::string& line) { return line.substr(0, line.find(' ')); }
    static bool isCommand(const std::string& line, const std::string& name) {
        const auto space = line.find(' ');
        return space != std::string::npos && line.compare(space + 1, name.size(), name) == 0;
    }

private:
    bool waitReadable(int fd) {
        while (!stop_.load()) {
            pollfd p{fd, POLLIN, 0};
            const int n = ::poll(&p, 1, 50);
            if (n > 0) return true;
        }
        return false;
    }

    void serve() {
        while (!stop_.load()) {
            if (!waitReadable(listenFd_)) return;
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            SSL* ssl = nullptr;
            if (ctx_) {
                ssl = SSL_new(ctx_);
                SSL_set_fd(ssl, fd);
                if (SSL_accept(ssl) != 1) {
                    SSL_free(ssl);
                    ::close(fd);
                    continue;
                }
            }
            converse(fd, ssl);
            if (ssl) SSL_free(ssl);
            ::close(fd);
        }
    }

    void send(int fd, SSL* ssl, const std::string& bytes) {
        if (ssl) {
            SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
        } else {
            [[maybe_unused]] auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
    }

    void converse(int fd, SSL* ssl) {
        send(fd, ssl, greeting_);
        std::string pending;
        for (;;) {
            auto newline = pending.find('\n');
            while (newline == std::string::npos) {
                if (!(ssl && SSL_pending(ssl) > 0) && !waitReadable(fd)) return;
                char buf[4096];
                const int n =
                    ssl ? SSL_read(ssl, buf, sizeof buf) : static_cast<int>(::recv(fd, buf, sizeof buf, 0));
                if (n <= 0) return;
                pending.append(buf, static_cast<std::size_t>(n));
                newline = pending.find('\n');
            }
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            {
                std::lock_guard lock(mutex_);
                received_.push_back(line);
            }
            std::string answer = script_(line);
            const std::string close = kClose, stall = kStall;
            const bool closing = answer.ends_with(close);
            const bool stalling = answer.ends_with(stall);
            if (closing) answer.resize(answer.size() - close.size());
            if (stalling) answer.resize(answer.size() - stall.size());
            if (!answer.empty()) send(fd, ssl, answer);
            if (closing) return;
            if (stalling) {
                while (!stop_.load()) {
                    char buf[256];
                    pollfd p{fd, POLLIN, 0};
                    if (::poll(&p, 1, 50) > 0 && ::recv(fd, buf, sizeof buf, MSG_PEEK) <= 0) return;
                }
                return;
            }
        }
    }

    std::string greeting_;
    Script script_;
    SSL_CTX* ctx_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
};

}  // namespace lumora::test
