/*
 * Keeps one OAuth2 session and trades sign-in codes and refresh tokens for access tokens over
 * HTTP. A sign-in runs from authorizeURL, which stores a random state, through the redirect check
 * to exchangeCode on a worker thread, and storeTokenReply keeps what comes back. Requests then ask
 * freshAccessToken, which renews an expired token, and report a refused one to expireAccessToken.
 * mutex_ guards the fields and is released before each network call, while renewing_ is held
 * across the exchange or renewal so that these run one at a time.
 */
#include "Platform/CloudStorage/Box/BoxSession.h"

#include <nlohmann/json.hpp>

#include "Platform/CloudStorage/Transfer/CloudTransfer.h"
#include "Platform/CloudStorage/Transfer/OAuthLink.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/Runtime/Thread.h"

namespace platform {

namespace {

// Used only while baseAddress_ is empty; a base address that is set replaces both hosts at once.
constexpr const char* kRealAuthorizeBase = "https://account.box.com";
constexpr const char* kRealApiBase = "https://api.box.com";

// The form POST shared by code exchange, renewal and revocation; revokeTokens then replaces the
// address and shortens the time-out.
CloudCall tokenCall(const std::string& apiBase, const std::string& form) {
    CloudCall call;
    call.url = apiBase + "/oauth2/token";
    call.contentType = "application/x-www-form-urlencoded";
    call.body = form;
    call.timeoutSeconds = 20;
    call.errorDomain = kBoxErrorDomain;
    return call;
}

}  // namespace

// An error recorded by the transfer wins over the status. Without one the HTTP status becomes the
// error code, so a 401 reply gives code 401 in the Box domain.
Error boxReplyError(const CloudReply& reply) {
    if (reply.error) return *reply.error;
    return Error{kBoxErrorDomain, static_cast<int>(reply.status),
                 "the service answered HTTP " + std::to_string(reply.status)};
}

BoxSession& BoxSession::shared() {
    static BoxSession session;
    return session;
}

void BoxSession::setClientId(std::string id) {
    std::lock_guard lock(mutex_);
    clientId_ = std::move(id);
}

void BoxSession::setClientSecret(std::string secret) {
    std::lock_guard lock(mutex_);
    clientSecret_ = std::move(secret);
}

std::string BoxSession::clientId() const {
    std::lock_guard lock(mutex_);
    return clientId_;
}

// Trailing slashes are cut because the callers append paths that begin with one. A base made only
// of slashes ends up empty and selects the real hosts again.
void BoxSession::setBaseAddress(std::string base) {
    std::lock_guard lock(mutex_);
    while (!base.empty() && base.back() == '/') base.pop_back();
    baseAddress_ = std::move(base);
}

std::string BoxSession::authorizeBase() const {
    std::lock_guard lock(mutex_);
    return baseAddress_.empty() ? kRealAuthorizeBase : baseAddress_;
}

std::string BoxSession::apiBase() const {
    std::lock_guard lock(mutex_);
    return baseAddress_.empty() ? kRealApiBase : baseAddress_;
}

std::string BoxSession::accessToken() const {
    std::lock_guard lock(mutex_);
    return accessToken_;
}

void BoxSession::setAccessToken(std::string token) {
    std::lock_guard lock(mutex_);
    accessToken_ = std::move(token);
}

WallTime BoxSession::accessTokenExpiration() const {
    std::lock_guard lock(mutex_);
    return expiration_;
}

void BoxSession::setAccessTokenExpiration(WallTime when) {
    std::lock_guard lock(mutex_);
    expiration_ = when;
}

std::string BoxSession::refreshToken() const {
    std::lock_guard lock(mutex_);
    return refreshToken_;
}

void BoxSession::setRefreshToken(std::string token) {
    std::lock_guard lock(mutex_);
    refreshToken_ = std::move(token);
}

// Token and expiry are read under one lock, so the answer never mixes an old token with a new
// expiry from storeTokenReply.
bool BoxSession::isAuthorized() const {
    std::lock_guard lock(mutex_);
    return !accessToken_.empty() && expiration_ > Runtime::wallNow();
}

std::string BoxSession::redirectScheme() const {
    return asciiLowercased("boxsdk-" + clientId());
}

std::string BoxSession::redirectURL() const {
    return redirectScheme() + "://boxsdkoauth2redirect";
}

bool BoxSession::isRedirectURL(const std::string& url) const {
    const auto scheme = redirectScheme() + ":";
    return url.size() >= scheme.size() && asciiLowercased(url.substr(0, scheme.size())) == scheme;
}

bool BoxSession::hasOpenAttempt() const {
    std::lock_guard lock(mutex_);
    return attemptState_.has_value();
}

std::string BoxSession::authorizeURL() {
    // These values are fetched before the lock because redirectURL and authorizeBase lock mutex_
    // themselves, and it is not recursive.
    const auto state = oauthRandomToken(24);
    const auto redirect = redirectURL();
    const auto base = authorizeBase();
    std::lock_guard lock(mutex_);
    attemptState_ = state;
    return base + "/api/oauth2/authorize?response_type=code&client_id=" + cloudFormEncode(clientId_) +
           "&redirect_uri=" + cloudFormEncode(redirect) + "&state=" + cloudFormEncode(state);
}

void BoxSession::post(const char* name, std::optional<Error> error) {
    NotificationCenter::defaultCenter().postNotificationName(name, BoxSessionNotice{this, std::move(error)});
}

void BoxSession::performAuthorizationCodeGrant(const std::string& redirectUrl) {
    std::optional<std::string> attempt;
    {
        std::lock_guard lock(mutex_);
        // Taking the attempt out under the lock lets just one of two simultaneous redirects have
        // it. It is used up even when the checks below refuse the redirect, so another sign-in
        // needs a new authorizeURL. The reset is needed because a moved-from optional still holds
        // a value, and hasOpenAttempt would stay true.
        attempt = std::move(attemptState_);
        attemptState_.reset();
    }
    const auto query = oauthRedirectQuery(redirectUrl);
    const auto state = query.find("state");
    const auto code = query.find("code");
    // The order matters: the tests for a missing attempt, state or code come before the parts that
    // dereference them.
    if (!isRedirectURL(redirectUrl) || !attempt || query.count("error") || state == query.end() ||
        code == query.end() || code->second.empty() || !oauthSameSecret(state->second, *attempt)) {
        Log::warning(LogCategory::Network, "a Box sign-in answer was refused");
        post(kBoxSessionDidReceiveAuthenticationError,
             Error{kBoxErrorDomain, kBoxErrorSignIn, "the sign-in was not granted"});
        return;
    }
    // The code is copied into the thread, but the session is captured by pointer and the thread is
    // detached, so the session must outlive the exchange.
    Runtime::startThread("box-sign-in", [this, value = code->second] { exchangeCode(value); }).detach();
}

// Checks the whole reply before changing a field, so a false result leaves the earlier tokens and
// expiry in place.
bool BoxSession::storeTokenReply(const std::string& body) {
    // With exceptions turned off, text that is not JSON yields a discarded value, which fails the
    // is_object test below.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object() || !json.contains("access_token") || !json["access_token"].is_string() ||
        !json.contains("refresh_token") || !json["refresh_token"].is_string()) {
        return false;
    }
    // A reply without a numeric lifetime counts as valid for one hour; with "expires_in" 60 the
    // token expires a minute from now.
    const auto lifetime = json.contains("expires_in") && json["expires_in"].is_number()
                              ? json["expires_in"].get<double>()
                              : 3600.0;
    std::lock_guard lock(mutex_);
    accessToken_ = json["access_token"].get<std::string>();
    refreshToken_ = json["refresh_token"].get<std::string>();
    expiration_ = Runtime::wallNow() + std::chrono::duration_cast<WallTime::duration>(seconds(lifetime));
    return true;
}

