#include "Platform/Discovery/NetService.h"

#include <utility>

namespace platform {

NetService::NetService(std::string name, std::string type, std::string domain)
    : name_(std::move(name)), type_(std::move(type)), domain_(std::move(domain)) {}

NetService::~NetService() {
    // A subclass has already gone by now, so only our own timer is left.
    if (timeoutTimer_ != 0 && loop_) loop_->cancelTimer(timeoutTimer_);
}

void NetService::resolveWithTimeout(Duration timeout) {
    if (state_ == State::Resolving) return;
    state_ = State::Resolving;
    loop_ = RunLoop::currentPtr();
    std::weak_ptr<NetService> weak = weak_from_this();
    timeoutTimer_ = loop_->addTimer(timeout, false, [weak] {
        if (auto self = weak.lock()) self->onTimeout();
    });
    if (delegate_ != nullptr) delegate_->netServiceWillResolve(*this);
    NetServiceError error;
    if (!startResolving(error)) {
        // Reported from the loop, like every other outcome, so that a caller
        // never sees a callback from inside its own call.
        loop_->post([weak, error] {
            if (auto self = weak.lock()) self->failed(error);
        });
    }
}

void NetService::stop() {
    if (state_ != State::Resolving) return;
    cancelResolving();
    finish();
}

void NetService::resolved(std::string hostName, std::vector<std::string> addresses, int port,
                          TxtRecord txtRecord) {
    if (state_ != State::Resolving) return;
    hostName_ = std::move(hostName);
    addresses_ = std::move(addresses);
    port_ = port;
    txtRecord_ = std::move(txtRecord);
    finish();
    auto keep = shared_from_this();  // the delegate may drop its reference
    if (delegate_ != nullptr) delegate_->netServiceDidResolveAddress(*this);
}

void NetService::failed(const NetServiceError& error) {
    if (state_ != State::Resolving) return;
    finish();
    auto keep = shared_from_this();
    if (delegate_ != nullptr) delegate_->netServiceDidNotResolve(*this, error);
}

void NetService::finish() {
    state_ = State::Idle;
    if (timeoutTimer_ != 0) loop_->cancelTimer(timeoutTimer_);
    timeoutTimer_ = 0;
}

void NetService::onTimeout() {
    timeoutTimer_ = 0;
    if (state_ != State::Resolving) return;
    cancelResolving();
    failed({NetServiceError::kTimedOut, "the resolution timed out"});
}

}  // namespace platform
