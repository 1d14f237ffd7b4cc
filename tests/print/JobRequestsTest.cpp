// Job creation, close, cancel and state update against the simulator, each
// run nested on the test's thread as the print task runs them.
#include <gtest/gtest.h>

#include <chrono>

#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/TransportData.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Tasks/Jobs/JobHistoryUpdateTask.h"
#include "Services/Tasks/Jobs/PPLCloseJobTask.h"
#include "Services/Tasks/Jobs/PPLCreateJobTask.h"
#include "tests/print/PrintFixture.h"

namespace lumora {
namespace {

using sim::SimFault;
using test::PrintFixture;

// Adds one helper to the print fixture. The tests create a real job through the simulator first
// and then run the other requests on that job.
class JobRequestsTest : public PrintFixture {
protected:
    // Runs a create request; answers its task (job() nothing on failure).
    std::shared_ptr<PPLCreateJobTask> create(const std::shared_ptr<PrintArguments>& args,
                                             std::shared_ptr<TaskExecutor>* executorOut = nullptr) {
        // The executor makes the task, and the task must have its directory and arguments before
        // the start. The run is over when start() returns, so callers can read the job straight
        // away. A failed run shows in the executor, which is why it can be handed out as well.
        auto executor = Task::taskExecutorForThisTask<PPLCreateJobTask>();
        auto task = executor->taskAs<PPLCreateJobTask>();
        task->setDirectory(directory);
        task->setArgs(args);
        task->setArguments(args);
        executor->start();
        if (executorOut != nullptr) *executorOut = executor;
        return task;
    }
};

// Follows one creation through three places: the request that was sent, the job the simulator
// built from it and the rows stored on our side.
TEST_F(JobRequestsTest, CreateStoresTheJobWithOnePartialRowPerFile) {
    const auto a = writeFile("a.pdf", 1200);
    const auto b = writeFile("b.jpg", 34);
    const auto msNow = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   platform::Runtime::wallNow().time_since_epoch())
            .count();
    };
    // Taken just before and after the request, so the timestamp in the form must lie between the
    // two. Both limits are inclusive, since the whole run can fit into one millisecond.
    const long long before = msNow();
    const auto args = request({content("a.pdf", a), content("b.jpg", b)});
    args->setDelivery(2);
    auto task = create(args);
    const long long after = msNow();
    const auto job = task->job();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->JobId(), "J1");
    EXPECT_EQ(job->isLocalJob(), true);

    const auto requests = sim.requestsTo("/ppl/job/");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].path,
              "/ppl/job/" + directory->DirectoryId().value() + "/" + service->ServiceId().value() + "/");
    // No disclaimers: the terms count as agreed.
    EXPECT_NE(requests[0].body.find("&accepted=2"), std::string::npos);
    EXPECT_EQ(requests[0].header("Content-Length"), std::to_string(requests[0].body.size()));
    // The service reads the form only under this type, and checks the
    // creation time and the delivery method it carries first.
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the body begins with the timestamp.
    EXPECT_EQ(requests[0].body.rfind("timestamp=", 0), 0u);
    const auto created = printState().jobs.at("J1");
    EXPECT_GE(created.timestampMs, before);
    EXPECT_LE(created.timestampMs, after);
    EXPECT_EQ(created.delivery, 2);

    const auto row = stored(job);
    ASSERT_TRUE(row);
    const auto files = row->Files();
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        EXPECT_EQ(file->Status(), "PARTIAL");
        // The rows are recognised by name, as the test does not count on their order. Each must
        // keep the local path of its file and the size as text.
        const bool isA = file->Name() == "a.pdf";
        EXPECT_EQ(file->Url(), (isA ? a : b).string());
        EXPECT_EQ(file->FileSize(), isA ? "1200" : "34");
    }
}

// An entry of the list is a quoted name, a slash and the size. Sent as it is, this name would
// close its quotes early and could be read as a second file, forged.pdf of size 1. Dropping the
// quotes and line breaks leaves slashes and commas that are harmless inside the quotes.
TEST_F(JobRequestsTest, AFileNameCannotForgeAnEntryOfTheFileList) {
    const std::string hostile = "x\"/999/r,\"forged.pdf\"/1\r\n.pdf";
    const auto path = writeFile("x.pdf", 10);
    auto task = create(request({content(hostile, path)}));
    ASSERT_TRUE(task->job());
    const auto state = printState();
    ASSERT_EQ(state.createdFileLists.size(), 1u);
    const std::string clean = PrintArguments::sanitisedFileName(hostile);
    EXPECT_EQ(clean, "x/999/r,forged.pdf/1.pdf");
    // The single entry carries the cleaned name in quotes and the real size of 10, not one of the
    // numbers inside the name.
    EXPECT_EQ(state.createdFileLists[0], "\"" + clean + "\"/10");
    // The service lists one file, and the stored row carries the same name,
    // so the reply's row and ours are one.
    ASSERT_EQ(state.jobs.at("J1").files.size(), 1u);
    const auto files = stored(task->job())->Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]->Name(), clean);
    EXPECT_EQ(files[0]->Url(), path.string());
}

