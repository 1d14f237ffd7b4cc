#pragma once

#include <avahi-client/lookup.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "Platform/Discovery/AvahiConnection.h"
#include "Platform/Discovery/AvahiNetService.h"
#include "Platform/Discovery/NetServiceBrowser.h"

namespace platform {

// NetServiceBrowser on avahi-client. Avahi announces a service once per
// interface and protocol; the browser folds those into one NetService, found
// with the first and removed with the last.
class AvahiNetServiceBrowser : public NetServiceBrowser {
public:
    AvahiNetServiceBrowser() = default;
    ~AvahiNetServiceBrowser() override;

    void searchForServicesOfTypeInDomain(const std::string& type, const std::string& domain) override;
    void stop() override;
    bool isSearching() const override { return browser_ != nullptr; }

private:
    using Key = std::tuple<std::string, std::string, std::string>;  // name, type, domain
    struct Entry {
        std::shared_ptr<AvahiNetService> service;
        std::set<std::pair<AvahiIfIndex, AvahiProtocol>> instances;
    };

    static void onBrowserEvent(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                               AvahiBrowserEvent event, const char* name, const char* type,
                               const char* domain, AvahiLookupResultFlags flags, void* userdata);
    void onNew(AvahiIfIndex interface, AvahiProtocol protocol, const Key& key);
    void onRemove(AvahiIfIndex interface, AvahiProtocol protocol, const Key& key);
    void didNotSearch(const NetServiceError& error);
    void release();

    std::shared_ptr<AvahiConnection> connection_;
    AvahiServiceBrowser* browser_ = nullptr;
    std::map<Key, Entry> found_;
};

}  // namespace platform
