/*
 * Browses for network services of one type and reports each to the delegate once its address is
 * resolved. A service the browser finds waits in resolving_ until it answers, then moves to
 * services_ or is dropped as failed. Both outcomes go through takeResolving, so an answer for a
 * service no longer pending is ignored. Callers can drive the run loop with runSlices while these
 * callbacks arrive.
 */
#include "Services/Connectivity/FindServices.h"

#include <algorithm>
#include <utility>

#include "Platform/Runtime/RunLoop.h"

namespace lumora {

FindServices::FindServices(std::string type, std::string domain)
    : FindServices(std::move(type), std::move(domain), platform::NetServiceBrowser::makeDefault()) {}

FindServices::FindServices(std::string type, std::string domain,
                           std::unique_ptr<platform::NetServiceBrowser> browser)
    : type_(std::move(type)), domain_(std::move(domain)), browser_(std::move(browser)) {
    browser_->setDelegate(this);
}

FindServices::~FindServices() {
    // Cleared before stop(), so nothing that happens during the teardown reaches the delegate.
    delegate_ = nullptr;
    stop();
    browser_->setDelegate(nullptr);
}

void FindServices::start() {
    browser_->searchForServicesOfTypeInDomain(type_, domain_);
}

void FindServices::stop() {
    browser_->stop();
    // The services may outlive us in the delegate's hands; they must not call
    // back into a browse that is over.
    for (auto& service : resolving_) {
        service->stop();
        service->setDelegate(nullptr);
    }
    resolving_.clear();
}

// Runs the current run loop slice by slice until finished() holds, the browse fails or the turns
// are used up, and returns the slices run. The turn count is tested before it drops, so turns = 2
// allows three slices: the count reads 2, 1, then 0, which stops the browser. That last slice ends
// the loop without asking finished(). A browse that has already failed returns 0.
int FindServices::runSlices(int turns, platform::Duration slice, const std::function<bool()>& finished) {
    int timeOut = turns;
    int ran = 0;
    bool outOfTurns = false;
    while (!browseFailed_) {
        platform::RunLoop::current().runFor(slice);
        ++ran;
        if (timeOut-- <= 0) {
            browser_->stop();
            outOfTurns = true;
        }
        if (outOfTurns || finished()) break;
    }
    return ran;
}

void FindServices::netServiceBrowserDidNotSearch(platform::NetServiceBrowser&,
                                                 const platform::NetServiceError&) {
    browseFailed_ = true;
}

void FindServices::netServiceBrowserDidFindServiceMoreComing(
    platform::NetServiceBrowser&, const std::shared_ptr<platform::NetService>& service, bool) {
    // The browser's own more-coming flag says nothing about resolutions; the
    // flag handed on counts pending resolutions instead.
    const std::string& name = service->name();
    // Names identify services here: one already resolved or still pending under the same name is
    // not resolved twice.
    bool known = services_.count(name) != 0 ||
                 std::any_of(resolving_.begin(), resolving_.end(),
                             [&](const auto& pending) { return pending->name() == name; });
    if (known) return;
    // Listed before resolving starts, because an answer is accepted only for a service found in
    // resolving_.
    resolving_.push_back(service);
    service->setDelegate(this);
    service->resolveWithTimeout(kResolveTimeout);
}

void FindServices::netServiceBrowserDidRemoveServiceMoreComing(
    platform::NetServiceBrowser&, const std::shared_ptr<platform::NetService>& service, bool) {
    auto it = services_.find(service->name());
    if (it == services_.end()) return;
    // The delegate gets the object stored at resolution, not the browser's; a service still
    // pending is not in services_, so its removal is not reported.
    std::shared_ptr<platform::NetService> lost = it->second;
    services_.erase(it);
    if (delegate_ != nullptr) delegate_->findServicesDidLoseService(*this, lost);
}

void FindServices::netServiceDidResolveAddress(platform::NetService& service) {
    // An answer without an address cannot be printed to; left pending it
    // would hold back every other report, so it counts as failed.
    if (service.addresses().empty()) {
        resolutionFailed(service);
        return;
    }
    // Taken out before the report, so the flag counts only the others: with two pending, the first
    // answer passes true and the second false.
    std::shared_ptr<platform::NetService> resolved = takeResolving(service);
    if (!resolved) return;
    services_[resolved->name()] = resolved;
    if (delegate_ != nullptr)
        delegate_->findServicesDidFindServiceMoreComing(*this, resolved, !resolving_.empty());
}

void FindServices::netServiceDidNotResolve(platform::NetService& service, const platform::NetServiceError&) {
    resolutionFailed(service);
}

void FindServices::resolutionFailed(platform::NetService& service) {
    if (!takeResolving(service)) return;
    // A null service still tells the delegate that the pending count changed; without it, a
    // failure in last place would leave the delegate waiting on an earlier true.
    if (delegate_ != nullptr)
        delegate_->findServicesDidFindServiceMoreComing(*this, nullptr, !resolving_.empty());
}

std::shared_ptr<platform::NetService> FindServices::takeResolving(const platform::NetService& service) {
    auto it = std::find_if(resolving_.begin(), resolving_.end(),
                           [&](const auto& pending) { return pending.get() == &service; });
    if (it == resolving_.end()) return nullptr;
    // Copied before the erase, which may drop the list's last reference to the service.
    std::shared_ptr<platform::NetService> taken = *it;
    resolving_.erase(it);
    return taken;
}

}  // namespace lumora
