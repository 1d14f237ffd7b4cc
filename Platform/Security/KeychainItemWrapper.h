#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Security/KeychainItemStore.h"

namespace platform {

// One generic-password item of the (stand-in) keychain, reached by its
// identifier: the platform's keychain item wrapper. Making a wrapper reads
// the item's attributes when it exists. Every change is written through to
// the store at once (creating the item when needed); the value data is read
// from the store at every call, so a wrapper never answers with stale bytes.
// Not thread-safe: callers that share a wrapper lock around it.
class KeychainItemWrapper {
public:
    explicit KeychainItemWrapper(std::string identifier,
                                 std::optional<std::string> accessGroup = std::nullopt,
                                 KeychainItemStore store = KeychainItemStore());

    const std::string& identifier() const { return item_.identifier; }
    const std::string& account() const { return item_.account; }
    const std::string& label() const { return item_.label; }
    const std::string& description() const { return item_.description; }
    const std::string& service() const { return item_.service; }

    // Sets the four text attributes at once and writes the item.
    [[nodiscard]] std::optional<Error> setAttributes(std::string account, std::string label,
                                                     std::string description, std::string service);

    // The item's secret: bytes are kept as they are, a text as its UTF-8
    // bytes. Nothing when the item does not exist (or cannot be read).
    std::optional<Data> valueData() const;
    [[nodiscard]] std::optional<Error> setValueData(Data bytes);
    [[nodiscard]] std::optional<Error> setValueText(std::string_view text) {
        return setValueData(dataFromString(text));
    }

    // Deletes the item from the keychain and empties the wrapper's attributes
    // and value data.
    [[nodiscard]] std::optional<Error> resetKeychainItem();

private:
    [[nodiscard]] std::optional<Error> writeItem(Data bytes);

    KeychainItemStore store_;
    KeychainItem item_;
};

}  // namespace platform
