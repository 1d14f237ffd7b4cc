/*
 * Keeps sign-in credentials in one map shared by the whole process, with a mutex held around each
 * read or change. Lookups, stores and removals turn a protection space into the same folded key,
 * so they agree on what counts as one place.
 */
#include "Platform/Net/UrlCredentialStorage.h"

#include "Platform/Foundation/AsciiText.h"

namespace platform {

// Must match on the same parts as keyOf: case is folded for scheme and host, while the realm is
// compared exactly.
bool ProtectionSpace::sameSpace(const ProtectionSpace& other) const {
    return asciiLowercased(protocol) == asciiLowercased(other.protocol) &&
           asciiLowercased(host) == asciiLowercased(other.host) && port == other.port && realm == other.realm;
}

UrlCredentialStorage& UrlCredentialStorage::shared() {
    static UrlCredentialStorage storage;
    return storage;
}

UrlCredentialStorage::Key UrlCredentialStorage::keyOf(const ProtectionSpace& space) {
    return {asciiLowercased(space.protocol), asciiLowercased(space.host), space.port, space.realm};
}

std::optional<UrlCredential> UrlCredentialStorage::defaultCredentialForProtectionSpace(
    const ProtectionSpace& space) const {
    std::lock_guard lk(mutex_);
    // No entry gives nullopt; a hit is copied out while the lock is held.
    auto it = credentials_.find(keyOf(space));
    if (it == credentials_.end()) return std::nullopt;
    return it->second;
}

void UrlCredentialStorage::setDefaultCredentialForProtectionSpace(const UrlCredential& credential,
                                                                  const ProtectionSpace& space) {
    std::lock_guard lk(mutex_);
    // A second credential for the same space replaces the first.
    credentials_[keyOf(space)] = credential;
}

void UrlCredentialStorage::removeCredentialForProtectionSpace(const ProtectionSpace& space) {
    std::lock_guard lk(mutex_);
    credentials_.erase(keyOf(space));
}

void UrlCredentialStorage::removeAllCredentials() {
    std::lock_guard lk(mutex_);
    credentials_.clear();
}

}  // namespace platform
