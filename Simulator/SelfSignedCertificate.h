#pragma once

#include <filesystem>
#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace lumora::sim {

// A fresh key and self-signed certificate for loopback HTTPS, made with
// OpenSSL when asked: subject CN "localhost", names DNS:localhost and the
// loopback address the server listens on (IP:127.0.0.1 unless told),
// valid from an hour ago for `validDays`.
class SelfSignedCertificate {
public:
    // Throws std::runtime_error when OpenSSL cannot make it.
    explicit SelfSignedCertificate(int validDays = 30, const std::string& commonName = "localhost",
                                   const std::string& address = "127.0.0.1");
    ~SelfSignedCertificate();
    SelfSignedCertificate(const SelfSignedCertificate&) = delete;
    SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

    // The key and certificate kept in `file` (JSON of two PEM texts, 0600 in
    // a 0700 folder) from an earlier run, so that a client that trusted the
    // certificate meets the same one again; a fresh one, written there, when
    // the file holds none or one that no longer is what is asked: expired
    // where `validDays` asks for a valid one or the reverse, or not for
    // `address`. Throws std::runtime_error, naming the file, when it cannot
    // be read or written.
    static std::unique_ptr<SelfSignedCertificate> keptIn(const std::filesystem::path& file,
                                                         int validDays = 30,
                                                         const std::string& address = "127.0.0.1");

    X509* certificate() const { return cert_; }
    EVP_PKEY* key() const { return key_; }
    std::string certificatePem() const;
    // The base64 SHA-256 of the certificate's public key (its DER
    // SubjectPublicKeyInfo): what a browser is told to trust it by.
    std::string publicKeyHash() const;

private:
    SelfSignedCertificate(X509* cert, EVP_PKEY* key) : cert_(cert), key_(key) {}
    std::string keyPem() const;

    X509* cert_ = nullptr;
    EVP_PKEY* key_ = nullptr;
};

}  // namespace lumora::sim
