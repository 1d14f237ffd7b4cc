#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Net/UrlCredentialStorage.h"
#include "Platform/UI/Web/DevToolsConnection.h"

namespace platform {

// A server's request for a user name and a password while a web view loads
// a page: the page's own request waits in the browser until the challenge
// is answered, once, by a credential, a cancel (no credential is sent; the
// page shows the server's refusal) or the default handling (the same, for a
// challenge nobody answers). A challenge let go unanswered is cancelled, so
// a request never waits for an owner that is gone.
//
// Main thread. previousFailureCount is 1 when a credential was already
// given for the same request and the server asked again: it was refused.
class WebAuthenticationChallenge {
public:
    WebAuthenticationChallenge(ProtectionSpace space, int previousFailureCount, std::string url,
                               std::weak_ptr<DevToolsConnection> connection, std::string sessionId,
                               std::string requestId, std::function<void()> onCredentialGiven);
    ~WebAuthenticationChallenge();
    WebAuthenticationChallenge(const WebAuthenticationChallenge&) = delete;
    WebAuthenticationChallenge& operator=(const WebAuthenticationChallenge&) = delete;

    const ProtectionSpace& protectionSpace() const { return space_; }
    int previousFailureCount() const { return previousFailureCount_; }
    // The address of the request that was challenged.
    const std::string& url() const { return url_; }
    bool isAnswered() const { return answered_; }

    // The answers; only the first counts.
    void useCredential(const UrlCredential& credential);
    void cancel();
    void performDefaultHandling();

private:
    void answer(const char* response, const UrlCredential* credential);

    ProtectionSpace space_;
    int previousFailureCount_ = 0;
    std::string url_;
    std::weak_ptr<DevToolsConnection> connection_;
    std::string sessionId_;
    std::string requestId_;
    std::function<void()> onCredentialGiven_;
    bool answered_ = false;
};

}  // namespace platform
