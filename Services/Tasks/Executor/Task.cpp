#include "Services/Tasks/Executor/Task.h"

#include <system_error>

#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {

Task::Task() = default;
Task::~Task() = default;

std::shared_ptr<LMManagedObjectContext> Task::context() {
    if (!context_) {
        // Without a store coordinator there is no context; the next call
        // tries again (the store may have been opened meanwhile).
        context_ = DataModelService::sharedDataModelService().newPrivateContext();
    }
    return context_;
}

void Task::setContext(std::shared_ptr<LMManagedObjectContext> context) {
    if (!context_) {
        context_ = std::move(context);
    }
}

HookResult Task::onStartingTask() {
    recicleManagedObjects();
    return HookResult::Done;
}

void Task::recicleManagedObjects() {
    auto own = context();
    if (!own) {
        return;
    }
    rehomeDirectory(*own);
    for (const auto& rehome : storedMembers_) {
        rehome(*own);
    }
}

void Task::setDirectory(std::shared_ptr<LMDirectory> directory) {
    directoryUnsaved_ = directory && directory->isInserted();
    directory_ = std::move(directory);
}

void Task::rehomeDirectory(LMManagedObjectContext& own) {
    // A task runs on a worker thread and must not read a directory of the
    // main context there. One that is not saved yet cannot be fetched and is
    // kept as handed in. A saved one the store no longer holds was deleted
    // meanwhile (a sign-out, a removed server): the task goes on without it,
    // as with no directory, since the caller's object may be torn down on its
    // own thread while this one reads it.
    if (!directory_) {
        return;
    }
    if (auto local = own.sameObject(directory_)) {
        directory_ = std::move(local);
    } else if (!directoryUnsaved_) {
        directory_.reset();
    }
}

void Task::cancel() {
    if (executor_ != nullptr) {
        executor_->cancelTaskWithError(false);
        executor_->cancelConnection();
    }
}

std::string Task::getDirectoryNetworkAddress() {
    if (!directory_) {
        return {};
    }
    if (auto own = context()) {
        rehomeDirectory(*own);
    }
    return HttpConnectionBase::getDirectoryUrlString(directory_);
}

std::uint64_t Task::getFileSize(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return 0;
    }
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

std::shared_ptr<TaskEnvironment> Task::environment() {
    return TaskEnvironment::installed();
}

}  // namespace lumora
