#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"

namespace platform {

// One generic-password item as older installations kept it in the device
// keychain: found by its identifier, described by four text attributes, its
// secret in the value data.
struct KeychainItem {
    std::string identifier;
    std::optional<std::string> accessGroup;
    std::string account;
    std::string label;
    std::string description;
    std::string service;
    Data valueData;

    bool operator==(const KeychainItem&) const = default;
};

// The stand-in for the device keychain: every generic-password item in one
// sealed file (SecureStoreFile, so the secrets are encrypted at rest), by
// default <data root>/Keychain/generic-passwords. The plain content is JSON:
//   {"version": 1, "items": {identifier: {"accessGroup": text|null,
//    "account": text, "label": text, "description": text, "service": text,
//    "data": base64}}}
// A file that exists but cannot be read is never replaced: finds answer
// nothing and changes fail. Every operation reads the file anew, under one
// process-wide lock, so concurrent changes are never lost.
class KeychainItemStore {
public:
    static std::filesystem::path defaultFile();

    // The store in `file`, or in defaultFile() of the data root current at
    // each call.
    explicit KeychainItemStore(std::optional<std::filesystem::path> file = std::nullopt);

    std::optional<KeychainItem> find(const std::string& identifier, Error* error = nullptr) const;
    // Adds the item or replaces the one of the same identifier.
    [[nodiscard]] std::optional<Error> put(const KeychainItem& item) const;
    // Deletes the item; deleting an absent item succeeds.
    [[nodiscard]] std::optional<Error> remove(const std::string& identifier) const;

private:
    std::filesystem::path path() const;

    std::optional<std::filesystem::path> file_;
};

}  // namespace platform
