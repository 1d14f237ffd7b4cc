// Template members of Task; included at the end of Task.h, after TaskExecutor.
#pragma once

namespace lumora {

template <typename T>
std::shared_ptr<TaskExecutor> Task::taskExecutorForThisTask() {
    static_assert(std::is_base_of_v<Task, T>, "a task executor runs a Task");
    auto task = std::make_shared<T>();
    auto executor = std::make_shared<TaskExecutor>(task);
    task->setExecutor(executor.get());
    return executor;
}

template <typename T>
std::shared_ptr<TaskExecutor> Task::taskExecutorForThisTaskWithArguments(std::any arguments) {
    auto executor = taskExecutorForThisTask<T>();
    executor->task()->setArguments(std::move(arguments));
    return executor;
}

template <typename T>
std::shared_ptr<T> Task::runNestedTask(const std::function<void(T&)>& configure) {
    auto nested = taskExecutorForThisTask<T>();
    auto task = nested->template taskAs<T>();
    task->setContext(context());
    task->setDirectory(directory());
    if (configure) {
        configure(*task);
    }
    nested->start();
    return task;
}

template <typename Entity>
void Task::registerStoredMember(std::shared_ptr<Entity>* member) {
    storedMembers_.push_back([member](LMManagedObjectContext& context) {
        // A member holding nothing stays so; a stored object becomes the
        // same row of the task's context (nothing when the row is unsaved).
        if (*member) {
            *member = context.sameObject(*member);
        }
    });
}

}  // namespace lumora
