/*
 * Turns OpenSSL's X.509 calls into plain C++ values. Decoding DER or PEM, or sharing an existing
 * handle, ends in a Certificate that owns one reference to the X509 object; the accessors then
 * read that object and copy what they find into strings, byte vectors or time points. Failures
 * come back as an empty optional or container. The conversions that can leave an entry in
 * OpenSSL's error queue on failure clear it, because the queue belongs to the thread and a later,
 * unrelated call could be blamed for it.
 */
#include "Platform/Security/Certificate.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>

namespace platform {
namespace {

// Takes over one reference from the caller, which the last shared copy gives back through
// X509_free. Passing a borrowed pointer here without raising its count first would free it too
// early.
std::shared_ptr<X509> own(X509* x509) {
    return std::shared_ptr<X509>(x509, &X509_free);
}

std::optional<std::string> firstEntry(const X509_NAME* name, int nid) {
    if (!name) return std::nullopt;
    // Searching from -1 starts before entry 0, so the first match in the name's own order wins.
    int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) return std::nullopt;
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    // OpenSSL allocates the UTF-8 buffer, so it has to go back through OPENSSL_free; a negative
    // length means there is no buffer to release.
    int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0) {
        ERR_clear_error();
        return std::nullopt;
    }
    // The explicit length keeps an embedded NUL in the text, so that the host match can see it and
    // refuse the name.
    std::string text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return text;
}

// The whole name on one line, most significant part last ("CN=host,O=Org"),
// UTF-8 kept as it is; nothing when it cannot be printed.
std::optional<std::string> oneLine(const X509_NAME* name) {
    if (!name) return std::nullopt;
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    // RFC 2253 printing lists the entries in reverse order. Taking ASN1_STRFLGS_ESC_MSB out of its
    // flags stops bytes above 127 from being written as backslash escapes.
    if (!out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) {
        ERR_clear_error();
        return std::nullopt;
    }
    char* bytes = nullptr;
    // The bytes still belong to the BIO, so they are copied into the string before the BIO is
    // freed on return. An empty name prints no bytes and gives nothing.
    const long length = BIO_get_mem_data(out.get(), &bytes);
    if (length <= 0 || !bytes) return std::nullopt;
    return std::string(bytes, static_cast<std::size_t>(length));
}

std::optional<Certificate::Date> dateOf(const ASN1_TIME* time) {
    std::tm parts{};
    // Null is turned away first because ASN1_TIME_to_tm would answer the current time for it.
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    // ASN1_TIME_to_tm answers UTC on the Gregorian calendar; timegm reads it so.
    return std::chrono::system_clock::from_time_t(timegm(&parts));
}

using GeneralNamesPtr = std::unique_ptr<GENERAL_NAMES, void (*)(GENERAL_NAMES*)>;

// The decoded list is a fresh structure owned by the returned pointer, so names taken from it must
// be copied before it goes. It is null when the extension is absent or does not decode, hence the
// null test in the loops that use it.
GeneralNamesPtr alternativeNames(X509* x509) {
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x509, NID_subject_alt_name, nullptr, nullptr));
    return GeneralNamesPtr(names, [](GENERAL_NAMES* n) { GENERAL_NAMES_free(n); });
}

}  // namespace

std::optional<Certificate> Certificate::fromDer(const Data& der) {
    const unsigned char* cursor = der.data();
    X509* x509 = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
    if (!x509) {
        ERR_clear_error();
        return std::nullopt;
    }
    // d2i_X509 moves the cursor past what it consumed. A 900-byte certificate in a 904-byte buffer
    // leaves it four bytes short of the end, and the input is refused.
    if (cursor != der.data() + der.size()) {
        X509_free(x509);
        return std::nullopt;
    }
    return Certificate(own(x509));
}

std::optional<Certificate> Certificate::fromPem(const std::string& pem) {
    // The memory BIO reads the string's own bytes without copying them, so pem must stay alive and
    // unchanged until parsing is done.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    X509* x509 = bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!x509) {
        ERR_clear_error();
        return std::nullopt;
    }
    return Certificate(own(x509));
}

Certificate Certificate::retain(x509_st* certificate) {
    // The caller keeps its own reference; the one added here is what the shared pointer gives back
    // later.
    X509_up_ref(certificate);
    return Certificate(own(certificate));
}

Data Certificate::der() const {
    // The first call only measures. The second writes into a buffer of that length and advances
    // the pointer it is given, which is why it gets a separate cursor.
    int length = i2d_X509(x509_.get(), nullptr);
    if (length <= 0) return {};
    Data out(static_cast<std::size_t>(length));
    unsigned char* cursor = out.data();
    i2d_X509(x509_.get(), &cursor);
    return out;
}

std::optional<std::string> Certificate::subjectCommonName() const {
    return firstEntry(X509_get_subject_name(x509_.get()), NID_commonName);
}

std::optional<std::string> Certificate::issuerOrganisation() const {
    return firstEntry(X509_get_issuer_name(x509_.get()), NID_organizationName);
}

std::optional<std::string> Certificate::subjectName() const {
    return oneLine(X509_get_subject_name(x509_.get()));
}

std::optional<std::string> Certificate::issuerName() const {
    return oneLine(X509_get_issuer_name(x509_.get()));
}

std::optional<Certificate::Date> Certificate::notBefore() const {
    return dateOf(X509_get0_notBefore(x509_.get()));
}

std::optional<Certificate::Date> Certificate::notAfter() const {
    return dateOf(X509_get0_notAfter(x509_.get()));
}

std::string Certificate::sha256Fingerprint() const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(x509_.get(), EVP_sha256(), digest, &length) != 1) {
        ERR_clear_error();
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // The high four bits come first, so the byte 0x3f becomes "3" and then "f".
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0x0f]);
    }
    return text;
}

std::vector<std::string> Certificate::dnsNames() const {
    std::vector<std::string> out;
    GeneralNamesPtr names = alternativeNames(x509_.get());
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
        if (name->type != GEN_DNS) continue;
        const ASN1_STRING* text = name->d.dNSName;
        // Kept byte for byte, an embedded NUL included: the host match
        // refuses such names instead of reading a shortened one.
        out.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                         static_cast<std::size_t>(ASN1_STRING_length(text)));
    }
    return out;
}

std::vector<Data> Certificate::ipAddresses() const {
    std::vector<Data> out;
    GeneralNamesPtr names = alternativeNames(x509_.get());
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
        if (name->type != GEN_IPADD) continue;
        // These are the raw address octets in network order, the same form inet_pton produces, so
        // the host match can compare them directly.
        const unsigned char* bytes = ASN1_STRING_get0_data(name->d.iPAddress);
        out.emplace_back(bytes, bytes + ASN1_STRING_length(name->d.iPAddress));
    }
    return out;
}

bool Certificate::isCertificateAuthority() const {
    // X509_check_ca answers zero for a certificate that is no authority and different positive
    // codes for the grounds on which it accepts one, so the test is for above zero and not for 1.
    return X509_check_ca(x509_.get()) > 0;
}

}  // namespace platform
