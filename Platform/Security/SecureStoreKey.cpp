/*
 * Reads the 32 raw key bytes from their file, or makes and stores them on first use.
 * loadOrCreate() tries load() first and goes on to creation only when that reports ENOENT, so any
 * other failure leaves the file as it is. A fresh key is returned only after it has been stored,
 * because data sealed under a key that was never written could not be opened again.
 */
#include "Platform/Security/SecureStoreKey.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManagerPaths.h"

namespace platform {

namespace {

void report(Error* error, int code, std::string text) {
    if (error != nullptr) *error = Error{kPosixErrorDomain, code, std::move(text)};
}

// Loops because getrandom may give fewer bytes than asked or be interrupted by a signal. On false
// the buffer may be partly filled and must not be used.
bool fillRandom(std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::getrandom(out + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

SecureStoreKey::~SecureStoreKey() {
    // A plain memset on an object about to end may be optimised away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

std::filesystem::path SecureStoreKey::defaultKeyFile() {
    return FileManagerPaths::dataRoot() / "Keys" / "secure-store.key";
}

std::optional<SecureStoreKey> SecureStoreKey::load(const std::filesystem::path& keyFile, Error* error) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Saved before the text is built, since those calls may change errno.
        const int err = errno;
        report(error, err, "Cannot open the secure store's key file: " + std::string(std::strerror(err)));
        return std::nullopt;
    }
    SecureStoreKey key;
    std::size_t done = 0;
    std::uint8_t extra = 0;
    bool failed = false;
    while (done < kSize) {
        const ssize_t n = ::read(fd, key.bytes_.data() + done, kSize - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early: a 20-byte file gives 20, then 0, and is refused with
        // EINVAL.
        if (n <= 0) {
            failed = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // A longer file is not a key of ours either.
    const bool longer = !failed && ::read(fd, &extra, 1) != 0;
    ::close(fd);
    if (failed || longer) {
        report(error, EINVAL, "The secure store's key file does not hold a key.");
        return std::nullopt;
    }
    return key;
}

std::optional<SecureStoreKey> SecureStoreKey::loadOrCreate(const std::filesystem::path& keyFile,
                                                           Error* error) {
    Error loadError;
    if (auto key = load(keyFile, &loadError)) return key;
    if (loadError.code != ENOENT) {
        if (error != nullptr) *error = loadError;
        return std::nullopt;
    }
    if (auto folderError = FileManagerPaths::createPrivateDirectory(keyFile.parent_path())) {
        if (error != nullptr) *error = *folderError;
        return std::nullopt;
    }
    SecureStoreKey fresh;
    if (!fillRandom(fresh.bytes_.data(), kSize)) {
        report(error, errno, "The random generator gave no key.");
        return std::nullopt;
    }
    const std::string_view raw(reinterpret_cast<const char*>(fresh.bytes_.data()), kSize);
    if (auto createError = AtomicFile::create(keyFile, raw, 0600)) {
        // Another caller made the key first: theirs is the one to use.
        if (createError->code == EEXIST) return load(keyFile, error);
        if (error != nullptr) *error = *createError;
        return std::nullopt;
    }
    return fresh;
}

}  // namespace platform
