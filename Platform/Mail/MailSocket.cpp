/*
 * Moves the bytes of one non-blocking TCP connection, through OpenSSL once startTls() has run.
 * open() routes, resolves and connects; readLine() and readExact() take from buf_ and call fill()
 * when it is used up, while writeAll() sends directly. When the socket or TLS would block, control
 * goes to waitFor(), which polls the socket together with wakeFd_. interrupt() touches just the
 * atomic flag and that descriptor, so it can run on another thread while the rest stays on the
 * operation's own.
 */
#include "Platform/Mail/MailSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/Foundation/AsciiText.h"
#include "Platform/Mail/MailError.h"
#include "Platform/Security/CertificateChain.h"
#include "Platform/Security/TrustStore.h"

namespace platform::mail {

namespace {

// Tells address literals from names for the TLS server name, which may only be a DNS name. The
// buffer has the IPv6 size, which also holds an IPv4 address.
bool isIpLiteral(const std::string& host) {
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

MailSocket::MailSocket() {
    // Non-blocking, so that clearInterrupt() can read it when no interrupt is pending without
    // getting stuck.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

MailSocket::~MailSocket() {
    close();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void MailSocket::close() {
    // Can be called again at any stage, since each handle is reset after its release. SSL_free
    // does not close the descriptor given by SSL_set_fd, so that is closed separately below.
    open_.store(false);
    if (ssl_) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (ctx_) {
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Unread bytes belong to the old connection and must not be taken for the next server's
    // greeting.
    buf_.clear();
    bufPos_ = 0;
}

void MailSocket::interrupt() {
    // The flag is set before the write, so a thread woken by the descriptor finds it set. The
    // descriptor stays readable until clearInterrupt(), so an interrupt that comes just before a
    // poll is not lost.
    interrupted_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

void MailSocket::clearInterrupt() {
    interrupted_.store(false);
    std::uint64_t value = 0;
    // One read resets the event counter to zero, however many interrupts were added to it.
    [[maybe_unused]] auto got = ::read(wakeFd_, &value, sizeof value);
}

void MailSocket::fail(const char* text) {
    close();
    throw MailError(text);
}

void MailSocket::checkInterrupt() {
    if (interrupted_.load()) fail(kMailInterrupted);
}

void MailSocket::waitFor(bool forWrite) {
    checkInterrupt();
    pollfd fds[2] = {{fd_, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {wakeFd_, POLLIN, 0}};
    const auto limit = timeout_.count() <= 0 ? 60000 : timeout_.count();
    for (;;) {
        const int n = ::poll(fds, 2, static_cast<int>(limit));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(kMailConnectionLost);
        if (n == 0) fail(kMailTimedOut);
        // The wake is looked at before the socket, so an interrupt wins even if data is ready too.
        // An error or hang-up on the socket simply returns here, and the caller's next read or
        // write reports it.
        if (fds[1].revents != 0 || interrupted_.load()) fail(kMailInterrupted);
        return;
    }
}

// The direction comes from OpenSSL and not from the caller, because a TLS read may need to write
// and the reverse. SSL_get_error also looks at the thread's error queue, which is why callers
// clear it before each TLS call.
void MailSocket::waitForTls(int rc, const char* failure) {
    const int err = SSL_get_error(ssl_, rc);
    if (err == SSL_ERROR_WANT_READ) {
        waitFor(false);
    } else if (err == SSL_ERROR_WANT_WRITE) {
        waitFor(true);
    } else {
        fail(failure);
    }
}

namespace {

std::mutex& hostMapMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers hold hostMapMutex() for as long as they use the returned reference.
MailSocket::HostMap& hostMapEntries() {
    static MailSocket::HostMap map;
    return map;
}

}  // namespace

void MailSocket::setHostMap(HostMap map) {
    HostMap lowered;
    // Keys are lowered here and again in route(), so both sides compare alike; targets stay as
    // given. The new map is built before the lock is taken, which keeps the locked part to one
    // move.
    for (auto& [from, to] : map) lowered[{platform::asciiLowercased(from.first), from.second}] = to;
    std::lock_guard lock(hostMapMutex());
    hostMapEntries() = std::move(lowered);
}

std::pair<std::string, int> MailSocket::route(const std::string& host, int port) {
    std::lock_guard lock(hostMapMutex());
    const auto& map = hostMapEntries();
    if (auto it = map.find({platform::asciiLowercased(host), port}); it != map.end()) return it->second;
    return {host, port};
}

// The timeout is kept in timeout_ and bounds the later reads and writes too, not just the connect.
void MailSocket::open(const std::string& asked, int askedPort, std::chrono::milliseconds timeout) {
    close();
    timeout_ = timeout;
    checkInterrupt();
    if (askedPort <= 0 || askedPort > 65535) throw MailError(kMailInvalidHost);
    // From here on host and port are the routed target. The caller passes the asked name to
    // startTls() itself, so the certificate is judged against that one.
    const auto [host, port] = route(asked, askedPort);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        throw MailError(kMailUnknownHost);
    }
    // Frees the address list on every way out, including an exception from waitFor().
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);
    std::string lastFailure = "Connection refused.";
    for (auto* ai = found; ai; ai = ai->ai_next) {
        fd_ = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd_ < 0) continue;
        if (::connect(fd_, ai->ai_addr, ai->ai_addrlen) == 0) {
            open_.store(true);
            return;
        }
        // A non-blocking connect reports its end by becoming writable, and SO_ERROR then tells
        // success from failure. A refused address moves on to the next one; a time-out or
        // interrupt raises from waitFor() and ends the whole attempt.
        if (errno == EINPROGRESS) {
            waitFor(true);
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err == 0) {
                open_.store(true);
                return;
            }
            lastFailure = err == ECONNREFUSED ? "Connection refused." : std::strerror(err);
        }
        ::close(fd_);
        fd_ = -1;
    }
    throw MailError(lastFailure);
}

void MailSocket::startTls(const std::string& host) {
    if (fd_ < 0) throw MailError(kMailNotConnected);
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) throw MailError(kMailTlsFailed);
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    // The chain is judged after the handshake by the platform's trust store
    // (the same anchors every other connection of the system uses).
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
    ssl_ = SSL_new(ctx_);
    if (!ssl_) throw MailError(kMailTlsFailed);
    SSL_set_fd(ssl_, fd_);
    // Sends the server name so that a host serving several names can pick the right certificate.
    // Literals are skipped because the extension does not carry addresses.
    if (!isIpLiteral(host)) {
        SSL_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                 const_cast<char*>(host.c_str()));
    }
    // Bytes read before the handshake (a STARTTLS answer is a whole line)
    // must not linger: anything buffered now was sent in clear.
    if (bufPos_ < buf_.size()) throw MailError(kMailProtocol);
    buf_.clear();
    bufPos_ = 0;
    for (;;) {
        ERR_clear_error();
        const int rc = SSL_connect(ssl_);
        if (rc == 1) break;
        waitForTls(rc, kMailTlsFailed);
    }
    // Verification is off during the handshake, so this check is what ties the connection to the
    // host; no protocol data may be sent before it. On the client side the chain includes the
    // server's own certificate. An empty chain is refused whatever the verdict.
    const auto chain = CertificateChain::fromStack(SSL_get_peer_cert_chain(ssl_));
    const auto verdict = TrustStore::shared()->evaluate(chain, host, std::chrono::system_clock::now());
    if (chain.empty() || !verdict.trusted) throw MailError(kMailUntrusted);
}

void MailSocket::fill() {
    if (fd_ < 0) throw MailError(kMailNotConnected);
    // Dropping the used-up text before appending keeps buf_ from growing over a long session.
    if (bufPos_ >= buf_.size()) {
        buf_.clear();
        bufPos_ = 0;
    }
    char chunk[16384];
    for (;;) {
        // Checked on each round, so an interrupt is also seen when data keeps coming and no wait
        // happens.
        checkInterrupt();
        if (ssl_) {
            ERR_clear_error();
            const int rc = SSL_read(ssl_, chunk, sizeof chunk);
            if (rc > 0) {
                buf_.append(chunk, static_cast<std::size_t>(rc));
                return;
            }
            waitForTls(rc, kMailConnectionLost);
        } else {
            const auto rc = ::recv(fd_, chunk, sizeof chunk, 0);
            if (rc > 0) {
                buf_.append(chunk, static_cast<std::size_t>(rc));
                return;
            }
            if (rc == 0) fail(kMailConnectionLost);
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                waitFor(false);
            } else {
                fail(kMailConnectionLost);
            }
        }
    }
}

std::string MailSocket::readLine(std::size_t maxLength) {
    std::string line;
    for (;;) {
        if (bufPos_ >= buf_.size()) fill();
        const auto end = buf_.find('\n', bufPos_);
        const auto stop = end == std::string::npos ? buf_.size() : end;
        line.append(buf_, bufPos_, stop - bufPos_);
        // The extra one leaves room for a CR not yet removed. With maxLength 10, ten characters
        // and a CR make 11 and pass, while 12 fail even before a line feed is seen, which bounds
        // the memory. The second check below catches 11 characters without a CR.
        if (line.size() > maxLength + 1) fail(kMailTooLong);
        if (end == std::string::npos) {
            bufPos_ = buf_.size();
            continue;
        }
        bufPos_ = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > maxLength) fail(kMailTooLong);
        return line;
    }
}

