// The list hears print notifications posted on a worker thread whose job
// belongs to the worker's own data context: only plain values cross to the
// main thread (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/ScreenInput.h"
#include "tests/joblist/JobListFixture.h"

namespace lumora::test {
namespace {

using platform::localizedString;
using Status = PrintJobNotificationStatus;

class JobListThreadingTest : public JobListTest {};

TEST_F(JobListThreadingTest, AWorkersStatusesReachTheRowsByJobId) {
    auto job = store({.id = "up", .status = 2});
    facade().retryPrintJob(job);
    store({.id = "waiting", .status = 1, .minute = -1});
    open();
    auto uploading = shownRow(0);
    ASSERT_EQ(uploading->reuseIdentifier(), "up");
    ASSERT_EQ(platform::ScreenInput::tap(localizedString("Retry")), platform::InputResult::Done);
    ASSERT_TRUE(list_->awaitsStatus("waiting"));

    auto worker = platform::Runtime::startThread("print worker", [] {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto byId = [&](const std::string& id) {
            for (const auto& row : context->executeFetchRequest(platform::FetchRequest("JobHistory")))
                if (auto j = std::dynamic_pointer_cast<JobInfo>(row); j && j->JobId() == id) return j;
            return std::shared_ptr<JobInfo>();
        };
        auto up = byId("up");
        for (int i = 1; i <= 4; ++i) post(Status::UploadProgress, up, 256.0 * i, 1024, 4 - i);
        post(Status::JobCreated, byId("waiting"));
    });
    worker.join();
    step(0.5);
    EXPECT_DOUBLE_EQ(uploading->progressView()->progress(), 1.0);
    EXPECT_FALSE(list_->awaitsStatus("waiting"));
}

}  // namespace
}  // namespace lumora::test
