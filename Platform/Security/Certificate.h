#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"

// OpenSSL's certificate type, declared here so that users of this header do
// not pull in the whole of OpenSSL.
struct x509_st;

namespace platform {

// One decoded X.509 certificate. Copies share the same OpenSSL object (it is
// reference counted and never changed after decoding), so a certificate may
// be read from several threads at once.
class Certificate {
public:
    using Date = std::chrono::system_clock::time_point;

    // Nothing when the bytes are not one DER-encoded certificate (trailing
    // bytes included).
    static std::optional<Certificate> fromDer(const Data& der);
    // The first certificate of PEM text; nothing when there is none.
    static std::optional<Certificate> fromPem(const std::string& pem);
    // Shares an OpenSSL certificate (its reference count is raised).
    static Certificate retain(x509_st* certificate);

    Data der() const;
    // The first common name of the subject (UTF-8), as the certificate says
    // it: nothing when the subject has none or it cannot be converted.
    std::optional<std::string> subjectCommonName() const;
    // The first organisation name of the issuer.
    std::optional<std::string> issuerOrganisation() const;
    // The whole subject and issuer names on one line, as a person reads them
    // when asked to trust the certificate ("CN=host,O=Org").
    std::optional<std::string> subjectName() const;
    std::optional<std::string> issuerName() const;
    std::optional<Date> notBefore() const;
    // The end of the validity period; nothing when it cannot be read.
    std::optional<Date> notAfter() const;
    // SHA-256 of the DER bytes as 64 lower-case hexadecimal digits: the
    // identity a user's trust in a certificate is bound to.
    std::string sha256Fingerprint() const;
    // DNS names and IP addresses (4 or 16 bytes) of the subject alternative
    // names, in the certificate's order.
    std::vector<std::string> dnsNames() const;
    std::vector<Data> ipAddresses() const;
    bool isCertificateAuthority() const;

    x509_st* native() const { return x509_.get(); }

private:
    explicit Certificate(std::shared_ptr<x509_st> x509) : x509_(std::move(x509)) {}

    std::shared_ptr<x509_st> x509_;
};

}  // namespace platform
