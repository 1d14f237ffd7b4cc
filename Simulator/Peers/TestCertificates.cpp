/*
 * Makes X.509 certificates with OpenSSL for an authority that lives in memory. make() builds them
 * all: the constructor calls it with the CA's own key for the root, issue() with a new key for
 * each certificate. During the constructor's call caCert_ is still null, so that call must not ask
 * for the CA's signature; only then is the result decoded into caCert_, which later calls read for
 * the issuer name, the key identifier and the chain. The object owns caKey_ and caCert_ and frees
 * them itself.
 */
#include "Simulator/Peers/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

namespace lumora::peers {
namespace {

// OpenSSL keeps its errors in a queue per thread. It is emptied here so that a later TLS call on
// this thread does not report this failure as its own.
[[noreturn]] void fail(const std::string& what) {
    ERR_clear_error();
    throw std::runtime_error("test certificate: " + what);
}

EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!key) fail("key generation");
    return key;
}

std::string bioText(BIO* bio) {
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied before the caller frees
    // the BIO.
    long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string pemOf(X509* x509) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_X509(bio.get(), x509) != 1) fail("PEM of certificate");
    return bioText(bio.get());
}

std::string pemOf(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // No cipher and no passphrase are given, so the key is written unencrypted and a server can
    // load it unattended.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("PEM of key");
    return bioText(bio.get());
}

void addExtension(X509* x509, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, x509, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension) fail("extension " + value);
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_add_ext(x509, extension, -1);
    X509_EXTENSION_free(extension);
}

void addNameEntry(X509_NAME* name, const char* field, const std::string& value) {
    if (value.empty()) return;
    X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
}

long serialNumber() {
    // Atomic, so threads issuing at the same time get different serial numbers within this
    // process.
    static std::atomic<long> next{1000};
    return next++;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& name) : caKey_(newKey()) {
    CertificateRequest request;
    request.commonName = name;
    request.organisation = "Lumora Test Authority";
    request.isCertificateAuthority = true;
    request.validFor = std::chrono::hours(24 * 365);
    ca_ = make(request, caKey_, false);
    // d2i_X509 moves the pointer it is given past the bytes it read, so it gets a copy.
    const unsigned char* cursor = ca_.der.data();
    caCert_ = d2i_X509(nullptr, &cursor, static_cast<long>(ca_.der.size()));
    if (!caCert_) fail("CA decode");
}

TestCertificateAuthority::~TestCertificateAuthority() {
    X509_free(caCert_);
    EVP_PKEY_free(caKey_);
}

IssuedCertificate TestCertificateAuthority::issue(const CertificateRequest& request) const {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(newKey(), &EVP_PKEY_free);
    return make(request, key.get(), !request.selfSigned);
}

IssuedCertificate TestCertificateAuthority::make(const CertificateRequest& request, EVP_PKEY* key,
                                                 bool signWithCa) const {
    std::unique_ptr<X509, decltype(&X509_free)> holder(X509_new(), &X509_free);
    X509* x509 = holder.get();
    X509_set_version(x509, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(x509), serialNumber());
    X509_gmtime_adj(X509_getm_notBefore(x509), static_cast<long>(request.validFrom.count()));
    // Both ends count from now: the default request starts 24 hours ago and lasts 30 days, so it
    // runs out 29 days from now.
    X509_gmtime_adj(X509_getm_notAfter(x509),
                    static_cast<long>((request.validFrom + request.validFor).count()));
    X509_set_pubkey(x509, key);

    X509_NAME* subject = X509_get_subject_name(x509);
    addNameEntry(subject, "O", request.organisation);
    addNameEntry(subject, "CN", request.commonName);
    // A self-signed certificate is its own issuer, so the subject must be complete before it is
    // copied here.
    X509_set_issuer_name(x509, signWithCa ? X509_get_subject_name(caCert_) : subject);
    X509* issuer = signWithCa ? caCert_ : x509;

    addExtension(x509, issuer, NID_basic_constraints,
                 request.isCertificateAuthority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    addExtension(
        x509, issuer, NID_key_usage,
        request.isCertificateAuthority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    if (!request.isCertificateAuthority) addExtension(x509, issuer, NID_ext_key_usage, "serverAuth");
    // Hashes the public key, which must be set by now. The authority identifier below is taken
    // from this same extension in the CA's certificate, and "always" makes it fail if that is
    // absent.
    addExtension(x509, issuer, NID_subject_key_identifier, "hash");
    if (signWithCa) addExtension(x509, issuer, NID_authority_key_identifier, "keyid:always");
    // Joined with commas in OpenSSL's configuration syntax: names a and b give "DNS:a,DNS:b". With
    // no names and no addresses the extension is left out.
    std::string alternatives;
    for (const std::string& dns : request.dnsNames)
        alternatives += (alternatives.empty() ? "" : ",") + ("DNS:" + dns);
    for (const std::string& ip : request.ipAddresses)
        alternatives += (alternatives.empty() ? "" : ",") + ("IP:" + ip);
    if (!alternatives.empty()) addExtension(x509, issuer, NID_subject_alt_name, alternatives);

    // Signing comes last because the signature covers the fields and extensions set above. Success
    // returns the signature's size, hence the test for zero or less.
    if (X509_sign(x509, signWithCa ? caKey_ : key, EVP_sha256()) <= 0) fail("signing");

    IssuedCertificate out;
    out.certificatePem = pemOf(x509);
    out.keyPem = pemOf(key);
    // The first call only measures; the second writes into the buffer and moves the cursor.
    int length = i2d_X509(x509, nullptr);
    out.der.resize(static_cast<std::size_t>(length));
    unsigned char* cursor = out.der.data();
    i2d_X509(x509, &cursor);
    out.chainPem = out.certificatePem + (signWithCa ? pemOf(caCert_) : std::string());
    return out;
}

void TestCertificateAuthority::writeFiles(const IssuedCertificate& issued,
                                          const std::filesystem::path& folder, const std::string& name) {
    // Replaces a file of the same name. The folder must exist already, since opening a file does
    // not create it.
    auto write = [&](const std::string& file, const std::string& text) {
        std::ofstream out(folder / file, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + (folder / file).string());
    };
    write(name + ".crt", issued.chainPem);
    write(name + ".key", issued.keyPem);
}

}  // namespace lumora::peers
