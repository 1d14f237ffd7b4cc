#pragma once

#include <filesystem>
#include <optional>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Security/SecureStoreKey.h"

namespace platform {

// A file whose content is encrypted and authenticated with AES-256-GCM under
// the key of SecureStoreKey (kept in another folder). Layout:
//
//   "LMSS" | version byte 1 | 12-byte random nonce | ciphertext | 16-byte tag
//
// with the first five bytes as additional authenticated data. Every write
// replaces the whole file atomically (temporary file, flush, rename) with
// mode 0600 and a fresh nonce.
//
// Reading tells three cases apart, because callers treat them differently:
// only a file that does not exist is Missing; a file that exists but cannot
// be read now (permissions, an I/O error, its key gone) or fails
// authentication (tampered, written under another key, not ours) is
// Unreadable, and such a file must not be replaced by fresh content.
class SecureStoreFile {
public:
    enum class ReadStatus { Read, Missing, Unreadable };

    struct ReadResult {
        ReadStatus status = ReadStatus::Unreadable;
        Data bytes;                  // the plain content when Read
        std::optional<Error> error;  // the reason when not Read
    };

    explicit SecureStoreFile(std::filesystem::path file,
                             std::filesystem::path keyFile = SecureStoreKey::defaultKeyFile());

    const std::filesystem::path& file() const { return file_; }
    const std::filesystem::path& keyFile() const { return keyFile_; }

    ReadResult read() const;

    // Seals and writes the content, making the key first when there is none.
    // Nothing on success.
    [[nodiscard]] std::optional<Error> write(const Data& plain) const;

    // Like write(), but only when no file exists yet (error code EEXIST
    // otherwise): an existing file is never replaced.
    [[nodiscard]] std::optional<Error> create(const Data& plain) const;

    // The sealed form of `plain` under `key`, and back (nothing when the
    // bytes fail authentication or are not of this layout).
    static Data seal(const Data& plain, const SecureStoreKey& key);
    static std::optional<Data> open(const Data& sealed, const SecureStoreKey& key);

private:
    [[nodiscard]] std::optional<Error> store(const Data& plain, bool onlyWhenAbsent) const;

    std::filesystem::path file_;
    std::filesystem::path keyFile_;
};

}  // namespace platform
