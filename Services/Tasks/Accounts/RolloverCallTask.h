#pragma once

#include <string>

#include "Services/Tasks/Accounts/AccountCallTask.h"

namespace lumora {

// Confirms the switch to a renewed tag: POST "/auth/rollover/" with the body
// "usertag=" and the tag exactly as the renewal issued it. Succeeds on HTTP
// 200 with cloud status 0.
class RolloverCallTask : public AccountCallTask {
public:
    RolloverCallTask() : AccountCallTask("POST") {}

    bool success() const { return success_; }
    const std::string& usertagNew() const { return usertagNew_; }
    void setUsertagNew(std::string tag) { usertagNew_ = std::move(tag); }

    std::optional<std::string> getUrl() override { return directoryAddressWithPath("/auth/rollover/"); }
    std::optional<platform::Data> getHttpBody() override;
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;

private:
    bool success_ = false;
    std::string usertagNew_;
};

}  // namespace lumora
