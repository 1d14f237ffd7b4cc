#pragma once

#include <string>

#include "Services/Tasks/Accounts/AccountCallTask.h"

namespace lumora {

// Asks the directory for a new user tag: PUT "/auth/renew/". Succeeds on
// HTTP 201 with cloud status 0; the new tag is the data of the reply's
// information tag of type 11 (the last one).
class RenewCallTask : public AccountCallTask {
public:
    RenewCallTask() : AccountCallTask("PUT") {}

    bool success() const { return success_; }
    const std::string& usertagNew() const { return usertagNew_; }

    std::optional<std::string> getUrl() override { return directoryAddressWithPath("/auth/renew/"); }
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;

private:
    bool success_ = false;
    std::string usertagNew_;
};

}  // namespace lumora
