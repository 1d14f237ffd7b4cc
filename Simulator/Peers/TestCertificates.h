#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"

struct evp_pkey_st;
struct x509_st;

namespace lumora::peers {

// What a test wants in a certificate. Times are relative to the real time of
// creation, because the peers that present these certificates (nginx, the
// TLS library) read the real clock.
struct CertificateRequest {
    std::string commonName{};
    std::string organisation = "Lumora Test Servers";
    std::vector<std::string> dnsNames{};
    std::vector<std::string> ipAddresses{};
    std::chrono::seconds validFrom = -std::chrono::hours(24);
    std::chrono::seconds validFor = std::chrono::hours(24 * 30);
    bool selfSigned = false;  // signed by its own key instead of the CA
    bool isCertificateAuthority = false;
};

struct IssuedCertificate {
    std::string certificatePem;
    std::string keyPem;
    platform::Data der;
    // The certificate followed by its issuer's, as a server presents it
    // (only the certificate itself when self-signed).
    std::string chainPem;
};

// A test CA made fresh for each use (EC P-256 keys, SHA-256 signatures) and
// the certificates it signs.
class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const std::string& name = "Lumora Test CA");
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const IssuedCertificate& certificate() const { return ca_; }
    IssuedCertificate issue(const CertificateRequest& request) const;

    // Writes <name>.crt (the chain as a server presents it) and <name>.key.
    static void writeFiles(const IssuedCertificate& issued, const std::filesystem::path& folder,
                           const std::string& name);

private:
    IssuedCertificate make(const CertificateRequest& request, evp_pkey_st* key, bool signWithCa) const;

    evp_pkey_st* caKey_ = nullptr;
    x509_st* caCert_ = nullptr;
    IssuedCertificate ca_;
};

}  // namespace lumora::peers
