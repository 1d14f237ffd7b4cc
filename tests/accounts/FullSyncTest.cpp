// Full synchronisation against the simulated service: the request's service
// list, what the reply prunes and stores, the orphan clean-up and the
// listener statuses.
#include <gtest/gtest.h>

#include <chrono>

#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/Favorite.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/Settings.h"
#include "Services/Tasks/Directories/PPLDirectoryFullSyncTask.h"
#include "tests/accounts/AccountsFixture.h"

namespace lumora::test {
namespace {

using S = DirectorySyncStatus;
using SyncStatuses = std::vector<S>;
using namespace std::chrono_literals;

// Runs the full synchronisation task against the simulated service and checks three things: the
// request sent, the rows left in the store and the statuses the listener hears. Each test builds
// rows in one context, saves them, sets up what the simulator will answer and then syncs. The
// checks read through new contexts, so they see what was saved and not the objects the test still
// holds. The simulator's directories and jobs and the local rows are separate worlds, and most
// cases turn on something being present in only one of them.
class FullSyncTest : public AccountsTest {
protected:
    // After this, directory P is known to the simulator but has no local row. A test that finds P
    // in the store therefore knows that the reply, or the test itself, put it there. The base
    // set-up must come first because it provides the public directory and the simulator used here.
    void SetUp() override {
        AccountsTest::SetUp();
        auto context = newContext();
        giveAccount(ppl(context), "tag-s", true, context);
        ASSERT_TRUE(context->save());
        addSimDirectory("P", "PARTNER");
    }

    // An entry that is missing is created by the index operator. An existing one keeps its other
    // fields, such as its services, and only has id, type and name set again.
    SimDirectory& addSimDirectory(const std::string& id, const std::string& type) {
        auto& d = sim.state().directories[id];
        d.directoryId = id;
        d.type = type;
        d.name = id;
        return d;
    }

    // A stored directory of the type (made when missing), in the context.
    std::shared_ptr<LMDirectory> storedDirectory(const std::string& id, const std::string& type,
                                                 const ContextPtr& context) {
        // The lookup comes first so that several favourites of one directory share its row, as the
        // three services of P do in the pruning test.
        auto d = DataAccessHelper::getDirectoryWithIdAndTypeOnContext(id, type, context);
        if (!d) {
            d = context->insertNew<LMDirectory>();
            d->setDirectoryId(id);
            d->setType(type);
            // The /gd part is what the enterprise sync's request path is later checked against.
            if (type == "ENTERPRISE") d->setDirectoryUrl(sim.baseUrl() + "/gd");
            // A partner hangs below the public directory, whose sync also covers the partners'
            // services and jobs.
            if (type == "PARTNER") d->addDirectoryObject(ppl(context));
        }
        return d;
    }

    // A favourite service of the directory.
    std::shared_ptr<Service> favourite(const std::string& directoryId, const std::string& type,
                                       const std::string& serviceId, const ContextPtr& context) {
        // The directory is recorded twice, as an id string and as a relation. The two can be
        // changed apart, which the query test uses when it clears the id alone.
        auto service = context->insertNew<Service>();
        service->setServiceId(serviceId);
        service->setDirectoryId(directoryId);
        service->setDirectory(storedDirectory(directoryId, type, context));
        // This row is what makes the service one saved by the user. A service without it is left
        // out of the request.
        auto mark = context->insertNew<Favorite>();
        mark->setTimestamp(platform::Runtime::wallNow());
        service->setFavorite(mark);
        return service;
    }

    // The age is taken off the current time, so 7 * 24h gives a job from a week ago. A null
    // directory makes an orphan. The caller has to save the context.
    std::shared_ptr<JobInfo> job(const std::string& jobId, const std::shared_ptr<LMDirectory>& directory,
                                 int state, std::chrono::hours age, const ContextPtr& context) {
        auto row = context->insertNew<JobInfo>();
        row->setJobId(jobId);
        row->setStatusCode(state);
        row->setTimestamp(platform::Runtime::wallNow() - age);
        row->setDirectory(directory);
        return row;
    }

    // The type selects which stored directory is synchronised. The executor is returned so that a
    // test can look into the finished task.
    std::shared_ptr<TaskExecutor> sync(const std::string& type = "PPL") {
        return run<PPLDirectoryFullSyncTask>(ofType(type));
    }

