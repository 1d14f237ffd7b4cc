#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace platform {

// Where a server asks for a user name and a password: its scheme ("http",
// "https"), host (compared without regard to case), port and realm, and the
// way it asks ("basic", "digest"; not part of the match).
struct ProtectionSpace {
    std::string protocol;
    std::string host;
    int port = 0;
    std::string realm;
    std::string authenticationMethod;

    // The same place to sign in: scheme, host, port and realm.
    bool sameSpace(const ProtectionSpace& other) const;
};

// A user name and a password.
struct UrlCredential {
    std::string user;
    std::string password;
};

// The credentials given for this run, each for the one protection space it
// was given for. Kept in memory only, never written anywhere, and never
// shown in a log or a description. Any thread.
class UrlCredentialStorage {
public:
    static UrlCredentialStorage& shared();

    std::optional<UrlCredential> defaultCredentialForProtectionSpace(const ProtectionSpace& space) const;
    void setDefaultCredentialForProtectionSpace(const UrlCredential& credential,
                                                const ProtectionSpace& space);
    void removeCredentialForProtectionSpace(const ProtectionSpace& space);
    void removeAllCredentials();

private:
    using Key = std::tuple<std::string, std::string, int, std::string>;
    static Key keyOf(const ProtectionSpace& space);
    mutable std::mutex mutex_;
    std::map<Key, UrlCredential> credentials_;
};

}  // namespace platform