// Covers three levels of failure: a reply that refuses the request, one that cannot be parsed, and
// a well-formed one that contains no job. All must end with a cancelled executor and no usable
// job.
TEST_F(JobRequestsTest, CreateFailuresLeaveNoJob) {
    struct Case {
        const char* what;
        SimFault fault;
        bool replyHasJob;
    };
    const std::vector<Case> cases = {
        {"cloud status refused", SimFault::cloud(9, 2), false},
        {"a reply that is no XML", SimFault::replacingBody("oops"), false},
        {"reply without job", SimFault::replacingBody(sim::renderCloudReply({}, "<body><jobs/></body>")),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim.scriptFault("/ppl/job/", c.fault);
        std::shared_ptr<TaskExecutor> executor;
        auto task = create(request({content("a.pdf", writeFile("a.pdf", 5))}), &executor);
        // Either no job or a job without an identifier is accepted here, since neither can be used
        // for a later request.
        EXPECT_FALSE(task->job() && task->job()->JobId());
        EXPECT_TRUE(executor->isCancelled());
    }
}

// The values arrive by type, and the job's rows say under which field name each is sent. A value
// without a row and a row without a value are both left out.
TEST_F(JobRequestsTest, CloseCarriesTheTransportValuesOfTheJobsRows) {
    auto task = create(request({content("a.pdf", writeFile("a.pdf", 5))}));
    ASSERT_TRUE(task->job());
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    auto job = context->sameObject(task->job());
    // The types differ in case from the values on purpose: the row "session" must match "SESSION".
    // Its field name contains reserved characters, so it has to appear encoded as s%26x%3D1.
    for (const auto& [type, field] : std::vector<std::pair<std::string, std::string>>{
             {"FIN_URL", "fin"}, {"session", "s&x=1"}, {"UNUSED", "u"}}) {
        auto row = context->insertNew<TransportData>();
        row->setType(type);
        row->setField(field);
        job->addTransportsObject(row);
    }
    ASSERT_TRUE(context->save());

    struct Case {
        const char* what;
        JobTransports values;
        std::string query;
    };
    // The first query follows the order of the values, SESSION before FIN_URL, although the rows
    // were added the other way round. NO_ROW and UNUSED must not appear in it.
    const std::vector<Case> cases = {
        {"two in the order set",
         {{"SESSION", "a=b; Path=/,c"}, {"FIN_URL", "https://shop/ok?x=1&y"}, {"NO_ROW", "z"}},
         "s%26x%3D1=" + StringHelper::stringUrlEncoded("a=b; Path=/,c") +
             "&fin=" + StringHelper::stringUrlEncoded("https://shop/ok?x=1&y")},
        // The reply above listed no transport rows, so the job has none now.
        {"none", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets the requests of the creation and of the previous case, so that exactly one is
        // expected below.
        sim.clearLog();
        auto executor = Task::taskExecutorForThisTask<PPLCloseJobTask>();
        auto close = executor->taskAs<PPLCloseJobTask>();
        close->setDirectory(directory);
        close->setJob(job);
        close->setArgs(request({}));
        close->setTrasports(c.values);
        executor->start();
        const auto requests = sim.requestsTo("/ppl/job/process/");
        ASSERT_EQ(requests.size(), 1u);
        // The target includes the query, unlike the path. Without any values even the question
        // mark must be missing.
        EXPECT_EQ(requests[0].target,
                  "/ppl/job/process/J1" + (c.query.empty() ? std::string() : "?" + c.query));
        EXPECT_EQ(stored(job)->StatusCode(), 3);
    }
}

TEST_F(JobRequestsTest, StateUpdateFollowsTheServiceAndCancelGoesToTheDirectory) {
    auto task = create(request({content("a.pdf", writeFile("a.pdf", 5))}));
    ASSERT_TRUE(task->job());
    // Changes the job on the simulator only. The stored row learns of it through the update, which
    // turns the service's state 3 into our status 4.
    changePrintState([](sim::SimPrintState& s) {
        s.jobs.at("J1").state = 3;
        s.jobs.at("J1").closed = true;
    });
    auto update = Task::taskExecutorForThisTask<JobHistoryUpdateTask>();
    update->taskAs<JobHistoryUpdateTask>()->setJob(task->job());
    update->start();
    EXPECT_EQ(stored(task->job())->StatusCode(), 4);

    // A service with its own host: the cancel still goes to the directory.
    {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        // The simulator does not answer at this address. A cancel sent to the service's own host
        // would never reach it, and the job there would not be marked as cancelled.
        context->sameObject(service)->setNetworkHost("http://127.0.0.1:1/elsewhere");
        ASSERT_TRUE(context->save());
    }
    auto cancel = Task::taskExecutorForThisTask<PPLCancelPrintJobTask>();
    cancel->taskAs<PPLCancelPrintJobTask>()->setDirectory(directory);
    cancel->taskAs<PPLCancelPrintJobTask>()->setJob(task->job());
    cancel->start();
    EXPECT_TRUE(printState().jobs.at("J1").cancelled);
    EXPECT_EQ(stored(task->job())->StatusCode(), 10);
}

// Without a job the task stops itself before any request. It counts as cancelled but carries no
// error, so callers can tell this from a failed update.
TEST_F(JobRequestsTest, AnUpdateWithNothingToAskSendsNothing) {
    auto update = Task::taskExecutorForThisTask<JobHistoryUpdateTask>();
    update->start();
    EXPECT_TRUE(update->isCancelled());
    EXPECT_FALSE(update->cancelWithError());
    EXPECT_TRUE(sim.requests().empty());
}

}  // namespace
}  // namespace lumora