    // Scans all stored services and compares ids only, so a test must not give two directories the
    // same service id.
    static bool serviceStored(const std::string& serviceId) {
        for (const auto& row : newContext()->fetch<Service>(platform::FetchRequest("Services"))) {
            if (row->ServiceId() == serviceId) return true;
        }
        return false;
    }
    // Reads through a new context, so a job that a sync deleted is not found again through the
    // test's own objects.
    static bool jobStored(const std::string& jobId) {
        for (const auto& row : newContext()->fetch<JobInfo>(platform::FetchRequest("JobHistory"))) {
            if (row->JobId() == jobId) return true;
        }
        return false;
    }
};

TEST_F(FullSyncTest, WithoutSavedServicesTheRequestHasNoQuery) {
    sync();
    const auto requests = sim.requests();
    // Stops the test here on a wrong count, because the next lines index into the list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/ppl/sync/");
    EXPECT_EQ(requests[0].query, "");
    EXPECT_EQ(listener->syncStatuses(), (SyncStatuses{S::Started, S::Done}));
    ASSERT_EQ(listener->syncs().size(), 2u);
    EXPECT_EQ(listener->syncs()[1]->directory()->DirectoryId(), "lumoraPPL");
}

// Each name in the query is the directory id, a hyphen and the service id, and the names are
// joined by an encoded comma: P-7 and P-9 become P-7%2CP-9. The public sync names the partner's
// services but not its own, while the enterprise sync names its own.
TEST_F(FullSyncTest, QueryNamesOnlyTheServicesTheDirectoryAnswersFor) {
    auto context = newContext();
    favourite("P", "PARTNER", "7", context);
    favourite("P", "PARTNER", "9", context);
    favourite("lumoraPPL", "PPL", "own", context);
    favourite("lumora", "ENTERPRISE", "e1", context);
    auto orphan = favourite("P", "PARTNER", "x", context);
    // Only the id is cleared and the relation to P stays. The service is still left out, so the
    // query is built from the id.
    orphan->setDirectoryId(std::nullopt);
    ASSERT_TRUE(context->save());

    sync("PPL");
    sync("ENTERPRISE");
    const auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The order in which the services are named is not fixed, so both are accepted.
    EXPECT_TRUE(requests[0].query == "services=P-7%2CP-9" || requests[0].query == "services=P-9%2CP-7")
        << requests[0].query;
    EXPECT_EQ(requests[1].path, "/gd/sync/");
    EXPECT_EQ(requests[1].query, "services=lumora-e1");
}

// Four services of P against a reply that lists only 7. Service 9 was asked for and is missing, so
// it goes. Service 11 is missing too but has a Secure row, and 12 was never asked for, so its
// absence from the reply proves nothing.
TEST_F(FullSyncTest, SavedServicesMissingFromTheReplyGoUnlessSecure) {
    sim.state().directories["P"].services = {SimService{"7", "Seven", ""}};
    auto context = newContext();
    favourite("P", "PARTNER", "7", context);
    favourite("P", "PARTNER", "9", context);
    auto secure = favourite("P", "PARTNER", "11", context);
    secure->setSecure(context->insertNew<Secure>());
    auto unlisted = context->insertNew<Service>();  // not saved by the user: never in the request
    unlisted->setServiceId("12");
    unlisted->setDirectoryId("P");
    unlisted->setDirectory(storedDirectory("P", "PARTNER", context));
    ASSERT_TRUE(context->save());

    sync();
    EXPECT_EQ(listener->syncStatuses(), (SyncStatuses{S::Started, S::Done}));
    EXPECT_TRUE(serviceStored("7"));
    EXPECT_FALSE(serviceStored("9"));
    EXPECT_TRUE(serviceStored("11"));
    EXPECT_TRUE(serviceStored("12"));
}

// Tag 13 carries current and total budget as "current/total" and tag 14 the days until the reset.
// "3/10" gives 3 and 10, "5" has no slash and gives neither, and in "4/8/1" the third part is
// dropped. Tag 12 looks like a budget but is not read.
TEST_F(FullSyncTest, RecommendationBudgetFromInfoTags) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> tags;
        std::optional<std::int64_t> current, total, days;
    };
    const Case cases[] = {
        {"both", {{13, "3/10"}, {14, "30"}}, 3, 10, 30},
        {"no slash", {{13, "5"}}, std::nullopt, std::nullopt, std::nullopt},
        {"extra part", {{13, "4/8/1"}}, 4, 8, std::nullopt},
        {"other tags ignored", {{12, "1/2"}, {14, "7"}}, std::nullopt, std::nullopt, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Clears the three values before each case. Otherwise the 3, 10 and 30 of the first
            // case could still be there when the second expects none.
            auto context = newContext();
            auto account = ppl(context)->UserAccount();
            account->setRecommendationCurrentBudget(std::nullopt);
            account->setRecommendationTotalBudget(std::nullopt);
            account->setRecommendationResetDays(std::nullopt);
            ASSERT_TRUE(context->save());
        }
        CloudHeader header;
        header.infoTags = c.tags;
        // The scripted reply consists of the header alone, so the values can come only from its
        // info tags.
        sim.scriptFault("/ppl/sync/", SimFault::replacingBody(renderCloudReply(header, "")));
        sync();
        auto account = ofType("PPL")->UserAccount();
        EXPECT_EQ(account->recommendationCurrentBudget(), c.current);
        EXPECT_EQ(account->recommendationTotalBudget(), c.total);
        EXPECT_EQ(account->recommendationResetDays(), c.days);
    }
}

