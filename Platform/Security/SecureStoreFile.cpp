/*
 * Encrypts a file's whole content with AES-256-GCM and gives it back only when its tag verifies. A
 * sealed file is the header, a nonce, the ciphertext and the tag, in that order. Writing obtains
 * the key, seals in memory and passes the result to AtomicFile; reading takes the file first, then
 * the key, and opens the bytes. The read result keeps a missing file apart from an unreadable one,
 * so that a caller can start afresh on the first without overwriting the second.
 */
#include "Platform/Security/SecureStoreFile.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Platform/Foundation/AtomicFile.h"

namespace platform {

namespace {

// Begins each sealed file and is also authenticated by the tag. Changing any of these bytes makes
// files already written unreadable.
constexpr std::array<std::uint8_t, 5> kHeader{'L', 'M', 'S', 'S', 1};
// This is GCM's default nonce length; seal and open rely on that, as neither sets a length on the
// context.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// OpenSSL takes lengths as int, so a larger size is stopped here before the cast could change its
// value.
int intSize(std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX))
        throw std::length_error("Secure store content too large.");
    return static_cast<int>(size);
}

// The whole file; the errno of the failure otherwise.
std::optional<Data> readWholeFile(const std::filesystem::path& path, int& err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return std::nullopt;
    }
    Data bytes;
    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A signal that interrupts the read before any data arrives is no failure, so the read is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved before close, which may set errno itself.
            err = errno;
            ::close(fd);
            return std::nullopt;
        }
        // A read may return less than the buffer holds, so only zero marks the end of the file.
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

SecureStoreFile::SecureStoreFile(std::filesystem::path file, std::filesystem::path keyFile)
    : file_(std::move(file)), keyFile_(std::move(keyFile)) {}

// Reports failure by exception and not by an Error; store does not catch it, so it reaches the
// caller of write or create.
Data SecureStoreFile::seal(const Data& plain, const SecureStoreKey& key) {
    Data out(kHeader.begin(), kHeader.end());
    // GCM ciphertext is as long as the plain text, so all offsets are known in advance: 100 plain
    // bytes give 5 + 12 + 100 + 16 = 133, with the ciphertext at 17 and the tag at 117. The
    // pointers taken below hold only while out is not resized again.
    out.resize(kHeader.size() + kNonceSize + plain.size() + kTagSize);
    std::uint8_t* nonce = out.data() + kHeader.size();
    std::uint8_t* cipher = nonce + kNonceSize;
    // Using a nonce twice under one key breaks GCM, so each call draws a new one and gives up when
    // the generator fails.
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) throw std::runtime_error("No random nonce.");

    CipherContext ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // The order is GCM's: key and nonce, then the header, whose null output marks it as
    // authenticated but not encrypted, then the content. The tag can be fetched only after the
    // final call.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes().data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, kHeader.data(), static_cast<int>(kHeader.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipher, &len, plain.data(), intSize(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                            cipher + plain.size()) != 1) {
        throw std::runtime_error("Sealing the secure store failed.");
    }
    return out;
}

std::optional<Data> SecureStoreFile::open(const Data& sealed, const SecureStoreKey& key) {
    // Even empty content seals to 5 + 12 + 16 = 33 bytes. Refusing less also keeps the subtraction
    // for cipherSize from wrapping around.
    if (sealed.size() < kHeader.size() + kNonceSize + kTagSize) return std::nullopt;
    if (!std::equal(kHeader.begin(), kHeader.end(), sealed.begin())) return std::nullopt;
    const std::uint8_t* nonce = sealed.data() + kHeader.size();
    const std::uint8_t* cipher = nonce + kNonceSize;
    const std::size_t cipherSize = sealed.size() - kHeader.size() - kNonceSize - kTagSize;
    // The tag is read through a copy: the ctrl call takes a non-const pointer.
    std::array<std::uint8_t, kTagSize> tag{};
    std::memcpy(tag.data(), cipher + cipherSize, kTagSize);

    Data plain(cipherSize);
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // Repeats the steps of seal with the same header, or the tag would not match. The expected tag
    // must be set before the final call, which does the check; until then the bytes in plain are
    // unverified.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes().data(), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, kHeader.data(), static_cast<int>(kHeader.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), plain.data(), &len, cipher, intSize(cipherSize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), plain.data() + len, &len) != 1) {
        // Nothing of an unauthenticated decryption is handed out.
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

SecureStoreFile::ReadResult SecureStoreFile::read() const {
    ReadResult result;
    int err = 0;
    const auto sealed = readWholeFile(file_, err);
    if (!sealed) {
        // Only ENOENT means missing. A refused permission, for example, is unreadable, because the
        // file may well hold content that a new one would replace.
        result.status = err == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable;
        result.error =
            Error{kPosixErrorDomain, err, "Cannot read the secure store: " + std::string(std::strerror(err))};
        return result;
    }
    Error keyError;
    // Loads without creating: a newly made key could not open a file sealed under an earlier one.
    const auto key = SecureStoreKey::load(keyFile_, &keyError);
    if (!key) {
        result.status = ReadStatus::Unreadable;
        result.error = keyError;
        return result;
    }
    auto plain = open(*sealed, *key);
    if (!plain) {
        result.status = ReadStatus::Unreadable;
        // A wrong key, altered bytes, a foreign header and a file that is too short all end here,
        // since open does not tell them apart.
        result.error = Error{kPosixErrorDomain, EBADMSG, "The secure store failed authentication."};
        return result;
    }
    result.status = ReadStatus::Read;
    result.bytes = std::move(*plain);
    return result;
}

std::optional<Error> SecureStoreFile::write(const Data& plain) const {
    return store(plain, false);
}

std::optional<Error> SecureStoreFile::create(const Data& plain) const {
    return store(plain, true);
}

std::optional<Error> SecureStoreFile::store(const Data& plain, bool onlyWhenAbsent) const {
    Error keyError;
    // Unlike read, a write may create the key, so the first write to a new store works without any
    // setup.
    const auto key = SecureStoreKey::loadOrCreate(keyFile_, &keyError);
    if (!key) return keyError;
    const Data sealed = seal(plain, *key);
    const std::string_view bytes = viewOfData(sealed);
    // Mode 0600 asks for access by the owner alone.
    return onlyWhenAbsent ? AtomicFile::create(file_, bytes, 0600) : AtomicFile::write(file_, bytes, 0600);
}

}  // namespace platform
