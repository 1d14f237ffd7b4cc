#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "Platform/Foundation/Error.h"

namespace platform {

// The 256-bit key that seals the secure store (and the stand-in keychain).
// It lives in its own file, outside the files it seals:
//   <data root>/Keys/secure-store.key   32 raw bytes, mode 0600, folder 0700
// so that a copy of the Library folder alone (a backup, a bug report) does
// not carry the means to open the store. The key is made on first use from
// the operating system's random generator (getrandom) and never changes; it
// is wiped from memory when the object goes, and never put into a log or an
// error text.
class SecureStoreKey {
public:
    static constexpr std::size_t kSize = 32;

    ~SecureStoreKey();
    SecureStoreKey(const SecureStoreKey& other) = default;
    SecureStoreKey& operator=(const SecureStoreKey& other) = default;

    static std::filesystem::path defaultKeyFile();

    // The key in the file; nothing when it cannot be read or is not a key
    // (the reason goes to `error`: code ENOENT when the file does not exist).
    static std::optional<SecureStoreKey> load(const std::filesystem::path& keyFile, Error* error = nullptr);

    // The key in the file, made first when the file does not exist. Two
    // callers racing to make it end up with the same key. A file that
    // exists but cannot be read is never replaced.
    static std::optional<SecureStoreKey> loadOrCreate(const std::filesystem::path& keyFile,
                                                      Error* error = nullptr);

    const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }

private:
    SecureStoreKey() = default;
    std::array<std::uint8_t, kSize> bytes_{};
};

}  // namespace platform
