// The service fetch against the simulator: answered from the store when it
// can be, otherwise asked of the cloud service, with one outcome per run.
#include <gtest/gtest.h>

#include "Services/DataModel/Service.h"
#include "Services/Tasks/Directories/PPLServiceFetchTask.h"
#include "tests/details/DetailsFixture.h"

namespace lumora {
namespace {

using sim::SimFault;
using test::DetailsFixture;

// The tests compare what the listener was told, one entry per finished fetch, with the number of
// requests the simulator saw. The second figure tells an answer from the store from one that was
// asked of the server.
class ServiceFetchTaskTest : public DetailsFixture {
protected:
    std::shared_ptr<TaskExecutor> fetch(const std::shared_ptr<LMDirectory>& directory,
                                        const std::string& serviceId, bool force) {
        auto executor = Task::taskExecutorForThisTask<PPLServiceFetchTask>();
        auto task = executor->taskAs<PPLServiceFetchTask>();
        task->setDirectory(directory);
        task->setServiceId(serviceId);
        // Without force a stored service is enough of an answer; with force the server is asked
        // even if the store has the service.
        task->setForceFetch(force);
        executor->start();
        return executor;
    }

    // An enterprise directory whose server knows one service, S1, and whose
    // stored copy has the service under an older name.
    std::shared_ptr<LMDirectory> directoryWithStoredService(const std::string& directoryId) {
        // The server and the store give S1 different names, so a test can tell from Name() alone
        // which of the two answered.
        simDirectory(directoryId, "ENTERPRISE", {test::simService("S1", "Front desk (server)", "10.0.0.1")});
        auto directory = makeDirectory("ENTERPRISE", directoryId);
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        // The service is inserted in a private context, so the directory is first looked up as
        // that context's own object. The link set below then joins two objects of the same
        // context.
        auto local = context->sameObject(directory);
        auto service = context->insertNew<Service>();
        service->setServiceId("S1");
        service->setDirectoryId(directoryId);
        service->setName("Front desk (stored)");
        service->setDirectory(local);
        // An ASSERT would not compile in a function that returns a value, so a failed save is only
        // recorded here and the test goes on.
        EXPECT_TRUE(context->save());
        return directory;
    }
};

TEST_F(ServiceFetchTaskTest, StoredServiceIsAnsweredWithoutAskingAndForcedFetchAsks) {
    const auto directoryId = unique("ent");
    auto directory = directoryWithStoredService(directoryId);

    // First round, not forced: the stored name must come back and the simulator must have seen
    // nothing.
    fetch(directory, "S1", false);
    ASSERT_EQ(listener->serviceFetches().size(), 1u);
    auto stored = listener->serviceFetches().back();
    EXPECT_EQ(stored->status(), ServiceFetchStatus::Found);
    ASSERT_TRUE(stored->service());
    EXPECT_EQ(stored->service()->Name(), "Front desk (stored)");
    EXPECT_TRUE(sim.requests().empty());

    // Second round, same service but forced: now the server's name must come back, together with
    // the response it came in.
    fetch(directory, "S1", true);
    ASSERT_EQ(listener->serviceFetches().size(), 2u);
    auto fetched = listener->serviceFetches().back();
    EXPECT_EQ(fetched->status(), ServiceFetchStatus::Found);
    ASSERT_TRUE(fetched->service());
    EXPECT_EQ(fetched->service()->Name(), "Front desk (server)");
    ASSERT_TRUE(fetched->responseMessage());
    EXPECT_EQ(fetched->responseMessage()->statusCode(), 200);
    const auto requests = sim.requests();
    // The simulator's list covers both rounds, so a size of 1 means that the forced fetch sent a
    // single request and the first one none.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/gd/service/search/" + directoryId + "/S1");
    EXPECT_TRUE(requests[0].body.empty());
}

TEST_F(ServiceFetchTaskTest, ServiceNotStoredIsFetchedAndSaved) {
    const auto directoryId = unique("ent");
    simDirectory(directoryId, "ENTERPRISE", {test::simService("S2", "Lobby", "10.0.0.2")});
    auto directory = makeDirectory("ENTERPRISE", directoryId);
    // Not forced, but S2 exists only on the server, so the store cannot answer and a request has
    // to go out.
    fetch(directory, "S2", false);
    ASSERT_EQ(listener->serviceFetches().size(), 1u);
    EXPECT_EQ(listener->serviceFetches()[0]->status(), ServiceFetchStatus::Found);
    EXPECT_EQ(sim.requests().size(), 1u);
    // The executor saved the parsed service: a second fetch needs no request.
    fetch(directory, "S2", false);
    ASSERT_EQ(listener->serviceFetches().size(), 2u);
    EXPECT_EQ(listener->serviceFetches()[1]->status(), ServiceFetchStatus::Found);
    // The count is still 1 from the first fetch, so the second answer came from the store.
    EXPECT_EQ(sim.requests().size(), 1u);
}

// Every reply ends in exactly one notification; only 404 means "unknown".
TEST_F(ServiceFetchTaskTest, RepliesMapToOneStatusEach) {
    struct Case {
        const char* name;
        std::string serviceId;
        // Without a fault the simulated server answers by its own rules.
        std::optional<SimFault> fault;
        ServiceFetchStatus status;
        bool hasService;
    };
    // "NOPE" gets its 404 from the server itself, since only S1 is set up there. The cloud status
    // counts here, unlike for a recommendation vote: status 3 makes the fetch fail. A well-formed
    // reply with an empty service list is also Failed and not NotOnServer.
    const std::vector<Case> cases = {
        {"found", "S1", std::nullopt, ServiceFetchStatus::Found, true},
        {"unknown to the server (404)", "NOPE", std::nullopt, ServiceFetchStatus::NotOnServer, false},
        {"200 with cloud status 3", "S1", SimFault::cloud(3, 0), ServiceFetchStatus::Failed, false},
        {"server error page", "S1", SimFault::replacingBody("<html>oops</html>"), ServiceFetchStatus::Failed,
         false},
        {"500 without header", "S1",
         [] {
             // This case needs two things at once, the status 500 and a body that is no cloud
             // reply, so the fault is built in a lambda that is called on the spot.
             auto f = SimFault::status(500);
             f.body = "<html>Internal error</html>";
             return f;
         }(),
         ServiceFetchStatus::Failed, false},
        // An enterprise server gets a second attempt: both are cut short.
        {"connection dropped mid-body", "S1", test::droppingEveryAttempt(10), ServiceFetchStatus::Failed,
         false},
        {"200 naming no service", "S1",
         SimFault::replacingBody(sim::renderCloudReply({}, "<body><services/></body>")),
         ServiceFetchStatus::Failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto directoryId = unique("ent");
        simDirectory(directoryId, "ENTERPRISE", {test::simService("S1", "Front desk", "10.0.0.1")});
        auto directory = makeDirectory("ENTERPRISE", directoryId);
        // The path leaves out the service id, so the fault meets any service asked of this
        // directory, and the unique directory id keeps it to this case.
        if (c.fault) sim.scriptFault("/gd/service/search/" + directoryId, *c.fault);
        const auto before = listener->serviceFetches().size();
        fetch(directory, c.serviceId, true);
        const auto after = listener->serviceFetches();
        // Exactly one more entry than before: a missing notification fails this check just as a
        // doubled one does.
        ASSERT_EQ(after.size(), before + 1);
        EXPECT_EQ(after.back()->status(), c.status);
        EXPECT_EQ(static_cast<bool>(after.back()->service()), c.hasService);
    }
}

TEST_F(ServiceFetchTaskTest, MissingServiceIdOrDirectoryFailsOnceWithoutRequest) {
    const auto directory = makeDirectory("ENTERPRISE", unique("ent"));
    fetch(directory, "", false);
    fetch(nullptr, "S1", true);
    const auto fetches = listener->serviceFetches();
    // The entries come in the order of the calls: the empty service id without force, then the
    // null directory with force. Both fail, so force does not get round a missing input.
    ASSERT_EQ(fetches.size(), 2u);
    EXPECT_EQ(fetches[0]->status(), ServiceFetchStatus::Failed);
    EXPECT_EQ(fetches[1]->status(), ServiceFetchStatus::Failed);
    EXPECT_TRUE(sim.requests().empty());
}

}  // namespace
}  // namespace lumora