// A partner has no address of its own here: its sync goes to the public path, and the budget lands
// on the public directory's account. The total of 10 is what the simulator sends when no reply is
// scripted.
TEST_F(FullSyncTest, PartnerDirectorySyncStoresTheBudgetOnThePublicAccount) {
    auto context = newContext();
    storedDirectory("P", "PARTNER", context);
    ASSERT_TRUE(context->save());
    sync("PARTNER");
    EXPECT_EQ(sim.requests().back().path, "/ppl/sync/");
    EXPECT_EQ(ofType("PPL")->UserAccount()->recommendationTotalBudget(), 10);
}

// The three cases fail at different levels: the HTTP status, the status inside the cloud header
// and the transport. The simulator would list P in a good reply, so a stored P would mean that a
// rejected reply had been parsed.
TEST_F(FullSyncTest, RejectedReplyStoresNothing) {
    struct Case {
        const char* name;
        SimFault fault;
    };
    SimFault serverError = SimFault::status(500);
    SimFault refused = SimFault::cloud(3, 0);
    SimFault cut = SimFault::droppingAfter(40);
    for (const auto& c : {Case{"HTTP 500 with status 0", serverError}, Case{"status 3", refused},
                          Case{"connection dropped", cut}}) {
        SCOPED_TRACE(c.name);
        // Without this the statuses of the earlier cases would be counted again.
        listener->clear();
        sim.scriptFault("/ppl/sync/", c.fault);
        sync();
        EXPECT_EQ(listener->syncStatuses(), (SyncStatuses{S::Started, S::Failed}));
        EXPECT_FALSE(DataAccessHelper::getDirectoryWithIdAndTypeOnContext("P", "PARTNER", newContext()));
        EXPECT_EQ(ofType("PPL")->UserAccount()->recommendationTotalBudget(), std::nullopt);
    }
}

// Without the cloud reply header a 200 reads as status 0: the sync stores
// what the reply lists.
TEST_F(FullSyncTest, AReplyWithoutTheCloudHeaderIsAcceptedAsStatusZero) {
    sim.scriptFault("/ppl/sync/", SimFault::replacingBody("<response><body/></response>"));
    sync();
    EXPECT_EQ(listener->syncStatuses(), (SyncStatuses{S::Started, S::Done}));
    // The budget travels in the header's info tags, so it stays unset although the sync is done.
    EXPECT_EQ(ofType("PPL")->UserAccount()->recommendationTotalBudget(), std::nullopt);
}

