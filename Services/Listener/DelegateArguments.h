#pragma once

#include <memory>

#include "Services/Listener/PPLResponseMessage.h"

namespace lumora {

// Base of every listener payload. A payload is made new for one notification
// and not changed after it is posted, so it needs no lock.
class DelegateArguments {
public:
    virtual ~DelegateArguments() = default;

    // The reply of the request the notification concerns; set by a task that
    // posts about a cloud reply, nothing otherwise.
    const std::shared_ptr<PPLResponseMessage>& responseMessage() const { return responseMessage_; }
    void setResponseMessage(std::shared_ptr<PPLResponseMessage> message) {
        responseMessage_ = std::move(message);
    }

private:
    std::shared_ptr<PPLResponseMessage> responseMessage_;
};

}  // namespace lumora
