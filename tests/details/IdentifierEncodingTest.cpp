// Identifiers from replies and callers are path segments of the requests of
// this area: they are percent-encoded, so that none can leave its segment.
#include <gtest/gtest.h>

#include <functional>

#include "Services/Tasks/Directories/GetJobSettingsTask.h"
#include "Services/Tasks/Directories/PPLDirectoryImagesFetchTask.h"
#include "Services/Tasks/Directories/PPLServiceFetchTask.h"
#include "Services/Tasks/Directories/RecommendationTask.h"
#include "tests/details/DetailsFixture.h"

namespace lumora {
namespace {

using test::DetailsFixture;

// Runs four tasks against the simulator with identifiers full of reserved characters and compares
// the target of the request that arrives with the expected one. Each case brings a function that
// builds its own task executor, so one loop can drive tasks with different parameters. The loop
// clears the request log, saves a new directory row, starts the task and reads the log, in that
// order, because the comparison takes the log's single entry as the case's own.
class IdentifierEncodingTest : public DetailsFixture {};

TEST_F(IdentifierEncodingTest, DirectoryAndServiceIdentifiersAreEncodedInThePath) {
    // A slash turns into %2F, a space into %20, a question mark into %3F and a hash into %23,
    // while dots and letters stay. An unencoded "../" would add a segment to the path.
    const std::string hostileDirectory = "../x y?#";
    const std::string encodedDirectory = "..%2Fx%20y%3F%23";
    const std::string hostileService = "S/../../auth&1";
    const std::string encodedService = "S%2F..%2F..%2Fauth%261";

    struct Case {
        const char* task;
        const char* type;
        // Takes the directory as an argument because its row is created inside the loop, after
        // this table is built.
        std::function<std::shared_ptr<TaskExecutor>(const std::shared_ptr<LMDirectory>&)> make;
        std::string target;
    };
    const std::vector<Case> cases = {
        {"service fetch", "ENTERPRISE",
         [&](const std::shared_ptr<LMDirectory>& d) {
             auto e = Task::taskExecutorForThisTask<PPLServiceFetchTask>();
             e->taskAs<PPLServiceFetchTask>()->setDirectory(d);
             e->taskAs<PPLServiceFetchTask>()->setServiceId(hostileService);
             e->taskAs<PPLServiceFetchTask>()->setForceFetch(true);
             return e;
         },
         "/gd/service/search/" + encodedDirectory + "/" + encodedService},
        {"recommendation", "PPL",
         [&](const std::shared_ptr<LMDirectory>& d) {
             auto e = Task::taskExecutorForThisTask<RecommendationTask>();
             e->taskAs<RecommendationTask>()->setDirectory(d);
             e->taskAs<RecommendationTask>()->setServiceId(hostileService);
             e->taskAs<RecommendationTask>()->setVote(2);
             return e;
         },
         "/ppl/recm/" + encodedDirectory + "/" + encodedService + "/2"},
        {"job settings", "ENTERPRISE",
         [&](const std::shared_ptr<LMDirectory>& d) {
             auto e = Task::taskExecutorForThisTask<GetJobSettingsTask>();
             e->taskAs<GetJobSettingsTask>()->setDirectory(d);
             return e;
         },
         "/gd/directory/" + encodedDirectory + "/settings/"},
        {"directory image", "ENTERPRISE",
         [&](const std::shared_ptr<LMDirectory>& d) {
             auto e = Task::taskExecutorForThisTask<PPLDirectoryImagesFetchTask>();
             e->taskAs<PPLDirectoryImagesFetchTask>()->setDirectory(d);
             // Image type 9 appears in the target as the name c1.
             e->taskAs<PPLDirectoryImagesFetchTask>()->setImageType(9);
             return e;
         },
         "/gd/service/graphic/" + encodedDirectory + "/c1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        sim.clearLog();
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto directory = insertDirectory(*context, c.type, hostileDirectory);
        ASSERT_TRUE(context->save());
        c.make(directory)->start();
        // Nothing waits between start() and this read, so the request must be in the log by the
        // time start() returns.
        const auto requests = sim.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, c.target);
    }
}

}  // namespace
}  // namespace lumora
