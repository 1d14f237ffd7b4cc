/*
 * Browses for services through avahi and reports them to a delegate. A search opens its own
 * connection and creates an avahi browser on it, whose events are folded by name, type and domain
 * into one service object per key. The delegate hears of a service when its first instance appears
 * and again when its last one goes. Stopping, failing and destruction share one teardown, which
 * must run before the delegate is told, so that the browser already counts as idle by then.
 */
#include "Platform/Discovery/AvahiNetServiceBrowser.h"

namespace platform {

std::unique_ptr<NetServiceBrowser> NetServiceBrowser::makeDefault() {
    return std::make_unique<AvahiNetServiceBrowser>();
}

// Tears down without stop(), so the delegate gets no call from an object being destroyed.
AvahiNetServiceBrowser::~AvahiNetServiceBrowser() {
    release();
}

void AvahiNetServiceBrowser::searchForServicesOfTypeInDomain(const std::string& type,
                                                             const std::string& domain) {
    // A search already running goes on unchanged; the new type and domain are ignored and the
    // delegate hears nothing.
    if (browser_ != nullptr) return;
    NetServiceError error;
    connection_ = AvahiConnection::open(error);
    if (!connection_) {
        didNotSearch(error);
        return;
    }
    connection_->setFailureHandler([this](const NetServiceError& failure) {
        // The daemon went away: the browse is over, say so once.
        release();
        didNotSearch(failure);
    });
    std::string avahiType = AvahiConnection::toAvahiName(type);
    std::string avahiDomain = AvahiConnection::toAvahiName(domain);
    browser_ = avahi_service_browser_new(
        connection_->client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, avahiType.c_str(),
        avahiDomain.empty() ? nullptr : avahiDomain.c_str(), static_cast<AvahiLookupFlags>(0),
        &AvahiNetServiceBrowser::onBrowserEvent, this);
    if (browser_ == nullptr) {
        // Fetched first, because release() drops the connection the error is read from.
        error = connection_->lastError();
        release();
        didNotSearch(error);
        return;
    }
    if (delegate_ != nullptr) delegate_->netServiceBrowserWillSearch(*this);
}

void AvahiNetServiceBrowser::stop() {
    if (browser_ == nullptr) return;
    release();
    if (delegate_ != nullptr) delegate_->netServiceBrowserDidStopSearch(*this);
}

void AvahiNetServiceBrowser::release() {
    // The avahi browser is freed while its client still exists; freeing the client first would
    // free the browser too and leave this pointer dangling.
    if (browser_ != nullptr) avahi_service_browser_free(browser_);
    browser_ = nullptr;
    // The delegate gets no removal calls for the services forgotten here.
    found_.clear();
    // Services handed out keep the connection alive for their resolutions.
    if (connection_) connection_->setFailureHandler(nullptr);
    connection_.reset();
}

void AvahiNetServiceBrowser::didNotSearch(const NetServiceError& error) {
    if (delegate_ != nullptr) delegate_->netServiceBrowserDidNotSearch(*this, error);
}

void AvahiNetServiceBrowser::onBrowserEvent(AvahiServiceBrowser* browser, AvahiIfIndex interface,
                                            AvahiProtocol protocol, AvahiBrowserEvent event, const char* name,
                                            const char* type, const char* domain, AvahiLookupResultFlags,
                                            void* userdata) {
    auto* self = static_cast<AvahiNetServiceBrowser*>(userdata);
    // Ignores events of a browser that is not the current one.
    if (browser != self->browser_) return;
    switch (event) {
        case AVAHI_BROWSER_NEW:
        case AVAHI_BROWSER_REMOVE: {
            // Keys use the Bonjour form with its final dot, "_ipp._tcp" becoming "_ipp._tcp."; the
            // service strips it again when it resolves.
            Key key{name, AvahiConnection::toBonjourName(type), AvahiConnection::toBonjourName(domain)};
            if (event == AVAHI_BROWSER_NEW) {
                self->onNew(interface, protocol, key);
            } else {
                self->onRemove(interface, protocol, key);
            }
            break;
        }
        case AVAHI_BROWSER_FAILURE: {
            NetServiceError error = self->connection_->lastError();
            self->release();
            self->didNotSearch(error);
            break;
        }
        // Neither event ends the browse: later arrivals and removals are still reported.
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
    }
}

// Seen on interface 2 and then 3, a service is announced once: the second event only adds a pair
// to `instances`. Losing 2 leaves one pair and stays silent; losing 3 empties the set and reports
// the removal.
void AvahiNetServiceBrowser::onNew(AvahiIfIndex interface, AvahiProtocol protocol, const Key& key) {
    auto [it, isNew] = found_.try_emplace(key);
    it->second.instances.insert({interface, protocol});
    if (!isNew) return;
    auto& [name, type, domain] = key;
    it->second.service =
        std::make_shared<AvahiNetService>(connection_, interface, protocol, name, type, domain);
    // Avahi does not say whether more answers are queued, so none is claimed.
    if (delegate_ != nullptr)
        delegate_->netServiceBrowserDidFindServiceMoreComing(*this, it->second.service, false);
}

void AvahiNetServiceBrowser::onRemove(AvahiIfIndex interface, AvahiProtocol protocol, const Key& key) {
    auto it = found_.find(key);
    // A removal for a key that was never found, or is already gone, is ignored.
    if (it == found_.end()) return;
    it->second.instances.erase({interface, protocol});
    if (!it->second.instances.empty()) return;
    // Keeps the service alive past the erase, so the delegate still receives a valid object.
    std::shared_ptr<NetService> service = it->second.service;
    found_.erase(it);
    if (delegate_ != nullptr) delegate_->netServiceBrowserDidRemoveServiceMoreComing(*this, service, false);
}

}  // namespace platform
