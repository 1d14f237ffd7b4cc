// The facade's print-job questions and the choices of the job refresh, seen
// on suspended queues (nothing runs), and the Wi-Fi job record.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/Tasks/Jobs/JobHistoryUpdateTask.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"
#include "tests/facadeops/FacadeOpsFixture.h"

namespace lumora {
namespace {

// These tests look at operations while they still sit on the facade's queues, so both queues are
// held from the start. The drain in the base TearDown cancels what is left and resumes them, which
// is why no test does so itself.
class PrintJobQueriesTest : public test::FacadeOpsFixture {
protected:
    void SetUp() override {
        FacadeOpsFixture::SetUp();
        facade().jobPrintQueue().setSuspended(true);
        facade().informationSyncQueue().setSuspended(true);
    }

    // The job identifiers of the queued refreshes among `ours`.
    std::multiset<std::string> refreshedAmong(const std::set<std::string>& ours) {
        // A multiset keeps repeats: a job whose refresh was queued twice gives two entries and no
        // longer equals the expected set.
        std::multiset<std::string> out;
        for (const auto& operation : facade().informationSyncQueue().operations()) {
            auto executor = std::dynamic_pointer_cast<TaskExecutor>(operation);
            auto task = executor ? executor->taskAs<JobHistoryUpdateTask>() : nullptr;
            // The queue belongs to the shared facade and may hold refreshes of other stored jobs,
            // so identifiers outside `ours` are dropped, as are operations of another task type.
            if (task && task->jobIdentifier() && ours.count(*task->jobIdentifier()))
                out.insert(*task->jobIdentifier());
        }
        return out;
    }
};

TEST_F(PrintJobQueriesTest, TheRefreshTakesUnfinishedJobsNobodyIsWorkingOn) {
    struct Case {
        const char* what;
        int status;
        bool local;
        bool refreshed;
    };
    // A local job is refreshed at status 3 but not at 1, 2 or 4, a server job at 1, 2 and 3 but
    // not at 4. Four of the eight rows therefore end up in `expected`.
    const Case cases[] = {
        {"local processing", 3, true, true},    {"local in progress", 2, true, false},
        {"local created", 1, true, false},      {"server created", 1, false, true},
        {"server in progress", 2, false, true}, {"server processing", 3, false, true},
        {"server ready", 4, false, false},      {"local ready", 4, true, false},
    };
    std::set<std::string> ours;
    std::multiset<std::string> expected;
    for (const auto& c : cases) {
        const auto id = unique("refresh");
        storedJob(id, c.status, c.local);
        ours.insert(id);
        if (c.refreshed) expected.insert(id);
    }
    // A server job that is being printed is left to its print task.
    const auto printing = unique("printing");
    // Status 2 on a server job would be refreshed by the table above, so its absence from
    // `expected` can come only from the print queued for it. That print has to be queued before
    // updateActiveJobs() runs.
    auto printed = storedJob(printing, 2, false);
    ours.insert(printing);
    facade().retryPrintJob(printed);

    facade().updateActiveJobs();
    EXPECT_EQ(refreshedAmong(ours), expected);
    // Refreshes already queued are not queued twice.
    facade().updateActiveJobs();
    EXPECT_EQ(refreshedAmong(ours), expected);
    // This count is not narrowed to `ours`, so it is compared as a lower bound: four refreshes
    // from the table, plus whatever other stored jobs add.
    EXPECT_GE(facade().jobHistoryUpdateCount(), static_cast<std::int64_t>(expected.size()));
}

TEST_F(PrintJobQueriesTest, TheRefreshSkipsWifiJobs) {
    const auto id = unique("wifi");
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    auto job = context->insertNew<JobInfo>();
    job->setJobId(id);
    job->setStatusCode(2);
    // The directory is fetched on the job's own context, so that the two can be linked and saved
    // together.
    job->setDirectory(DataAccessHelper::getDirectoryOfTypeOnContext("WIFI", context));
    ASSERT_TRUE(job->Directory());
    ASSERT_TRUE(context->save());
    facade().updateActiveJobs();
    EXPECT_TRUE(refreshedAmong({id}).empty());
}

TEST_F(PrintJobQueriesTest, ARetryQueuesAPrintTaskForTheStoredJob) {
    auto job = storedJob(unique("retry"), 6, true);
    const auto before = facade().printJobsCount();
    facade().retryPrintJob(job);
    // The count must have grown by one before back() is read, otherwise the operation examined
    // below might not be the one this retry queued.
    ASSERT_EQ(facade().printJobsCount(), before + 1);
    auto executor = std::dynamic_pointer_cast<TaskExecutor>(facade().jobPrintQueue().operations().back());
    auto task = executor->taskAs<PPLPrintTask>();
    EXPECT_EQ(task->job(), job);
    auto args = task->argumentsAs<PrintArguments>();
    ASSERT_TRUE(args);
    EXPECT_EQ(args->directory(), job->Directory());
    EXPECT_EQ(args->service(), job->Service());
    // The arguments carry the job's directory and service but no files; the task gets the stored
    // job itself to work from.
    EXPECT_TRUE(args->files().empty());
    // A retry does not wait for synchronisations.
    EXPECT_TRUE(executor->dependencies().empty());
}

TEST_F(PrintJobQueriesTest, AQueuedPrintOccupiesItsJobOnly) {
    auto job = storedJob(unique("Job-Case"), 2, true);
    facade().retryPrintJob(job);
    EXPECT_TRUE(facade().isUploadingJob(job));
    EXPECT_FALSE(facade().isCancelingJob(job));
    EXPECT_TRUE(facade().isJobOccupied(job));

    // A job nobody works on, and a job without identifier, are free.
    auto other = storedJob(unique("free"), 2, false);
    EXPECT_FALSE(facade().isUploadingJob(other));
    EXPECT_FALSE(facade().isCancelingJob(other));
    EXPECT_FALSE(facade().isJobOccupied(other));
    auto nameless = storedJob("", 2, false);
    // storedJob() takes a plain string, so the identifier is removed afterwards, on the object
    // alone. The question must then answer false and not match some queued task.
    nameless->setJobId(std::nullopt);
    EXPECT_FALSE(facade().isJobOccupied(nameless));
}

TEST_F(PrintJobQueriesTest, ARefreshOccupiesTheJobWhateverTheLetterCase) {
    const auto id = unique("MixedCase-Job");
    auto job = storedJob(id, 2, false);
    facade().updateActiveJobs();
    ASSERT_EQ(refreshedAmong({id}).size(), 1u);

    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    // This second object is never saved and shares nothing with the stored job but the lowered
    // identifier, so the answers below rest on comparing identifiers.
    auto lower = context->insertNew<JobInfo>();
    std::string lowered = id;
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    lower->setJobId(lowered);
    EXPECT_TRUE(facade().isJobOccupied(lower));
    EXPECT_FALSE(facade().isUploadingJob(lower));

    // Printing matches the identifier exactly.
    facade().retryPrintJob(job);
    EXPECT_TRUE(facade().isUploadingJob(job));
    EXPECT_FALSE(facade().isUploadingJob(lower));
}

TEST_F(PrintJobQueriesTest, CancellingAJobWithoutPrintTaskSendsNothing) {
    auto job = storedJob(unique("idle"), 2, false);
    // Requests made while the fixture was set up are forgotten here, so an empty log afterwards
    // speaks for cancelJob() alone.
    sim.clearLog();
    facade().cancelJob(job);
    EXPECT_TRUE(sim.requestsTo("/").empty());
    EXPECT_EQ(facade().printJobsCount(), 0);
}

TEST_F(PrintJobQueriesTest, AWifiPrintIsRecordedAsAReadyJobWithoutTask) {
    auto wifi = DataAccessHelper::getDirectoryOfType("WIFI");
    ASSERT_TRUE(wifi);
    // The history can hold jobs of other tests, so the unique first file name is what finds this
    // record again below; "notes.pdf" would not be distinctive.
    const auto nameA = unique("photo") + ".jpg";
    const auto pathA = writeFile(nameA, 1234);
    const auto pathB = writeFile("notes.pdf", 77);
    auto args = request({content(nameA, pathA), content("notes.pdf", pathB)});
    args->setDirectory(wifi);
    // A Wi-Fi print has a directory but no service, and the facade has to accept the null.
    args->setService(nullptr);

    const auto before = facade().printJobsCount();
    facade().printToService(args);
    EXPECT_EQ(facade().printJobsCount(), before);
    EXPECT_TRUE(listener->printSteps().empty());
    EXPECT_TRUE(listener->printProgress().empty());

    std::shared_ptr<JobInfo> recorded;
    for (const auto& job : DataAccessHelper::getJobHistory()) {
        const auto files = job->Files();
        if (!files.empty() && files.front()->Name() == nameA) recorded = job;
    }
    ASSERT_TRUE(recorded);
    // Status 4 is the one the refresh leaves alone, for local and server jobs alike.
    EXPECT_EQ(recorded->StatusCode(), 4);
    EXPECT_TRUE(recorded->Directory() && recorded->Directory()->isWIFI());
    EXPECT_FALSE(recorded->JobId().value_or("").empty());
    std::vector<std::tuple<std::string, std::string, std::string>> rows;
    for (const auto& file : recorded->Files()) {
        rows.emplace_back(file->Name().value_or(""), file->FileSize().value_or(""),
                          file->Status().value_or(""));
        EXPECT_TRUE(file->Url());
    }
    // Both lists are sorted because neither the order of the stored files nor where the generated
    // name falls beside "notes.pdf" is part of the test.
    std::sort(rows.begin(), rows.end());
    std::vector<std::tuple<std::string, std::string, std::string>> expected{{nameA, "1234", "ACCEPTED"},
                                                                            {"notes.pdf", "77", "ACCEPTED"}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace lumora
