#pragma once

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/Tasks/Executor/TaskProtocol.h"

namespace lumora {

class LMDirectory;
class TaskEnvironment;
class TaskExecutor;

// Base of every background operation of the service layer. A task says what
// to ask and what to do with the answer (TaskProtocol); the TaskExecutor that
// owns it runs the steps. A task, its data context and every stored object
// fetched into that context are used by the executor's thread only, so none
// of the members below is locked; cancel() is the one operation other threads
// may call.
class Task : public TaskProtocol {
public:
    Task();
    ~Task() override;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Makes a new task of class T and the executor that runs (and owns) it,
    // links the two and answers the executor. Callers configure the task
    // through executor->taskAs<T>() and then queue or start the executor.
    template <typename T>
    static std::shared_ptr<TaskExecutor> taskExecutorForThisTask();
    template <typename T>
    static std::shared_ptr<TaskExecutor> taskExecutorForThisTaskWithArguments(std::any arguments);

    // The executor running this task; not owned (it owns us). Null only
    // between construction and linking.
    TaskExecutor* executor() const { return executor_; }
    void setExecutor(TaskExecutor* executor) { executor_ = executor; }

    // The request object the caller handed over; tasks read it typed.
    const std::any& arguments() const { return arguments_; }
    void setArguments(std::any arguments) { arguments_ = std::move(arguments); }
    // The arguments as a std::shared_ptr<A>, or null when they hold something
    // else or nothing.
    template <typename A>
    std::shared_ptr<A> argumentsAs() const {
        if (const auto* held = std::any_cast<std::shared_ptr<A>>(&arguments_)) {
            return *held;
        }
        return nullptr;
    }

    // The directory the task works on. It may belong to another data context
    // until the task brings it into its own (getDirectoryNetworkAddress,
    // re-homing of a subclass).
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    // Called on the thread that owns the directory's context, which is the
    // only place where the object may still be read to learn whether it is
    // saved yet.
    void setDirectory(std::shared_ptr<LMDirectory> directory);

    // The private data context, made on first use; null while the data store
    // has no coordinator (a later call tries again).
    std::shared_ptr<LMManagedObjectContext> context();
    // A parent hands its own context to a nested task. Ignored once the task
    // has a context.
    void setContext(std::shared_ptr<LMManagedObjectContext> context);
    bool hasContext() const { return static_cast<bool>(context_); }

    // The default start hook re-homes the stored objects that the concrete
    // class registered (registerStoredMember).
    HookResult onStartingTask() override;
    // Replaces the directory and every registered stored object by the
    // object with the same identifier in this task's context. Members
    // holding nothing are left alone.
    virtual void recicleManagedObjects();

    // Runs a new task of class T nested: on this thread, in this task's
    // context and with its directory, configured first by `configure`.
    // Answers the task once its run has ended, for its results.
    template <typename T>
    std::shared_ptr<T> runNestedTask(const std::function<void(T&)>& configure = {});

    // Cancels without error and stops a running exchange at once. Any thread.
    void cancel();

    // The directory's base address, brought into this task's context first;
    // empty without a directory. Tasks append their paths to it.
    std::string getDirectoryNetworkAddress();

    // Size of the file in bytes; 0 when there is none (or it is empty).
    static std::uint64_t getFileSize(const std::filesystem::path& path);

    // What the task reaches of the service facade (listeners, shared values,
    // queues); never null.
    std::shared_ptr<TaskEnvironment> environment();

    // The idle time-out of this task's requests, in seconds. Tasks whose
    // replies may be slow to start (uploads) or that must fail fast (the
    // user-tag request) answer otherwise.
    virtual double requestIdleTimeout() const { return 40.0; }

    // What the executor's status handling needs to know of a task's class
    // (a class answers for its subclasses too). Job creation reacts to a
    // service reset itself; the activation request meets "Unauthorized" and
    // "AuthenticationReset" by design and must not reset the account for it;
    // the sign-up and the PIN migration itself run without a migration first.
    virtual bool handlesServiceReset() const { return false; }
    virtual bool isUserTagActivation() const { return false; }
    virtual bool skipsPinMigration() const { return false; }

protected:
    // A concrete task lists its own members that hold stored objects, once,
    // in its constructor; re-homing then replaces them. The member must live
    // as long as the task (it is a member of it).
    template <typename Entity>
    void registerStoredMember(std::shared_ptr<Entity>* member);

private:
    // Brings the directory into `own`; see recicleManagedObjects.
    void rehomeDirectory(LMManagedObjectContext& own);
    using Rehome = std::function<void(LMManagedObjectContext&)>;

    TaskExecutor* executor_ = nullptr;
    std::any arguments_;
    std::shared_ptr<LMDirectory> directory_;
    // The directory was handed in before its first save: not in the store,
    // so it cannot be re-homed and is used as handed in.
    bool directoryUnsaved_ = false;
    std::shared_ptr<LMManagedObjectContext> context_;
    std::vector<Rehome> storedMembers_;
};

}  // namespace lumora

#include "Services/Tasks/Executor/Task.inl"
#include "Services/Tasks/Executor/TaskExecutor.h"
