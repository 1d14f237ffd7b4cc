#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Runtime/Clock.h"

namespace platform {

// The notifications of the Box session, posted on the default notification
// center on the thread that did the work (the client's, or the one that
// handed over a redirect carrying an error). Their payload is a
// BoxSessionNotice naming the sender.
inline constexpr const char* kBoxSessionDidBecomeAuthenticated = "BoxOAuth2SessionDidBecomeAuthenticated";
inline constexpr const char* kBoxSessionDidRefreshTokens = "BoxOAuth2SessionDidRefreshTokens";
inline constexpr const char* kBoxSessionDidReceiveAuthenticationError =
    "BoxOAuth2SessionDidReceiveAuthenticationError";
inline constexpr const char* kBoxSessionDidReceiveRefreshError = "BoxOAuth2SessionDidReceiveRefreshError";

inline constexpr const char* kBoxErrorDomain = "box.com";
inline constexpr int kBoxErrorMalformed = -4;  // a reply that is not the expected JSON
inline constexpr int kBoxErrorSignIn = -5;     // a redirect refused: error, wrong state, no attempt
inline constexpr int kBoxErrorNoToken = -6;    // no refresh token to renew with

struct CloudReply;
// The failure a reply of the Box service stands for.
Error boxReplyError(const CloudReply& reply);

struct BoxSessionNotice {
    const void* sender = nullptr;
    std::optional<Error> error{};
};

// The application's one OAuth2 session with Box: its client id and secret,
// the access token with its expiry and the refresh token (kept here in
// memory only; the owner puts the refresh token in the secure store), the
// sign-in page and the redirect address.
//
// Each sign-in page address opens an attempt with a random state; a redirect
// is granted only once, only for the open attempt with its state, a code and
// no error. Renewal is serialised: a refresh token is single-use, so two
// requests finding the access token expired renew it once.
//
// Thread-safe.
class BoxSession {
public:
    static BoxSession& shared();

    BoxSession() = default;
    BoxSession(const BoxSession&) = delete;
    BoxSession& operator=(const BoxSession&) = delete;

    void setClientId(std::string id);
    void setClientSecret(std::string secret);
    std::string clientId() const;
    // One base address for the sign-in page and the API, as a simulator
    // serves them; empty: the real hosts.
    void setBaseAddress(std::string base);
    std::string authorizeBase() const;
    std::string apiBase() const;

    std::string accessToken() const;
    void setAccessToken(std::string token);
    WallTime accessTokenExpiration() const;
    void setAccessTokenExpiration(WallTime when);
    std::string refreshToken() const;
    void setRefreshToken(std::string token);
    // The access token's expiry lies in the future.
    bool isAuthorized() const;

    // A new attempt (replacing an open one) and the sign-in page's address.
    std::string authorizeURL();
    // "boxsdk-<client id>://boxsdkoauth2redirect", the scheme in lower case.
    std::string redirectURL() const;
    std::string redirectScheme() const;
    bool isRedirectURL(const std::string& url) const;
    bool hasOpenAttempt() const;

    // Takes the code of a redirect and exchanges it for tokens on a worker
    // thread, which then posts authenticated or authentication error. A
    // redirect with an error, a wrong or missing state or without an attempt
    // posts authentication error at once on the calling thread.
    void performAuthorizationCodeGrant(const std::string& redirectUrl);
    // Exchanges a code synchronously (the worker's half of the above).
    void exchangeCode(const std::string& code);

    // On a worker thread: the access token to send, renewed first when it is
    // missing or has expired (posting tokens refreshed or refresh error).
    // Nothing when it cannot be had.
    std::optional<std::string> freshAccessToken();
    // The service refused the access token: the next request renews it.
    void expireAccessToken(const std::string& refused);
    // Revokes the refresh token at the service (bounded by a short
    // time-out); false when the service did not confirm.
    bool revokeTokens();

private:
    void post(const char* name, std::optional<Error> error = std::nullopt);
    bool renewLocked(std::unique_lock<std::mutex>& lock);
    bool storeTokenReply(const std::string& body);

    mutable std::mutex mutex_;
    std::mutex renewing_;
    std::string clientId_;
    std::string clientSecret_;
    std::string baseAddress_;
    std::string accessToken_;
    WallTime expiration_{};
    std::string refreshToken_;
    std::optional<std::string> attemptState_;
};

}  // namespace platform
