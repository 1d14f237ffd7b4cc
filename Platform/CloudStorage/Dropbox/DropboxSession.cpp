/*
 * Links an account through the browser and answers questions about the linked one. beginSignIn
 * opens an attempt, and handleOpenURL checks the returning link against it, exchanges the code for
 * a token and hands the record to the credential store. The token is not cached here: isLinked,
 * accessToken and userId each read the store again, so a change there shows at once. unlinkAll
 * closes the attempt, revokes the token and clears the store, in that order.
 */
#include "Platform/CloudStorage/Dropbox/DropboxSession.h"

#include <openssl/evp.h>

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Platform/CloudStorage/Dropbox/DropboxExchange.h"
#include "Platform/CloudStorage/Transfer/OAuthLink.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Runtime/MainThread.h"

namespace platform {

namespace {

// A function's static is built on first use, so the slot is ready even for a caller that runs
// during static initialization. It holds a strong reference until another session, or null,
// replaces it.
std::shared_ptr<DropboxSession>& sharedSessionSlot() {
    static std::shared_ptr<DropboxSession> session;
    return session;
}

}  // namespace

std::string dropboxRandomToken(std::size_t bytes) {
    return oauthRandomToken(bytes);
}

// A SHA-256 digest has 32 bytes, which makes 43 characters of unpadded base64url. A failing digest
// throws, and beginSignIn passes the exception on, so no sign-in address is made without its
// challenge.
std::string dropboxCodeChallenge(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("no SHA-256 for the sign-in");
    }
    return oauthBase64Url(digest, length);
}

DropboxSession::DropboxSession(Configuration configuration, CredentialStore credentials)
    : configuration_(std::move(configuration)), credentials_(std::move(credentials)) {}

void DropboxSession::setSharedSession(std::shared_ptr<DropboxSession> session) {
    sharedSessionSlot() = std::move(session);
}

std::shared_ptr<DropboxSession> DropboxSession::sharedSession() {
    return sharedSessionSlot();
}

// The one reader of the stored record. No store, no record, broken JSON and a missing or empty
// token all count as not linked, while a missing account id only leaves the account empty. The
// client's workers get here through accessToken, so the load function must bear calls from several
// threads.
std::optional<DropboxSession::Linked> DropboxSession::readCredentials() const {
    if (!credentials_.load) return std::nullopt;
    const auto stored = credentials_.load();
    if (!stored) return std::nullopt;
    const auto record = nlohmann::json::parse(*stored, nullptr, false);
    // contains has to come before the index: operator[] on a const JSON object requires the key to
    // exist.
    if (!record.is_object() || !record.contains("access_token") || !record["access_token"].is_string()) {
        return std::nullopt;
    }
    Linked linked{record["access_token"].get<std::string>(), ""};
    if (record.contains("account_id") && record["account_id"].is_string()) {
        linked.account = record["account_id"].get<std::string>();
    }
    if (linked.token.empty()) return std::nullopt;
    return linked;
}

bool DropboxSession::isLinked() const {
    return readCredentials().has_value();
}

std::string DropboxSession::accessToken() const {
    const auto linked = readCredentials();
    return linked ? linked->token : std::string();
}

std::string DropboxSession::userId() const {
    const auto linked = readCredentials();
    return linked ? linked->account : std::string();
}

// This and the two getters below read only the configuration, which does not change after
// construction, so workers can call them without a lock.
std::string DropboxSession::webBase() const {
    return configuration_.baseAddress.empty() ? "https://www.dropbox.com" : configuration_.baseAddress;
}

std::string DropboxSession::apiBase() const {
    return configuration_.baseAddress.empty() ? "https://api.dropboxapi.com" : configuration_.baseAddress;
}

std::string DropboxSession::contentBase() const {
    return configuration_.baseAddress.empty() ? "https://content.dropboxapi.com" : configuration_.baseAddress;
}

std::string DropboxSession::redirectUri() const {
    return callbackScheme() + "://2/token";
}

std::optional<std::string> DropboxSession::beginSignIn() {
    if (configuration_.appKey.empty()) return std::nullopt;
    // 24 and 48 random bytes become 32 and 64 characters of base64url; PKCE wants a verifier of 43
    // to 128. Assigning replaces an open attempt, so an answer to the earlier page no longer
    // matches.
    attempt_ = Attempt{dropboxRandomToken(24), dropboxRandomToken(48)};
    // Only the challenge goes into the address. The verifier stays in the attempt until the code
    // is exchanged, which proves that both requests come from the same place.
    return webBase() + "/oauth2/authorize?client_id=" + dropboxFormEncode(configuration_.appKey) +
           "&response_type=code&token_access_type=legacy&redirect_uri=" + dropboxFormEncode(redirectUri()) +
           "&state=" + dropboxFormEncode(attempt_->state) +
           "&code_challenge=" + dropboxFormEncode(dropboxCodeChallenge(attempt_->verifier)) +
           "&code_challenge_method=S256";
}

