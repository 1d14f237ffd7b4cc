/*
 * Checks a server's certificate chain with OpenSSL against a set of anchors loaded once in the
 * constructor. Each evaluation builds its own verification context over that store, sets the time
 * and the expected name on it, and copies the outcome into a plain result. One process-wide store
 * is kept behind a mutex, built on first use or replaced by the caller.
 */
#include "Platform/Security/TrustStore.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "Platform/Security/HostNameMatcher.h"

namespace platform {
namespace {

// A function-local static is made on first use, in a thread-safe way, so callers need no
// particular initialisation order.
std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const TrustStore>& sharedStore() {
    static std::shared_ptr<const TrustStore> store;
    return store;
}

}  // namespace

TrustStore::TrustStore(const Options& options) : store_(X509_STORE_new()) {
    if (!store_) throw std::runtime_error("cannot create a certificate store");
    if (options.useSystemAnchors && X509_STORE_set_default_paths(store_) != 1) {
        // A machine without a CA bundle simply trusts nothing of its own.
        ERR_clear_error();
    }
    for (const std::filesystem::path& file : options.extraCaFiles) {
        if (X509_STORE_load_file(store_, file.c_str()) != 1) {
            ERR_clear_error();
            // The destructor does not run when a constructor throws, so the store is freed by hand
            // here.
            X509_STORE_free(store_);
            throw std::runtime_error("cannot read CA file " + file.string());
        }
    }
}

TrustStore::~TrustStore() {
    X509_STORE_free(store_);
}

TrustEvaluation TrustStore::evaluate(const CertificateChain& chain, std::string_view host,
                                     std::chrono::system_clock::time_point at) const {
    TrustEvaluation result;
    const Certificate* server = chain.serverCertificate();
    if (!server) {
        result.verifyError = X509_V_ERR_UNSPECIFIED;
        result.verifyErrorText = "no certificate";
        return result;
    }
    // sk_X509_free releases only the stack, not the certificates in it, which still belong to the
    // chain.
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> untrusted(
        sk_X509_new_null(), [](STACK_OF(X509) * s) { sk_X509_free(s); });
    // Starts at 1 to leave out the first certificate; the others serve only as possible links to
    // an anchor and gain no trust by being sent.
    for (std::size_t i = 1; i < chain.size(); ++i) sk_X509_push(untrusted.get(), chain[i].native());

    std::unique_ptr<X509_STORE_CTX, void (*)(X509_STORE_CTX*)> context(X509_STORE_CTX_new(),
                                                                       &X509_STORE_CTX_free);
    if (!context || X509_STORE_CTX_init(context.get(), store_, server->native(), untrusted.get()) != 1) {
        ERR_clear_error();
        result.verifyError = X509_V_ERR_UNSPECIFIED;
        result.verifyErrorText = "cannot set up the evaluation";
        return result;
    }
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    // Validity periods are checked against the caller's time instead of the current clock.
    X509_VERIFY_PARAM_set_time(param, std::chrono::system_clock::to_time_t(at));
    // Refuses a wildcard that is only part of a label, such as "www*.example.com"; "*.example.com"
    // still works.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (!host.empty()) {
        std::string name(host);
        if (HostNameMatcher::ipAddressBytes(host)) {
            // OpenSSL's address parser takes no brackets: "[::1]" has 5 characters, so substr(1,
            // 3) leaves "::1".
            if (name.front() == '[') name = name.substr(1, name.size() - 2);
            X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str());
        } else {
            X509_VERIFY_PARAM_set1_host(param, name.c_str(), name.size());
        }
    }
    result.trusted = X509_verify_cert(context.get()) == 1;
    result.verifyError = X509_STORE_CTX_get_error(context.get());
    result.verifyErrorText = X509_verify_cert_error_string(result.verifyError);
    ERR_clear_error();
    return result;
}

std::shared_ptr<const TrustStore> TrustStore::shared() {
    std::lock_guard lock(sharedMutex());
    // Also true after setShared() was given null, so the next call builds the default store again.
    // If the constructor throws, the pointer stays null and a later call retries.
    if (!sharedStore()) {
        Options options;
        if (const char* extra = std::getenv("LUMORA_EXTRA_CA_FILE"); extra && *extra) {
            options.extraCaFiles.emplace_back(extra);
        }
        sharedStore() = std::make_shared<const TrustStore>(options);
    }
    return sharedStore();
}

void TrustStore::setShared(std::shared_ptr<const TrustStore> store) {
    std::lock_guard lock(sharedMutex());
    sharedStore() = std::move(store);
}

}  // namespace platform
