#pragma once

#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace lumora::sim {

// A fresh key and self-signed certificate for loopback HTTPS, made with
// OpenSSL when asked: subject CN "localhost", names DNS:localhost and
// IP:127.0.0.1, valid from an hour ago for `validDays`.
class SelfSignedCertificate {
public:
    // Throws std::runtime_error when OpenSSL cannot make it.
    explicit SelfSignedCertificate(int validDays = 30, const std::string& commonName = "localhost");
    ~SelfSignedCertificate();
    SelfSignedCertificate(const SelfSignedCertificate&) = delete;
    SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

    X509* certificate() const { return cert_; }
    EVP_PKEY* key() const { return key_; }
    std::string certificatePem() const;
    // The base64 SHA-256 of the certificate's public key (its DER
    // SubjectPublicKeyInfo): what a browser is told to trust it by.
    std::string publicKeyHash() const;

private:
    X509* cert_ = nullptr;
    EVP_PKEY* key_ = nullptr;
};

}  // namespace lumora::sim
