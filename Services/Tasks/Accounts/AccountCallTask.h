#pragma once

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class PPLResponseMessage;

// Base of the single requests that keep an account usable (renewal,
// rollover, PIN migration): they start like every account task, and judge
// their reply by the HTTP status and the cloud status of its header.
class AccountCallTask : public Task {
public:
    // Without a directory the task has nothing to ask: it ends, without
    // error. Otherwise the directory is brought into the task's context.
    HookResult onStartingTask() override;
    std::optional<std::string> getHttpMethod() override { return method_; }

protected:
    explicit AccountCallTask(std::string method) : method_(std::move(method)) {}
    // The directory's address with the path appended.
    std::string directoryAddressWithPath(const std::string& path);

private:
    std::string method_;
};

}  // namespace lumora