void MailSocket::readExact(std::uint64_t count, const std::function<void(const char*, std::size_t)>& sink) {
    while (count > 0) {
        if (bufPos_ >= buf_.size()) fill();
        std::size_t take = buf_.size() - bufPos_;
        // Never takes more than is still owed, so bytes after the counted part stay buffered for
        // the next readLine(). With a chunk size of 4096, 16384 buffered bytes reach the sink in
        // four pieces.
        if (take > count) take = static_cast<std::size_t>(count);
        if (take > chunkSize_) take = chunkSize_;
        // The pointer goes into buf_ and holds only during the call, so the sink must not read
        // from this socket. The position moves on afterwards, so a piece whose sink throws still
        // counts as unread.
        sink(buf_.data() + bufPos_, take);
        bufPos_ += take;
        count -= take;
    }
}

void MailSocket::writeAll(std::string_view bytes) {
    if (fd_ < 0) throw MailError(kMailNotConnected);
    while (!bytes.empty()) {
        checkInterrupt();
        if (ssl_) {
            ERR_clear_error();
            // OpenSSL wants a blocked write repeated with the same data, which holds here because
            // bytes shrinks only after a success.
            const int rc = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
            if (rc > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(rc));
                continue;
            }
            waitForTls(rc, kMailConnectionLost);
        } else {
            // MSG_NOSIGNAL turns a write to a closed peer into an error code; otherwise SIGPIPE
            // could end the process. A short send just loops with the remainder.
            const auto rc = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (rc > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(rc));
            } else if (rc < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                waitFor(true);
            } else {
                fail(kMailConnectionLost);
            }
        }
    }
}

}  // namespace platform::mail
