#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/CloudStorage/Dropbox/DropboxDelegates.h"

namespace platform {

// The Dropbox session: the application's key and secret, the access root,
// the service's addresses, and the linked account's access token, which
// lives only in the store the owner hands in (never in a file of ours, never
// in a log).
//
// Sign-in is the authorization-code grant with PKCE: beginSignIn makes a
// fresh random state and code verifier for the attempt and answers the
// address of the service's sign-in page, which the system browser shows. The
// page returns through the application's scheme "db-<key>"; handleOpenURL
// takes such a link and links the account only when an attempt is open, the
// link carries that attempt's state and a code and no error. The attempt is
// used up by its first answer, right or wrong.
//
// Main thread, except accessToken(), authorizationHeaderFailed() and the
// address getters, which the file client's workers call.
class DropboxSession : public std::enable_shared_from_this<DropboxSession> {
public:
    struct Configuration {
        std::string appKey{};
        std::string appSecret{};
        std::string root = "dropbox";
        // One base address for every service host (sign-in page, API and
        // content), as a simulator serves them; empty: the real hosts.
        std::string baseAddress{};
    };
    // Where the token lives: load answers the stored record, store replaces
    // it (nothing: forget).
    struct CredentialStore {
        std::function<std::optional<std::string>()> load{};
        std::function<bool(const std::optional<std::string>&)> store{};
    };

    DropboxSession(Configuration configuration, CredentialStore credentials);

    static void setSharedSession(std::shared_ptr<DropboxSession> session);
    static std::shared_ptr<DropboxSession> sharedSession();

    void setDelegate(DropboxSessionDelegate* delegate) { delegate_ = delegate; }
    DropboxSessionDelegate* delegate() const { return delegate_; }
    const Configuration& configuration() const { return configuration_; }

    bool isLinked() const;
    // Opens an attempt (replacing an open one) and answers the sign-in page's
    // address; nothing when the key is not set.
    std::optional<std::string> beginSignIn();
    bool hasOpenAttempt() const { return attempt_.has_value(); }
    // YES when the link is this application's Dropbox answer (whether or not
    // it linked an account); the account is linked only by a valid answer
    // whose code the service exchanged for a token.
    bool handleOpenURL(const std::string& url);
    // Revokes the token at the service first, then forgets it whatever the
    // service said; also closes an open attempt.
    void unlinkAll();

    // The stored token and account ("" when none).
    std::string accessToken() const;
    std::string userId() const;
    // A request was refused for its credentials: reported to the delegate on
    // the main thread.
    void reportAuthorizationFailure();

    std::string webBase() const;
    std::string apiBase() const;
    std::string contentBase() const;
    std::string redirectUri() const;

    // The scheme of the sign-in answers: "db-" and the key.
    std::string callbackScheme() const { return "db-" + configuration_.appKey; }

private:
    struct Attempt {
        std::string state;
        std::string verifier;
    };
    struct Linked {
        std::string token;
        std::string account;
    };
    std::optional<Linked> readCredentials() const;

    Configuration configuration_;
    CredentialStore credentials_;
    DropboxSessionDelegate* delegate_ = nullptr;
    std::optional<Attempt> attempt_;
};

// The PKCE challenge of a verifier: base64url(SHA-256(verifier)), no padding.
std::string dropboxCodeChallenge(const std::string& verifier);
// `bytes` random bytes as base64url text without padding.
std::string dropboxRandomToken(std::size_t bytes);

}  // namespace platform
