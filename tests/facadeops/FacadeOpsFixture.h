#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "Platform/Runtime/RunLoop.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "tests/print/PrintFixture.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {

// The print task's progress steps as its notifications carry them.
// The print fixture on a manual clock, with stored jobs of its directory and
// a way to leave the shared facade's queues empty for the next test.
class FacadeOpsFixture : public PrintFixture {
protected:
    void SetUp() override {
        clock_ = std::make_unique<ScopedManualClock>(true);
        PrintFixture::SetUp();
    }
    void TearDown() override {
        drain(facade().jobPrintQueue());
        drain(facade().informationSyncQueue());
        PrintFixture::TearDown();
        clock_.reset();
    }

    // Cancels what is left on the queue, resumes it and waits until it is empty.
    static void drain(platform::OperationQueue& queue) {
        for (const auto& operation : queue.operations()) {
            if (auto executor = std::dynamic_pointer_cast<TaskExecutor>(operation);
                executor && executor->task()) {
                executor->task()->cancel();
            } else {
                operation->cancel();
            }
        }
        queue.setSuspended(false);
        platform::RunLoop::main().runUntil([&] { return queue.operations().empty(); }, std::chrono::hours(1));
    }

    // A stored job of the fixture's directory and service.
    std::shared_ptr<JobInfo> storedJob(const std::string& jobId, int status, bool local) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto job = context->insertNew<JobInfo>();
        job->setJobId(jobId);
        job->setStatusCode(status);
        job->setIsLocalJob(local);
        job->setDirectory(context->sameObject(directory));
        job->setService(context->sameObject(service));
        job->setTimestamp(platform::Runtime::wallNow());
        EXPECT_TRUE(context->save());
        contexts_.push_back(context);
        return job;
    }

    std::unique_ptr<ScopedManualClock> clock_;
};

}  // namespace lumora::test
