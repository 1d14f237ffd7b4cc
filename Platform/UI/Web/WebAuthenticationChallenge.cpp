/*
 * Turns each of the three possible answers, and the cancel at destruction, into one
 * Fetch.continueWithAuth command on the session given at construction. All of them go through
 * answer, whose flag lets the first one through and makes the rest do nothing.
 */
#include "Platform/UI/Web/WebAuthenticationChallenge.h"

namespace platform {

WebAuthenticationChallenge::WebAuthenticationChallenge(ProtectionSpace space, int previousFailureCount,
                                                       std::string url,
                                                       std::weak_ptr<DevToolsConnection> connection,
                                                       std::string sessionId, std::string requestId,
                                                       std::function<void()> onCredentialGiven)
    : space_(std::move(space)),
      previousFailureCount_(previousFailureCount),
      url_(std::move(url)),
      connection_(std::move(connection)),
      sessionId_(std::move(sessionId)),
      requestId_(std::move(requestId)),
      onCredentialGiven_(std::move(onCredentialGiven)) {}

WebAuthenticationChallenge::~WebAuthenticationChallenge() {
    if (!answered_) cancel();
}

void WebAuthenticationChallenge::useCredential(const UrlCredential& credential) {
    answer("ProvideCredentials", &credential);
}

void WebAuthenticationChallenge::cancel() {
    answer("CancelAuth", nullptr);
}

void WebAuthenticationChallenge::performDefaultHandling() {
    answer("Default", nullptr);
}

void WebAuthenticationChallenge::answer(const char* response, const UrlCredential* credential) {
    if (answered_) return;
    // Set before the connection is looked at: with the browser gone the challenge still counts as
    // answered, and a later call does not try again.
    answered_ = true;
    auto conn = connection_.lock();
    if (!conn || !conn->isAlive()) return;
    DevToolsConnection::Json reply = {{"response", response}};
    if (credential) {
        reply["username"] = credential->user;
        reply["password"] = credential->password;
        // Runs before the command is sent, so it has finished before the browser can react to the
        // credential; with the connection gone it does not run.
        if (onCredentialGiven_) onCredentialGiven_();
    }
    conn->send("Fetch.continueWithAuth", {{"requestId", requestId_}, {"authChallengeResponse", reply}},
               sessionId_);
}

}  // namespace platform
