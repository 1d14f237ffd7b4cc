/*
 * Checks the ties between a task and its executor without sending a request. A factory makes the
 * pair, the executor owns the task, and the task points back to it. Stored objects handed to a
 * task are exchanged for copies in the task's own context when onStartingTask runs, which the
 * tests call directly in place of a full run. Other tests cover the defaults a task answers when
 * it overrides nothing, and the flags a cancellation sets.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Tasks/Executor/Task.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "tests/support/TempDir.h"

namespace lumora {
namespace {

// Arguments need no common base class. The task gets them back by naming their type, as
// argumentsAs shows below.
struct SearchLikeArguments {
    std::string tag;
};

// A task with a stored-object member of its own, registered for re-homing.
class JobTask : public Task {
public:
    // The addresses of the members are registered, not their values, so a test can fill job after
    // construction and the exchange still finds it. One member stays empty on purpose.
    JobTask() {
        registerStoredMember(&job);
        registerStoredMember(&nothing);
    }
    std::shared_ptr<JobInfo> job;
    std::shared_ptr<JobInfo> nothing;
};

TEST(Task, ExecutorAndTaskAreLinkedAndArgumentsReadTyped) {
    auto arguments = std::make_shared<SearchLikeArguments>(SearchLikeArguments{"SearchNearby"});
    auto executor = Task::taskExecutorForThisTaskWithArguments<JobTask>(arguments);
    auto task = executor->taskAs<JobTask>();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->executor(), executor.get());
    // The executor's delegate and its task are the same object, so hooks called on the delegate
    // reach the task.
    EXPECT_EQ(executor->delegate(), executor->task());
    EXPECT_EQ(executor->getTaskName(), "JobTask");
    ASSERT_TRUE(task->argumentsAs<SearchLikeArguments>());
    EXPECT_EQ(task->argumentsAs<SearchLikeArguments>()->tag, "SearchNearby");
    // Asking for a type other than the stored one gives an empty result, not a reinterpreted
    // object.
    EXPECT_FALSE(task->argumentsAs<std::string>());
}

TEST(Task, TaskEndsWithItsExecutor) {
    std::weak_ptr<Task> task;
    {
        auto executor = Task::taskExecutorForThisTask<JobTask>();
        // A weak pointer watches without keeping the task alive. Its expiry proves that nothing
        // but the executor, the task itself included, held on to it.
        task = executor->task();
    }
    EXPECT_TRUE(task.expired());
}

TEST(Task, ContextIsMadeOnFirstUseAndALaterOneIsIgnored) {
    auto executor = Task::taskExecutorForThisTask<JobTask>();
    auto task = executor->task();
    EXPECT_FALSE(task->hasContext());
    auto first = task->context();
    ASSERT_TRUE(first);
    // The task has already made a context, and objects may belong to it, so a later one does not
    // replace it.
    task->setContext(DataModelService::sharedDataModelService().newPrivateContext());
    EXPECT_EQ(task->context(), first);

    // A context set before first use is taken over, which lets a nested task work in the same
    // context as the task that started it.
    auto nested = Task::taskExecutorForThisTask<JobTask>();
    nested->task()->setContext(first);
    EXPECT_EQ(nested->task()->context(), first);
}

TEST(Task, TaskWithoutDirectoryHasAnEmptyAddress) {
    auto executor = Task::taskExecutorForThisTask<JobTask>();
    EXPECT_EQ(executor->task()->getDirectoryNetworkAddress(), "");
    EXPECT_FALSE(executor->getUserAccount());
    // With no account there is no PIN left to migrate, so the answer is true although the account
    // itself is empty.
    EXPECT_TRUE(executor->isUserPinMigrated());
}

TEST(Task, DirectoryAddressComesFromTheTasksOwnCopy) {
    auto main = DataModelService::sharedDataModelService().newPrivateContext();
    auto directory = main->insertNew<LMDirectory>();
    directory->setType("PPL");
    directory->setDirectoryUrl("https://cloud.example/ppl");
    ASSERT_TRUE(main->save());

    auto executor = Task::taskExecutorForThisTask<JobTask>();
    auto task = executor->task();
    task->setDirectory(directory);
    EXPECT_EQ(task->getDirectoryNetworkAddress(), "https://cloud.example/ppl");
    // The address matches the caller's directory, but the object is another one that lives in the
    // task's context.
    EXPECT_EQ(task->directory()->managedObjectContext(), task->context().get());
}

// The task never reads the caller's directory on its own thread once the
// store can say what it is: a directory deleted after it was handed over is
// gone for the task too (the caller may tear its object down meanwhile),
// while one handed over before its first save is all the task can have.
TEST(Task, ADirectoryTheStoreNoLongerHoldsIsNotReadFromTheCallersContext) {
    auto main = DataModelService::sharedDataModelService().newPrivateContext();
    auto deleted = main->insertNew<LMDirectory>();
    deleted->setType("PPL");
    deleted->setDirectoryUrl("https://gone.example/ppl");
    ASSERT_TRUE(main->save());
    auto other = DataModelService::sharedDataModelService().newPrivateContext();
    auto unsaved = other->insertNew<LMDirectory>();
    unsaved->setType("PPL");
    unsaved->setDirectoryUrl("https://new.example/ppl");

    auto deletedRun = Task::taskExecutorForThisTask<JobTask>();
    deletedRun->task()->setDirectory(deleted);
    auto unsavedRun = Task::taskExecutorForThisTask<JobTask>();
    unsavedRun->task()->setDirectory(unsaved);
    // The deletion is saved after the handover and before onStartingTask, so the task looks the
    // directory up when the store no longer has it.
    main->deleteObject(deleted);
    ASSERT_TRUE(main->save());

    deletedRun->task()->onStartingTask();
    EXPECT_FALSE(deletedRun->task()->directory());
    EXPECT_EQ(deletedRun->task()->getDirectoryNetworkAddress(), "");
    EXPECT_FALSE(deletedRun->getUserAccount());

    unsavedRun->task()->onStartingTask();
    // The very same object is kept here, since an unsaved directory has no row from which a copy
    // could be made.
    EXPECT_EQ(unsavedRun->task()->directory(), unsaved);
    EXPECT_EQ(unsavedRun->task()->getDirectoryNetworkAddress(), "https://new.example/ppl");
}

TEST(Task, FileSizeOfMissingAndEmptyFilesIsZero) {
    test::TempDir folder("task-files");
    EXPECT_EQ(Task::getFileSize(folder.path() / "missing.pdf"), 0u);
    std::ofstream(folder.path() / "empty.pdf").flush();
    EXPECT_EQ(Task::getFileSize(folder.path() / "empty.pdf"), 0u);
    // The temporary stream closes at the end of the statement, so all five bytes are in the file
    // before its size is asked.
    std::ofstream(folder.path() / "five.pdf") << "12345";
    EXPECT_EQ(Task::getFileSize(folder.path() / "five.pdf"), 5u);
    // A folder counts as 0 as well, so callers get a number and no exception for a path that is
    // not a regular file.
    EXPECT_EQ(Task::getFileSize(folder.path()), 0u);
}

TEST(Task, RehomingReplacesRegisteredObjectsAndLeavesEmptyMembersAlone) {
    auto main = DataModelService::sharedDataModelService().newPrivateContext();
    auto job = main->insertNew<JobInfo>();
    job->setJobId("J-rehome");
    ASSERT_TRUE(main->save());

    auto executor = Task::taskExecutorForThisTask<JobTask>();
    auto task = executor->taskAs<JobTask>();
    task->job = job;
    task->onStartingTask();
    ASSERT_TRUE(task->job);
    // The pointer changes while the object id stays, which is what tells a copy in the task's
    // context from the caller's own object.
    EXPECT_NE(task->job, job);
    EXPECT_EQ(task->job->objectId(), job->objectId());
    EXPECT_EQ(task->job->managedObjectContext(), task->context().get());
    EXPECT_EQ(task->job->JobId(), "J-rehome");
    EXPECT_FALSE(task->nothing);
}

// NotImplemented is how the executor can tell a hook that was left out from one that ran. The
// empty address, the missing parsers and the refused retry are the defaults in the same sense, and
// 40 seconds is the idle limit of a task that sets none.
TEST(Task, UnimplementedHooksAnswerNotImplemented) {
    auto executor = Task::taskExecutorForThisTask<JobTask>();
    auto& task = *executor->task();
    EXPECT_EQ(task.onMain(), HookResult::NotImplemented);
    EXPECT_EQ(task.onFinishingTask(), HookResult::NotImplemented);
    EXPECT_FALSE(task.getUrl());
    EXPECT_FALSE(task.shouldRetryHttpRequest());
    EXPECT_FALSE(task.getParsers());
    EXPECT_EQ(task.requestIdleTimeout(), 40.0);
}

TEST(TaskExecutor, CancellationWithErrorStaysAnError) {
    auto executor = Task::taskExecutorForThisTask<JobTask>();
    executor->cancelTaskWithError(true);
    // The later call without an error must not turn the failure into a plain cancellation, so the
    // flag can be raised but not lowered.
    executor->cancelTaskWithError(false);
    EXPECT_TRUE(executor->isCancelled());
    EXPECT_TRUE(executor->cancelWithError());
    EXPECT_TRUE(executor->CheckIsCancelled());
    EXPECT_TRUE(executor->cancelProcessExecuted());
}

}  // namespace
}  // namespace lumora