void BoxSession::exchangeCode(const std::string& code) {
    std::string form;
    {
        std::lock_guard lock(mutex_);
        form = "grant_type=authorization_code&code=" + cloudFormEncode(code) +
               "&client_id=" + cloudFormEncode(clientId_) +
               "&client_secret=" + cloudFormEncode(clientSecret_);
    }
    // Held during the exchange, so a request calling freshAccessToken meanwhile waits and then
    // finds the new token instead of spending the old refresh token.
    std::unique_lock renewing(renewing_);
    const auto reply = performCloudCall(tokenCall(apiBase(), form));
    if (reply.error || reply.status != 200 || !storeTokenReply(reply.body)) {
        Log::warning(LogCategory::Network,
                     "the Box sign-in code was not exchanged (HTTP " + std::to_string(reply.status) + ")");
        // Released before posting, because an observer called on this thread may ask for a token,
        // and locking renewing_ twice on one thread would deadlock.
        renewing.unlock();
        post(kBoxSessionDidReceiveAuthenticationError, boxReplyError(reply));
        return;
    }
    renewing.unlock();
    post(kBoxSessionDidBecomeAuthenticated);
}

std::optional<std::string> BoxSession::freshAccessToken() {
    std::unique_lock renewing(renewing_);
    // Tested only once renewing_ is held. When two threads find the token expired, the first
    // renews it and the second, after waiting, returns here without a network call.
    if (isAuthorized()) return accessToken();
    std::string form;
    {
        std::lock_guard lock(mutex_);
        if (refreshToken_.empty()) {
            renewing.unlock();
            post(kBoxSessionDidReceiveRefreshError,
                 Error{kBoxErrorDomain, kBoxErrorNoToken, "there is no refresh token"});
            return std::nullopt;
        }
        form = "grant_type=refresh_token&refresh_token=" + cloudFormEncode(refreshToken_) +
               "&client_id=" + cloudFormEncode(clientId_) +
               "&client_secret=" + cloudFormEncode(clientSecret_);
    }
    const auto reply = performCloudCall(tokenCall(apiBase(), form));
    if (reply.error || reply.status != 200 || !storeTokenReply(reply.body)) {
        Log::warning(LogCategory::Network,
                     "the Box access token was not renewed (HTTP " + std::to_string(reply.status) + ")");
        renewing.unlock();
        post(kBoxSessionDidReceiveRefreshError, boxReplyError(reply));
        return std::nullopt;
    }
    // Copied before the notification goes out, so an observer that replaces the token does not
    // change what this caller gets.
    auto token = accessToken();
    renewing.unlock();
    post(kBoxSessionDidRefreshTokens);
    return token;
}

