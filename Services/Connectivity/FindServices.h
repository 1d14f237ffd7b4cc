#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Discovery/NetService.h"
#include "Platform/Discovery/NetServiceBrowser.h"
#include "Platform/Runtime/Clock.h"
#include "Services/Connectivity/FindServicesDelegate.h"

namespace lumora {

// Browses one Bonjour service type and resolves every service found, handing
// each resolved one to its delegate. Everything runs on the thread that
// called start(), inside the turns of that thread's run loop.
//
// Each service is resolved and reported once per appearance: the same name
// found again while it is resolving or resolved is ignored. A resolution that
// has not ended after kResolveTimeout counts as failed, so one silent printer
// never holds back the report of the others for longer than that.
class FindServices : public platform::NetServiceBrowserDelegate, public platform::NetServiceDelegate {
public:
    static constexpr platform::Duration kResolveTimeout = platform::seconds(15.0);

    // The system's browser. The facade's getWifiServiceBrowser hands out the
    // same platform browser; the three-argument form takes one explicitly.
    FindServices(std::string type, std::string domain);
    FindServices(std::string type, std::string domain, std::unique_ptr<platform::NetServiceBrowser> browser);
    ~FindServices() override;
    FindServices(const FindServices&) = delete;
    FindServices& operator=(const FindServices&) = delete;

    // Not owned; must outlive the browse or be reset first.
    void setDelegate(FindServicesDelegate* delegate) { delegate_ = delegate; }
    FindServicesDelegate* delegate() const { return delegate_; }

    const std::string& type() const { return type_; }
    const std::string& domain() const { return domain_; }
    platform::NetServiceBrowser& browser() const { return *browser_; }
    const std::vector<std::shared_ptr<platform::NetService>>& resolving() const { return resolving_; }
    const std::map<std::string, std::shared_ptr<platform::NetService>>& services() const { return services_; }

    // Starts the browse on the calling thread's run loop.
    void start();
    // Ends the browse and every pending resolution; nothing is reported after.
    void stop();

    // Turns the calling thread's run loop in slices of `slice`, at most
    // `turns` + 1 of them, until finished() says so after a slice. When the
    // slices run out the browse is stopped. A browse that could not start, or
    // whose daemon went away, has nothing more to wait for: no further slice
    // runs. Returns the number of slices run.
    int runSlices(int turns, platform::Duration slice, const std::function<bool()>& finished);

    // True once the browser said it could not search (or no longer can).
    bool browseFailed() const { return browseFailed_; }

    // platform::NetServiceBrowserDelegate
    void netServiceBrowserDidNotSearch(platform::NetServiceBrowser& browser,
                                       const platform::NetServiceError& error) override;
    void netServiceBrowserDidFindServiceMoreComing(platform::NetServiceBrowser& browser,
                                                   const std::shared_ptr<platform::NetService>& service,
                                                   bool moreComing) override;
    void netServiceBrowserDidRemoveServiceMoreComing(platform::NetServiceBrowser& browser,
                                                     const std::shared_ptr<platform::NetService>& service,
                                                     bool moreComing) override;

    // platform::NetServiceDelegate
    void netServiceDidResolveAddress(platform::NetService& service) override;
    void netServiceDidNotResolve(platform::NetService& service,
                                 const platform::NetServiceError& error) override;

private:
    // Takes the service out of `resolving`; null when it was not there.
    std::shared_ptr<platform::NetService> takeResolving(const platform::NetService& service);
    void resolutionFailed(platform::NetService& service);

    FindServicesDelegate* delegate_ = nullptr;
    std::string type_;
    std::string domain_;
    std::unique_ptr<platform::NetServiceBrowser> browser_;
    std::vector<std::shared_ptr<platform::NetService>> resolving_;
    std::map<std::string, std::shared_ptr<platform::NetService>> services_;
    bool browseFailed_ = false;
};

}  // namespace lumora
