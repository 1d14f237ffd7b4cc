#pragma once

#include <memory>
#include <string>

#include "Platform/Discovery/NetService.h"

namespace platform {

class NetServiceBrowser;

// Told about a browse, on the browsing thread from its run loop.
class NetServiceBrowserDelegate {
public:
    virtual ~NetServiceBrowserDelegate() = default;
    virtual void netServiceBrowserWillSearch(NetServiceBrowser& browser) {}
    virtual void netServiceBrowserDidNotSearch(NetServiceBrowser& browser, const NetServiceError& error) {}
    virtual void netServiceBrowserDidStopSearch(NetServiceBrowser& browser) {}
    // A service is announced once however many interfaces and protocols carry
    // it; the same object comes back when it is removed.
    virtual void netServiceBrowserDidFindServiceMoreComing(NetServiceBrowser& browser,
                                                           const std::shared_ptr<NetService>& service,
                                                           bool moreComing) = 0;
    virtual void netServiceBrowserDidRemoveServiceMoreComing(NetServiceBrowser& browser,
                                                             const std::shared_ptr<NetService>& service,
                                                             bool moreComing) = 0;
};

// Browses one service type in one domain on the calling thread's run loop.
// Every call belongs to the thread that started the search.
class NetServiceBrowser {
public:
    // The system's browser: avahi-client over the system D-Bus bus
    // (DBUS_SYSTEM_BUS_ADDRESS is honoured).
    static std::unique_ptr<NetServiceBrowser> makeDefault();

    virtual ~NetServiceBrowser() = default;

    // Not owned; must outlive the browse or be reset before it goes.
    void setDelegate(NetServiceBrowserDelegate* delegate) { delegate_ = delegate; }
    NetServiceBrowserDelegate* delegate() const { return delegate_; }

    // type like "_ipp._tcp."; an empty domain means the default domain. A
    // browse that cannot start reports netServiceBrowserDidNotSearch.
    virtual void searchForServicesOfTypeInDomain(const std::string& type, const std::string& domain) = 0;
    // Ends the browse; nothing is reported after it except the stop itself.
    virtual void stop() = 0;
    virtual bool isSearching() const = 0;

protected:
    NetServiceBrowserDelegate* delegate_ = nullptr;
};

}  // namespace platform