// False means the link is not ours and may be offered elsewhere; every link with our scheme gives
// true, even when it is refused or the exchange fails. Callers learn whether an account was linked
// from isLinked. The exchange is a blocking call, so this returns only after the service has
// answered or the call has given up.
bool DropboxSession::handleOpenURL(const std::string& url) {
    if (configuration_.appKey.empty()) return false;
    // URL schemes ignore case, so both sides are lowercased. The colon belongs to the prefix so
    // that the key "abc" does not accept a link for "abcd".
    const std::string prefix = asciiLowercased(callbackScheme()) + ":";
    if (asciiLowercased(url.substr(0, prefix.size())) != prefix) return false;
    // An answer uses its attempt up, whatever it says.
    const auto attempt = std::move(attempt_);
    // Moving from an optional leaves it engaged, so without the reset hasOpenAttempt would still
    // say true.
    attempt_.reset();
    const auto query = oauthRedirectQuery(url);
    const auto state = query.find("state");
    const auto code = query.find("code");
    // The missing attempt is tested first because the state comparison at the end dereferences it.
    if (!attempt || query.count("error") || state == query.end() || code == query.end() ||
        code->second.empty() || !oauthSameSecret(state->second, attempt->state)) {
        Log::warning(LogCategory::Network, "a Dropbox sign-in answer was refused");
        return true;
    }
    DropboxCall call;
    call.url = apiBase() + "/oauth2/token";
    call.contentType = "application/x-www-form-urlencoded";
    call.timeoutSeconds = 20;
    call.body = "grant_type=authorization_code&code=" + dropboxFormEncode(code->second) +
                "&client_id=" + dropboxFormEncode(configuration_.appKey) +
                "&code_verifier=" + dropboxFormEncode(attempt->verifier) +
                "&redirect_uri=" + dropboxFormEncode(redirectUri());
    const auto reply = performDropboxCall(call);
    if (reply.error || reply.status != 200) {
        Log::warning(LogCategory::Network, "the Dropbox sign-in code was not exchanged (HTTP " +
                                               std::to_string(reply.status) + ")");
        return true;
    }
    const auto json = nlohmann::json::parse(reply.body, nullptr, false);
    if (!json.is_object() || !json.contains("access_token") || !json["access_token"].is_string() ||
        json["access_token"].get<std::string>().empty()) {
        Log::warning(LogCategory::Network, "the Dropbox token reply was not understood");
        return true;
    }
    nlohmann::json record{{"access_token", json["access_token"]}};
    // The account id is optional: without it the record still links, and userId answers "".
    if (json.contains("account_id") && json["account_id"].is_string())
        record["account_id"] = json["account_id"];
    if (!credentials_.store || !credentials_.store(record.dump())) {
        Log::warning(LogCategory::Security, "the Dropbox token could not be stored");
    }
    return true;
}

void DropboxSession::unlinkAll() {
    attempt_.reset();
    const auto linked = readCredentials();
    // The revocation needs the token, so it has to come before the store is cleared.
    if (linked) {
        DropboxCall call;
        call.url = apiBase() + "/2/auth/token/revoke";
        call.bearer = linked->token;
        // The user waits for the switch: a silent service does not hold
        // the sign-out for long.
        call.timeoutSeconds = 10;
        const auto reply = performDropboxCall(call);
        if (reply.error || reply.status != 200) {
            // Signed out all the same: the user asked to be out of the
            // account, and the service's refusal must not keep them in.
            Log::warning(LogCategory::Network,
                         "the Dropbox token was not revoked (HTTP " + std::to_string(reply.status) + ")");
        }
    }
    // Asks the store again instead of using linked, so a record that readCredentials could not
    // understand is forgotten as well.
    if (credentials_.store && credentials_.load && credentials_.load()) credentials_.store(std::nullopt);
}

void DropboxSession::reportAuthorizationFailure() {
    // The user id is read now, on the calling thread, so the report names the account stored at
    // the time of the failure even if it is unlinked before the main thread gets to it. The weak
    // pointer works only for a session owned by a shared_ptr.
    dispatchAsyncMain([weak = weak_from_this(), user = userId()] {
        // A report after the session or its receiver went is dropped.
        const auto self = weak.lock();
        if (self && self->delegate_) self->delegate_->sessionDidReceiveAuthorizationFailure(*self, user);
    });
}

}  // namespace platform
