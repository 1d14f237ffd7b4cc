/*
 * Presents one stored item as an object that caches the attributes in memory and fetches the
 * secret from the store on request. Changes end in writeItem, which joins the cached attributes
 * with the secret, because the store replaces an item as a whole.
 */
#include "Platform/Security/KeychainItemWrapper.h"

namespace platform {

KeychainItemWrapper::KeychainItemWrapper(std::string identifier, std::optional<std::string> accessGroup,
                                         KeychainItemStore store)
    : store_(std::move(store)) {
    if (auto stored = store_.find(identifier)) {
        item_ = std::move(*stored);
        // The secret stays in the store; the wrapper reads it on demand.
        item_.valueData.clear();
    }
    // Set last, because the lookup still needs the identifier and the move above replaces the
    // whole item. The access group given here takes the place of the stored one.
    item_.identifier = std::move(identifier);
    item_.accessGroup = std::move(accessGroup);
}

std::optional<Error> KeychainItemWrapper::setAttributes(std::string account, std::string label,
                                                        std::string description, std::string service) {
    item_.account = std::move(account);
    item_.label = std::move(label);
    item_.description = std::move(description);
    item_.service = std::move(service);
    // The current secret is read back and written again, or the replacement would erase it; a new
    // item starts with an empty one.
    return writeItem(valueData().value_or(Data{}));
}

std::optional<Data> KeychainItemWrapper::valueData() const {
    auto stored = store_.find(item_.identifier);
    if (!stored) return std::nullopt;
    return std::move(stored->valueData);
}

std::optional<Error> KeychainItemWrapper::setValueData(Data bytes) {
    return writeItem(std::move(bytes));
}

std::optional<Error> KeychainItemWrapper::writeItem(Data bytes) {
    // Works on a copy so that the secret does not stay behind in item_.
    KeychainItem item = item_;
    item.valueData = std::move(bytes);
    return store_.put(item);
}

std::optional<Error> KeychainItemWrapper::resetKeychainItem() {
    auto error = store_.remove(item_.identifier);
    item_.account.clear();
    item_.label.clear();
    item_.description.clear();
    item_.service.clear();
    return error;
}

}  // namespace platform
