/*
 * Makes one TLS connection to a loopback port and reports how it went, leaving the verdict on the
 * server's chain to the caller. probeOverTls registers verifyChain with OpenSSL, and SSL_connect
 * calls it with a CallbackState that lives on probeOverTls's stack. The verdict travels back
 * through the store context's error, which is read once the handshake ends. Without a TCP
 * connection the default result comes back.
 */
#include "tests/trust/TlsProbeClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

#include "Platform/Security/HostNameMatcher.h"

namespace lumora::test {
namespace {

// Borrows the caller's function by pointer, so it must not outlive the probeOverTls call that made
// it.
struct CallbackState {
    const ChainDecision* decide;
    int calls = 0;
};

int verifyChain(X509_STORE_CTX* context, void* arg) {
    auto* state = static_cast<CallbackState*>(arg);
    ++state->calls;
    if (!(*state->decide)(context)) {
        // Without an error set here, the result could not name the application as the one that
        // refused.
        X509_STORE_CTX_set_error(context, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
    X509_STORE_CTX_set_error(context, X509_V_OK);
    return 1;
}

int connectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A peer that never answers fails the test instead of hanging it.
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TlsProbeResult probeOverTls(int port, const std::string& host, const ChainDecision& decide) {
    TlsProbeResult result;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                              &SSL_CTX_free);
    CallbackState state{&decide};
    // SSL_VERIFY_PEER is what turns a "no" of the callback into a failed handshake.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context.get(), &verifyChain, &state);

    int fd = connectLoopback(port);
    // Nothing to close here: connectLoopback has closed its own socket on failure.
    if (fd < 0) return result;
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), &SSL_free);
    SSL_set_fd(ssl.get(), fd);
    if (!platform::HostNameMatcher::ipAddressBytes(host)) SSL_set_tlsext_host_name(ssl.get(), host.c_str());

    result.handshakeCompleted = SSL_connect(ssl.get()) == 1;
    result.verifyResult = SSL_get_verify_result(ssl.get());
    result.decisions = state.calls;
    if (result.handshakeCompleted) {
        const std::string request =
            "GET /version/ HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
        if (SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) > 0) {
            char buffer[4096];
            // "Connection: close" makes the server end the reply, which ends this loop; the
            // receive timeout ends it otherwise.
            int n = 0;
            while ((n = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0) result.reply.append(buffer, n);
        }
        SSL_shutdown(ssl.get());
    }
    // OpenSSL's error queue belongs to the thread, so errors of a refused handshake would
    // otherwise still be there for the next probe.
    ERR_clear_error();
    // SSL_set_fd does not hand over the descriptor, so it is closed by hand, after the object
    // using it.
    ssl.reset();
    ::close(fd);
    return result;
}

}  // namespace lumora::test