// A job is pruned only if it belongs to a partner, is finished, is old and is missing from the
// reply. Each of the four survivors breaks one of these conditions. Five days is still young and
// seven is old, so the age limit lies between them.
TEST_F(FullSyncTest, OldFinishedPartnerJobsThatTheListLacksArePruned) {
    auto context = newContext();
    auto partner = storedDirectory("P", "PARTNER", context);
    auto publicDirectory = ppl(context);
    job("old-done", partner, 10, 7 * 24h, context);
    job("young-done", partner, 10, 5 * 24h, context);
    job("old-running", partner, 3, 7 * 24h, context);
    job("old-listed", partner, 4, 7 * 24h, context);
    job("old-own", publicDirectory, 10, 7 * 24h, context);
    ASSERT_TRUE(context->save());
    sim.state().directories["P"].services = {SimService{"S1", "one", ""}};
    // The job hangs on S1, a service of P, and carries the account's tag, tag-s, which ties it to
    // what this sync lists.
    sim.state().jobs["old-listed"] = SimJob{"old-listed", "S1", "tag-s", 4, {}};

    sync();
    EXPECT_EQ(listener->syncStatuses(), (SyncStatuses{S::Started, S::Done}));
    EXPECT_FALSE(jobStored("old-done"));
    EXPECT_TRUE(jobStored("young-done"));
    EXPECT_TRUE(jobStored("old-running"));
    EXPECT_TRUE(jobStored("old-listed"));
    EXPECT_TRUE(jobStored("old-own"));
}

// The simulator does list both jobs, but the list is not read while the print queue holds work.
// The week-old finished job is therefore pruned as if it were missing, and the young one keeps its
// state 3 instead of taking 4.
TEST_F(FullSyncTest, WhilePrintWorkIsQueuedJobsAreNotParsedButOldOnesStillPruned) {
    auto context = newContext();
    auto partner = storedDirectory("P", "PARTNER", context);
    job("old-listed", partner, 4, 7 * 24h, context);
    job("young", partner, 3, 1h, context);
    ASSERT_TRUE(context->save());
    sim.state().directories["P"].services = {SimService{"S1", "one", ""}};
    sim.state().jobs["old-listed"] = SimJob{"old-listed", "S1", "tag-s", 10, {}};
    sim.state().jobs["young"] = SimJob{"young", "S1", "tag-s", 4, {}};

    auto& printQueue = KVLumoraService::sharedKVLumoraService().jobPrintQueue();
    // Suspending comes before adding, so that the empty operation stays queued for the whole sync
    // instead of finishing at once.
    printQueue.setSuspended(true);
    printQueue.addOperation([] {});
    auto executor = sync();
    // The queue is shared by the whole process. It is cancelled, resumed and drained so that later
    // tests do not find print work in it.
    printQueue.cancelAllOperations();
    printQueue.setSuspended(false);
    printQueue.waitUntilAllOperationsAreFinished();

    EXPECT_EQ(executor->taskAs<PPLDirectoryFullSyncTask>()->jobParser(), nullptr);
    // Without the list no job counts as listed.
    EXPECT_FALSE(jobStored("old-listed"));
    EXPECT_TRUE(jobStored("young"));
    // The job's state was not taken from the reply.
    for (const auto& row : newContext()->fetch<JobInfo>(platform::FetchRequest("JobHistory"))) {
        EXPECT_EQ(row->StatusCode(), 3);
    }
}

TEST_F(FullSyncTest, OrphanCleanUpRunsForJobsAlwaysAndForLinksOnce) {
    {
        auto context = newContext();
        // One hour old and without a directory, so the age rule for partner jobs cannot be what
        // removes it.
        job("orphan-1", nullptr, 4, 1h, context);
        context->insertNew<Link>()->setText("stray-1");
        ASSERT_TRUE(context->save());
    }
    sync();
    EXPECT_FALSE(jobStored("orphan-1"));
    EXPECT_EQ(countOf("Links"), 0u);
    auto settings = DataAccessHelper::getFrameworkSettingsonContext(newContext());
    ASSERT_TRUE(settings);
    // This flag records that the links were cleaned. It is what makes the second sync leave
    // stray-2 alone.
    EXPECT_EQ(settings->dbLeakCleanup(), true);
    EXPECT_EQ(countOf("Settings"), 1u);

    {
        auto context = newContext();
        job("orphan-2", nullptr, 4, 1h, context);
        context->insertNew<Link>()->setText("stray-2");
        ASSERT_TRUE(context->save());
    }
    sync();
    EXPECT_FALSE(jobStored("orphan-2"));
    // The new stray link stays, while the new orphan job went: only the job clean-up is repeated.
    EXPECT_EQ(countOf("Links"), 1u);
    // The second sync uses the settings row of the first and adds no other.
    EXPECT_EQ(countOf("Settings"), 1u);
}

}  // namespace
}  // namespace lumora::test
