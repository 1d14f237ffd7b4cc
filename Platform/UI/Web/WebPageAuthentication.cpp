// A server's request for a user name and a password, answered from the
// stored credentials or handed to the view.
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Net/Url.h"
#include "Platform/Net/UrlCredentialStorage.h"
#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

}  // namespace

void WebPage::onAuthRequired(const Json& params) {
    if (!conn_) return;
    const auto requestId = params.value("requestId", std::string());
    const Json& asked = params.contains("authChallenge") ? params["authChallenge"] : Json::object();
    const Json& req = params.contains("request") ? params["request"] : Json::object();
    ProtectionSpace space;
    if (auto origin = Url::parse(asked.value("origin", std::string()))) {
        space.protocol = origin->scheme();
        space.host = origin->host();
        space.port = origin->port();
    }
    space.realm = asked.value("realm", std::string());
    space.authenticationMethod = asciiLowercased(asked.value("scheme", std::string()));
    // Only this page's latest requests are remembered.
    if (credentialsGiven_.size() > 64) credentialsGiven_.clear();
    const int failures = credentialsGiven_.count(requestId) ? credentialsGiven_[requestId] : 0;
    std::weak_ptr<WebPage> weak = weak_from_this();
    auto challenge = std::make_shared<WebAuthenticationChallenge>(
        space, failures, req.value("url", std::string()), conn_, sessionId_, requestId, [weak, requestId] {
            if (auto self = weak.lock()) ++self->credentialsGiven_[requestId];
        });
    // A proxy's challenge is not the page's to answer.
    if (asked.value("source", std::string()) != "Server") return challenge->performDefaultHandling();
    if (failures == 0) {
        if (auto stored = UrlCredentialStorage::shared().defaultCredentialForProtectionSpace(space))
            return challenge->useCredential(*stored);
    }
    if (client_) {
        // The page waits for a person now, not for the network.
        openChallenge_ = challenge;
        tellEndNow();
        if (client_) client_->pageDidReceiveAuthenticationChallenge(challenge);
    } else {
        challenge->performDefaultHandling();
    }
}

}  // namespace platform