// Moves the expiry back to the epoch and keeps the token itself; isAuthorized then turns false,
// which makes freshAccessToken renew.
void BoxSession::expireAccessToken(const std::string& refused) {
    std::lock_guard lock(mutex_);
    // Only the token that was refused: a renewal by another request since
    // then stays.
    if (accessToken_ == refused) expiration_ = WallTime{};
}

bool BoxSession::revokeTokens() {
    std::string form;
    {
        std::lock_guard lock(mutex_);
        // The access token is sent only when there is no refresh token. The reference points into
        // the session, so it is used only while the lock is held. Having neither returns false
        // without a call.
        const auto& token = !refreshToken_.empty() ? refreshToken_ : accessToken_;
        if (token.empty()) return false;
        form = "client_id=" + cloudFormEncode(clientId_) +
               "&client_secret=" + cloudFormEncode(clientSecret_) + "&token=" + cloudFormEncode(token);
    }
    CloudCall call = tokenCall(apiBase(), form);
    call.url = apiBase() + "/oauth2/revoke";
    // The user waits for the switch: a silent service does not hold the
    // sign-out for long.
    call.timeoutSeconds = 10;
    const auto reply = performCloudCall(call);
    if (reply.error || reply.status != 200) {
        Log::warning(LogCategory::Network,
                     "the Box token was not revoked (HTTP " + std::to_string(reply.status) + ")");
        return false;
    }
    // Only the service is told: the tokens stored here stay until their owner replaces them.
    return true;
}

}  // namespace platform
