/*
 * Plugs into the TLS set-up of a libcurl transfer to add extra anchors and, when there is a
 * decision function, to let it judge the server's certificates. install() registers the context
 * callback; libcurl calls that while preparing a connection, and it notes the host being connected
 * to, loads the anchors and may register the verify callback. OpenSSL calls the latter during the
 * handshake, where the evaluation is run, packed into a ServerTrust and passed to the decision.
 * The anchors are shared by the whole process under one mutex; the other state belongs to the
 * hook, which both callbacks reach through a raw pointer.
 */
#include "Platform/Net/TlsTrustHook.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "Platform/Net/Url.h"

namespace platform {
namespace {

struct X509Deleter {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

std::mutex& anchorsMutex() {
    static std::mutex m;
    return m;
}
std::vector<X509Ptr>& anchors() {
    static std::vector<X509Ptr> list;
    return list;
}

// The store takes its own reference to each certificate, so clearing the list later does not
// disturb contexts that are already built.
void addAnchorsTo(SSL_CTX* ctx) {
    std::lock_guard lock(anchorsMutex());
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    for (const auto& cert : anchors()) {
        // A certificate already in the store is not an error worth failing for.
        X509_STORE_add_cert(store, cert.get());
    }
    // OpenSSL keeps errors in a per-thread queue; one left behind here could be taken for the
    // failure of a later TLS call.
    ERR_clear_error();
}

// The first i2d_X509 call only measures. The second writes and moves its pointer past the end,
// which is why it gets the copy `p`. A certificate that cannot be encoded gives empty data.
Data derOf(X509* cert) {
    int len = i2d_X509(cert, nullptr);
    if (len <= 0) return {};
    Data out(static_cast<std::size_t>(len));
    unsigned char* p = out.data();
    i2d_X509(cert, &p);
    return out;
}

bool isIpLiteral(const std::string& host) {
    // Sized for the larger IPv6 form, so it also has room for the IPv4 one.
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

TlsTrustHook::TlsTrustHook(std::string host, int port, Decision decide)
    : host_(std::move(host)), port_(port), decide_(std::move(decide)) {}

void TlsTrustHook::install(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &TlsTrustHook::sslContextFunction);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
    // Both branches set both options, so a handle that is used again carries nothing over from an
    // earlier install(). The value 2 makes libcurl require that the certificate matches the host.
    if (decide_) {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    } else {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    }
}

CURLcode TlsTrustHook::sslContextFunction(CURL* easy, void* sslContext, void* self) {
    auto* hook = static_cast<TlsTrustHook*>(self);
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    // Called for each connection of the transfer: after a redirect the
    // server is another one, and its certificate must name that host.
    hook->connectedHost_ = hook->host_;
    // The values from the constructor stay in force when the effective address is missing or does
    // not parse.
    hook->connectedPort_ = hook->port_;
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        if (auto url = Url::parse(effective)) {
            hook->connectedHost_ = url->host();
            hook->connectedPort_ = url->port();
        }
    }
    addAnchorsTo(ctx);
    if (hook->decide_) {
        // libcurl left verification off for this transfer; the system
        // anchors are loaded here so that the evaluation below is meaningful,
        // and SSL_VERIFY_PEER makes a "no" from our callback end the handshake.
        SSL_CTX_set_default_verify_paths(ctx);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_cert_verify_callback(
            ctx, [](X509_STORE_CTX* store, void* arg) { return verifyCertificateChain(store, arg); }, hook);
    }
    return CURLE_OK;
}

// Returns 1 to let the handshake go on and 0 to end it. Whatever X509_verify_cert finds is only
// recorded in `trust`; the return value comes from the decision alone.
int TlsTrustHook::verifyCertificateChain(void* storeContext, void* self) {
    auto* hook = static_cast<TlsTrustHook*>(self);
    auto* store = static_cast<X509_STORE_CTX*>(storeContext);

    ServerTrust trust;
    trust.host = hook->connectedHost_;
    trust.port = hook->connectedPort_;

    // The expected name has to be set before X509_verify_cert runs, since the match is part of
    // that evaluation. An address literal is compared with the certificate's IP entries, a name
    // with its DNS names.
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(store);
    if (isIpLiteral(trust.host)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, trust.host.c_str());
    } else {
        X509_VERIFY_PARAM_set1_host(param, trust.host.c_str(), trust.host.size());
    }
    // The call can also return a negative value on an internal error; comparing with 1 counts that
    // as not verified.
    trust.systemTrusted = X509_verify_cert(store) == 1;
    trust.systemVerifyError = X509_STORE_CTX_get_error(store);
    trust.systemVerifyErrorText = X509_verify_cert_error_string(trust.systemVerifyError);

    // get1 hands over a stack with its own references, hence the pop_free below. The get0 calls
    // further down only borrow, so nothing is freed there.
    if (STACK_OF(X509)* chain = X509_STORE_CTX_get1_chain(store)) {
        for (int i = 0; i < sk_X509_num(chain); ++i)
            trust.certificateChain.push_back(derOf(sk_X509_value(chain, i)));
        sk_X509_pop_free(chain, X509_free);
    }
    if (trust.certificateChain.empty()) {
        if (X509* leaf = X509_STORE_CTX_get0_cert(store)) trust.certificateChain.push_back(derOf(leaf));
        if (STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(store)) {
            for (int i = 0; i < sk_X509_num(sent); ++i) {
                X509* c = sk_X509_value(sent, i);
                // The certificates sent by the server usually include its own, which was put first
                // above. Leaf and intermediate sent thus give leaf, intermediate and not the leaf
                // twice.
                if (c != X509_STORE_CTX_get0_cert(store)) trust.certificateChain.push_back(derOf(c));
            }
        }
    }
    ERR_clear_error();

    bool accept = false;
    // An exception must not unwind through the C frames of OpenSSL and libcurl that called this
    // function.
    try {
        accept = hook->decide_(trust);
    } catch (...) {
        accept = false;  // a decision that cannot be made is a rejection
    }
    if (!accept) {
        // Remembered because libcurl reports only a general TLS failure; the owner of the transfer
        // reads this flag to tell a refusal from a broken handshake.
        hook->rejected_ = true;
        X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
    // A failed evaluation leaves its error in the store context. It is overwritten so that the
    // verify result recorded for the connection agrees with the acceptance.
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
}

bool TlsTrustHook::addTrustedCertificatesPem(const std::string& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    if (!bio) return false;
    // Collected outside the lock, so parsing does not hold up connections that are reading the
    // list.
    std::vector<X509Ptr> read;
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) read.emplace_back(cert);
    // The loop ends when PEM_read_bio_X509 finds no further certificate, and that normal end also
    // leaves an error in the queue.
    ERR_clear_error();
    if (read.empty()) return false;
    std::lock_guard lock(anchorsMutex());
    for (auto& c : read) anchors().push_back(std::move(c));
    return true;
}

void TlsTrustHook::removeAllTrustedCertificates() {
    std::lock_guard lock(anchorsMutex());
    anchors().clear();
}

}  // namespace platform

namespace platform {

bool TlsTrustHook::trustCaFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream pem;
    pem << file.rdbuf();
    // The environment variable is set only after the file has yielded at least one certificate, so
    // a bad path leaves it as it was.
    if (!file || !addTrustedCertificatesPem(pem.str())) return false;
    ::setenv("LUMORA_EXTRA_CA_FILE", path.c_str(), 1);
    return true;
}

}  // namespace platform
