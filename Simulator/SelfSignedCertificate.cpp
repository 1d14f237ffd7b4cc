/*
 * Makes a P-256 key with a self-signed certificate and can keep the pair in a JSON file between
 * runs. keptIn loads the stored pair, checks that key and certificate belong together and that the
 * certificate suits the request, and otherwise builds a new pair and saves it over the old one.
 * The object owns both OpenSSL handles and frees them in its destructor, whether they were
 * generated or loaded.
 */
#include "Simulator/SelfSignedCertificate.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "Simulator/KeptStateFile.h"

namespace lumora::sim {
namespace {

// Builds the extension from OpenSSL's configuration text, such as "critical,CA:TRUE". X509_add_ext
// stores a copy, so the local extension must be freed here; -1 appends it after those already
// present.
void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject because it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// The text a memory BIO gathered; frees it.
std::string takeText(BIO* bio) {
    // `data` points into the BIO's own memory, so the text has to be copied before the BIO is
    // freed.
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return text;
}

// Whether a certificate is the one asked for: for `address`, and expired
// for a negative `validDays`, valid now otherwise.
bool isAsked(X509* cert, int validDays, const std::string& address) {
    // The IP check does not return 1 when `address` is a host name, so the name check then
    // decides; the certificate is refused only when both fail.
    if (X509_check_ip_asc(cert, address.c_str(), 0) != 1 &&
        X509_check_host(cert, address.c_str(), address.size(), 0, nullptr) != 1)
        return false;
    // X509_cmp_current_time is negative for a time that has passed.
    const bool expired = X509_cmp_current_time(X509_get0_notAfter(cert)) < 0;
    const bool started = X509_cmp_current_time(X509_get0_notBefore(cert)) < 0;
    return validDays < 0 ? expired : started && !expired;
}

}  // namespace

std::unique_ptr<SelfSignedCertificate> SelfSignedCertificate::keptIn(const std::filesystem::path& file,
                                                                     int validDays,
                                                                     const std::string& address) {
    KeptStateFile kept(file);
    std::unique_ptr<SelfSignedCertificate> certificate;
    kept.load([&](const nlohmann::json& json) {
        const auto certificateText = json.at("certificate").get<std::string>();
        const auto keyText = json.at("key").get<std::string>();
        BIO* certificateBio =
            BIO_new_mem_buf(certificateText.data(), static_cast<int>(certificateText.size()));
        BIO* keyBio = BIO_new_mem_buf(keyText.data(), static_cast<int>(keyText.size()));
        X509* cert = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        BIO_free(certificateBio);
        BIO_free(keyBio);
        // Both frees accept null, so this one branch covers a text that did not parse as well as a
        // mismatched pair.
        if (!cert || !key || X509_check_private_key(cert, key) != 1) {
            X509_free(cert);
            EVP_PKEY_free(key);
            throw std::runtime_error("no key and certificate that belong together");
        }
        // From here the object owns both handles. The constructor taking them is private, which is
        // why make_unique cannot be used.
        certificate.reset(new SelfSignedCertificate(cert, key));
    });
    // A kept certificate that does not suit the request is replaced in memory here and in the file
    // below.
    if (certificate && isAsked(certificate->certificate(), validDays, address)) return certificate;
    certificate = std::make_unique<SelfSignedCertificate>(validDays, "localhost", address);
    const nlohmann::json json{{"certificate", certificate->certificatePem()}, {"key", certificate->keyPem()}};
    if (auto error = kept.save(json.dump(2))) throw std::runtime_error(*error);
    return certificate;
}

SelfSignedCertificate::SelfSignedCertificate(int validDays, const std::string& commonName,
                                             const std::string& address) {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    if (!key_ || !cert_) throw std::runtime_error("cannot make a key or certificate");
    // X.509 versions count from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
    // 30 days become 2,592,000 seconds. The cast comes first so that the product is computed as
    // long, not int. A negative count puts the end in the past, which gives an expired
    // certificate.
    X509_gmtime_adj(X509_getm_notAfter(cert_), static_cast<long>(validDays) * 24 * 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // Issuer equals subject, as self-signing requires; the name must be filled in before it is
    // copied here.
    X509_set_issuer_name(cert_, name);
    addExtension(cert_, NID_basic_constraints, "critical,CA:TRUE");
    std::string names = "DNS:localhost,IP:127.0.0.1";
    // The default address is already in the list. Others are added by kind: "::1" becomes
    // ",IP:::1" and "printer.local" becomes ",DNS:printer.local". Sixteen bytes are enough for an
    // IPv6 address.
    if (address != "127.0.0.1") {
        unsigned char bytes[16];
        const bool numeric = ::inet_pton(AF_INET, address.c_str(), bytes) == 1 ||
                             ::inet_pton(AF_INET6, address.c_str(), bytes) == 1;
        names += (numeric ? ",IP:" : ",DNS:") + address;
    }
    addExtension(cert_, NID_subject_alt_name, names.c_str());
    // Signing comes last because the signature covers the fields and extensions set above;
    // changing one afterwards would invalidate it.
    if (X509_sign(cert_, key_, EVP_sha256()) == 0) throw std::runtime_error("cannot sign the certificate");
}

SelfSignedCertificate::~SelfSignedCertificate() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
}

std::string SelfSignedCertificate::certificatePem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert_);
    return takeText(bio);
}

std::string SelfSignedCertificate::keyPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key_, nullptr, nullptr, 0, nullptr, nullptr);
    return takeText(bio);
}

std::string SelfSignedCertificate::publicKeyHash() const {
    // With a null target i2d only reports the length needed. The second call writes the bytes and
    // advances `out`, so the hash reads from der.data() instead.
    const int size = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert_), nullptr);
    if (size <= 0) return {};
    std::vector<unsigned char> der(static_cast<std::size_t>(size));
    unsigned char* out = der.data();
    i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert_), &out);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(der.data(), der.size(), digest);
    // Base64 writes 4 characters for each started group of 3 bytes: a 32-byte digest gives 11
    // groups, 44 characters, plus one byte for the terminating zero.
    unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
}

}  // namespace lumora::sim
