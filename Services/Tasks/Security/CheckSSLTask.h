#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class HostSecurity;
class HttpConnectionBase;
class Service;

// Learns the connection security of a server before the user relies on it:
// asks "/version/" under a service's or a directory's address (or a given
// server address unchanged) with a 20 s time-out, records the host's
// security in its "HostSecurity" row and posts onCheckSSLComplete with the
// row (a rejected certificate included, level 4) or onCheckSSLError.
//
// The probe sends nothing of the user's (no user tag, no cookies), and an
// untrusted certificate completes it at level 1, so a screen can show the
// result and ask the user before anything else goes to that host.
//
// With switching allowed, an address that cannot be reached is tried once
// more with the other scheme. A directory probed over HTTPS that way keeps
// HTTPS. One reached only over HTTP keeps its secure address: the probe
// carried nothing of the user's, and the caller moves the directory to HTTP
// only once the user agreed to an unencrypted connection (the posted row's
// scheme says which scheme answered).
//
// The row posted belongs to the task's private context, which the task no
// longer touches after posting; listeners read its fields (they move to the
// main thread themselves) and fetch it again by objectId() to change it.
class CheckSSLTask : public Task {
public:
    static constexpr double kProbeTimeout = 20.0;
    static constexpr const char* kVersionPath = "/version/";

    CheckSSLTask();

    const std::shared_ptr<Service>& service() const { return service_; }
    void setService(std::shared_ptr<Service> service) { service_ = std::move(service); }
    const std::optional<std::string>& serverUrl() const { return serverUrl_; }
    void setServerUrl(std::optional<std::string> url) { serverUrl_ = std::move(url); }
    bool shouldSwitchScheme() const { return shouldSwitchScheme_; }
    void setShouldSwitchScheme(bool allowed) { shouldSwitchScheme_ = allowed; }

    // State of the current probe.
    const std::string& url() const { return url_; }
    const std::shared_ptr<HttpConnectionBase>& http() const { return http_; }
    bool retryOnError() const { return retryOnError_; }
    int retryCount() const { return retryCount_; }
    bool switchProtocol() const { return switchProtocol_; }

    HookResult onMain() override;

private:
    enum class ProbeEnd { Done, TryAgain };

    ProbeEnd probeOnce();
    std::string probeAddress();
    void recordAndReport();

    std::shared_ptr<Service> service_;
    std::optional<std::string> serverUrl_;
    bool shouldSwitchScheme_ = false;
    std::string url_;
    std::shared_ptr<HttpConnectionBase> http_;
    bool retryOnError_ = false;
    int retryCount_ = 0;
    bool switchProtocol_ = false;
};

}  // namespace lumora
