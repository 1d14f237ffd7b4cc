#include "Platform/CloudStorage/Dropbox/DropboxSession.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Platform/CloudStorage/Dropbox/DropboxExchange.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Runtime/MainThread.h"

namespace platform {

namespace {

std::shared_ptr<DropboxSession>& sharedSessionSlot() {
    static std::shared_ptr<DropboxSession> session;
    return session;
}

std::string base64Url(const unsigned char* bytes, std::size_t n) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < n; i += 3) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (n - i == 1) {
        const unsigned v = bytes[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (n - i == 2) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

// The query of a callback link ("db-key://2/token?code=..&state=..") as
// decoded pairs; the first of a repeated name counts.
std::map<std::string, std::string> callbackQuery(const std::string& url) {
    std::map<std::string, std::string> items;
    const auto q = url.find('?');
    if (q == std::string::npos) return items;
    std::string query = url.substr(q + 1);
    if (const auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const auto eq = pair.find('=');
        const std::string name = percentDecoded(pair.substr(0, eq), true);
        const std::string value = eq == std::string::npos ? "" : percentDecoded(pair.substr(eq + 1), true);
        if (!name.empty()) items.emplace(name, value);
        start = end + 1;
    }
    return items;
}

// Compares without stopping at the first difference, so that the time taken
// tells nothing of how much of a guessed state was right.
bool sameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

std::string dropboxRandomToken(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("no random bytes for the sign-in");
    }
    return base64Url(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

std::string dropboxCodeChallenge(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("no SHA-256 for the sign-in");
    }
    return base64Url(digest, length);
}

DropboxSession::DropboxSession(Configuration configuration, CredentialStore credentials)
    : configuration_(std::move(configuration)), credentials_(std::move(credentials)) {}

void DropboxSession::setSharedSession(std::shared_ptr<DropboxSession> session) {
    sharedSessionSlot() = std::move(session);
}

std::shared_ptr<DropboxSession> DropboxSession::sharedSession() {
    return sharedSessionSlot();
}

std::optional<DropboxSession::Linked> DropboxSession::readCredentials() const {
    if (!credentials_.load) return std::nullopt;
    const auto stored = credentials_.load();
    if (!stored) return std::nullopt;
    const auto record = nlohmann::json::parse(*stored, nullptr, false);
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
    attempt_ = Attempt{dropboxRandomToken(24), dropboxRandomToken(48)};
    return webBase() + "/oauth2/authorize?client_id=" + dropboxFormEncode(configuration_.appKey) +
           "&response_type=code&token_access_type=legacy&redirect_uri=" + dropboxFormEncode(redirectUri()) +
           "&state=" + dropboxFormEncode(attempt_->state) +
           "&code_challenge=" + dropboxFormEncode(dropboxCodeChallenge(attempt_->verifier)) +
           "&code_challenge_method=S256";
}

bool DropboxSession::handleOpenURL(const std::string& url) {
    if (configuration_.appKey.empty()) return false;
    const std::string prefix = asciiLowercased(callbackScheme()) + ":";
    if (asciiLowercased(url.substr(0, prefix.size())) != prefix) return false;
    // An answer uses its attempt up, whatever it says.
    const auto attempt = std::move(attempt_);
    attempt_.reset();
    const auto query = callbackQuery(url);
    const auto state = query.find("state");
    const auto code = query.find("code");
    if (!attempt || query.count("error") || state == query.end() || code == query.end() ||
        code->second.empty() || !sameSecret(state->second, attempt->state)) {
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
    if (credentials_.store && credentials_.load && credentials_.load()) credentials_.store(std::nullopt);
}

void DropboxSession::reportAuthorizationFailure() {
    dispatchAsyncMain([weak = weak_from_this(), user = userId()] {
        // A report after the session or its receiver went is dropped.
        const auto self = weak.lock();
        if (self && self->delegate_) self->delegate_->sessionDidReceiveAuthorizationFailure(*self, user);
    });
}

}  // namespace platform
