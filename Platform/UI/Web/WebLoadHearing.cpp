#include "Platform/UI/Web/WebLoadHearing.h"

#include "Platform/Runtime/Runtime.h"

namespace platform {

void WebLoadHearing::watch(const std::string& documentId) {
    const auto now = Runtime::now().time_since_epoch().count();
    std::lock_guard<std::mutex> lk(mutex_);
    documentId_ = documentId;
    arrived_ = false;
    any_ = now;
    document_ = now;
}

void WebLoadHearing::heard(const std::string& method, const DevToolsConnection::Json& params) {
    const bool network = method.starts_with("Network.");
    if (!network && !method.starts_with("Fetch.")) return;
    const auto now = Runtime::now().time_since_epoch().count();
    any_ = now;
    // The network's name of a request; the Fetch domain has its own ids.
    const auto id = params.value(network ? "requestId" : "networkId", std::string());
    std::lock_guard<std::mutex> lk(mutex_);
    if (id.empty() || id != documentId_) return;
    document_ = now;
    if (method == "Network.loadingFinished") arrived_ = true;
}

bool WebLoadHearing::watches(const std::string& requestId) const {
    std::lock_guard<std::mutex> lk(mutex_);
    return !requestId.empty() && requestId == documentId_;
}

void WebLoadHearing::heardNow() {
    const auto now = Runtime::now().time_since_epoch().count();
    any_ = now;
    document_ = now;
}

}  // namespace platform
