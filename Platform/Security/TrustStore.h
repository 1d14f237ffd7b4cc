#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Security/CertificateChain.h"

struct x509_store_st;

namespace platform {

// The system's own judgement of a server's chain.
struct TrustEvaluation {
    bool trusted = false;
    // OpenSSL's verification error (0, X509_V_OK, when trusted) and its text.
    int verifyError = 0;
    std::string verifyErrorText;
};

// The anchors the system trusts: the machine's CA store and, as a setting,
// extra CA files (the test setup's CA, the runner's simulator CA). Immutable
// once made, so one store serves every thread.
class TrustStore {
public:
    struct Options {
        bool useSystemAnchors = true;
        std::vector<std::filesystem::path> extraCaFiles{};
    };

    // Throws std::runtime_error when an extra CA file cannot be read: a
    // setting that silently failed would make every check "untrusted".
    explicit TrustStore(const Options& options);
    ~TrustStore();
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;

    // The system evaluation: the chain leads from the server's certificate to
    // one of the anchors, every certificate valid at `at`, and the server's
    // certificate names `host` (skipped when the host is empty).
    TrustEvaluation evaluate(const CertificateChain& chain, std::string_view host,
                             std::chrono::system_clock::time_point at) const;

    // The process-wide store. Made on first use from the system anchors plus
    // the CA file named by the environment variable LUMORA_EXTRA_CA_FILE,
    // when set; setShared() replaces it (tests, the runner).
    static std::shared_ptr<const TrustStore> shared();
    static void setShared(std::shared_ptr<const TrustStore> store);

private:
    x509_store_st* store_ = nullptr;
};

}  // namespace platform
