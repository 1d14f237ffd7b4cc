#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct ssl_st;
struct ssl_ctx_st;

namespace platform::mail {

// One connection to a mail server: a TCP socket, optionally wrapped in TLS,
// read and written by the one thread that runs the protocol operation. Every
// wait is a poll on the socket and on a wake descriptor, so interrupt() from
// any other thread ends a blocked wait at once without touching the TLS
// state (the operation's own thread sees the wake and raises "Interrupted.").
//
// Every wait is bounded by the time-out; a silent server is a failure.
class MailSocket {
public:
    MailSocket();
    ~MailSocket();
    MailSocket(const MailSocket&) = delete;
    MailSocket& operator=(const MailSocket&) = delete;

    // Where connections to a host name and port really go, for the whole
    // process: the runner and the tests send a made-up server's standard
    // mail ports to a private server on loopback. The server's certificate
    // is still judged against the name asked for. Nothing removes the route.
    struct Route {
        std::string host;
        int port = 0;
    };
    static void setRoute(const std::string& host, int port, std::optional<Route> to);
    static std::optional<Route> routeFor(const std::string& host, int port);

    // Resolves and connects (through a route when one is set); raises
    // kMailUnknownHost, kMailTimedOut or a connection failure.
    void open(const std::string& host, int port, std::chrono::milliseconds timeout);
    // TLS over the open socket; the server's chain and host name are judged
    // by the platform's trust store. A refusal is a failure (kMailUntrusted).
    void startTls(const std::string& host);
    bool isSecure() const { return ssl_ != nullptr; }
    bool isOpen() const { return fd_ >= 0; }
    void close();

    // One line without its CR LF; raises kMailTooLong past `maxLength`.
    std::string readLine(std::size_t maxLength);
    // Exactly `count` bytes, handed to `sink` in pieces of at most
    // `chunkSize` as they arrive.
    void readExact(std::uint64_t count, const std::function<void(const char*, std::size_t)>& sink);
    void writeAll(std::string_view bytes);

    // From any thread: wakes the operation's wait, which then fails with
    // kMailInterrupted. Stays in effect until clearInterrupt().
    void interrupt();
    void clearInterrupt();
    bool interrupted() const { return interrupted_.load(); }

    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    void setChunkSize(std::size_t size) { chunkSize_ = size == 0 ? 65536 : size; }

private:
    // Waits until the socket can be read (or written); raises on the wake
    // descriptor and on the time-out.
    void waitFor(bool forWrite);
    // After a TLS call answered `rc` <= 0: waits for what TLS wants, or
    // raises `failure`.
    void waitForTls(int rc, const char* failure);
    // Bytes into buf_ (at least one); raises when the peer closed.
    void fill();
    void checkInterrupt() const;

    int fd_ = -1;
    int wakeFd_ = -1;
    ssl_ctx_st* ctx_ = nullptr;
    ssl_st* ssl_ = nullptr;
    std::atomic<bool> interrupted_{false};
    std::chrono::milliseconds timeout_{std::chrono::seconds(60)};
    std::size_t chunkSize_ = 65536;
    std::string buf_;
    std::size_t bufPos_ = 0;
};

}  // namespace platform::mail
