#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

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
//
// A failure of the socket's own (an interrupt, the time-out, a connection
// lost or a line too long) closes the connection before it is raised: the
// reply it cut short can never be read in step again, and a server still
// sending must not go on filling buffers nobody reads.
class MailSocket {
public:
    MailSocket();
    ~MailSocket();
    MailSocket(const MailSocket&) = delete;
    MailSocket& operator=(const MailSocket&) = delete;

    // Where a connection to a host name and port really goes: a test
    // harness sends a made-up server name to a local server. The name the
    // TLS check judges stays the one asked for. Host names compare without
    // regard to ASCII case. Any thread; an empty map ends the redirection.
    using HostMap = std::map<std::pair<std::string, int>, std::pair<std::string, int>>;
    static void setHostMap(HostMap map);
    // Where `host` and `port` are sent: the map's entry, else themselves.
    static std::pair<std::string, int> route(const std::string& host, int port);

    // Resolves and connects (through the host map); raises kMailUnknownHost, kMailTimedOut or a
    // connection failure.
    void open(const std::string& host, int port, std::chrono::milliseconds timeout);
    // TLS over the open socket; the server's chain and host name are judged
    // by the platform's trust store. A refusal is a failure (kMailUntrusted).
    void startTls(const std::string& host);
    bool isSecure() const { return ssl_ != nullptr; }
    // Any thread.
    bool isOpen() const { return open_.load(); }
    void close();

    // One line without its CR LF; raises kMailTooLong past `maxLength`.
    std::string readLine(std::size_t maxLength);
    // Exactly `count` bytes, handed to `sink` in pieces of at most
    // `chunkSize` as they arrive.
    void readExact(std::uint64_t count, const std::function<void(const char*, std::size_t)>& sink);
    void writeAll(std::string_view bytes);

    // From any thread: wakes the operation's wait, which then closes the
    // connection and fails with kMailInterrupted. Stays in effect until
    // clearInterrupt().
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
    void checkInterrupt();
    // Closes, then raises `text`.
    [[noreturn]] void fail(const char* text);

    int fd_ = -1;
    std::atomic<bool> open_{false};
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
