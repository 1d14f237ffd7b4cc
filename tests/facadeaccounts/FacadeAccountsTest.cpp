// The facade's directory, account, security and clean-up operations against
// the simulated cloud service: what each queues, on which queue, and what
// the listeners hear once it has run.
#include <gtest/gtest.h>

#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/JobSettings.h"
#include "Services/Tasks/Accounts/GetUserTagTask.h"
#include "Services/Tasks/Directories/DisableDirectoryTask.h"
#include "Services/Tasks/Directories/GetJobSettingsTask.h"
#include "Services/Tasks/Directories/PPLDirectoryFetchTask.h"
#include "Services/Tasks/Directories/PPLDirectoryFullSyncTask.h"
#include "Services/Tasks/Directories/RecommendationTask.h"
#include "Services/Tasks/Jobs/FilesCleanUpTask.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"
#include "tests/facadeaccounts/FacadeAccountsFixture.h"

namespace lumora::test {
namespace {

using A = PPLAuthorizationStatus;
using Authorizations = std::vector<A>;
using Statuses = std::vector<std::int32_t>;

// Adds access to the simulator's state, under that state's own mutex, and a way to read which
// directory type each queued operation was marked with.
class FacadeAccountsOperationsTest : public FacadeAccountsTest {
protected:
    // Stands in for opening the activation mail: the code is read from the simulator's account. It
    // is returned by value, because the lock ends with the call.
    std::string mailedCode(const std::string& tag) {
        std::lock_guard lock(sim.state().mutex);
        return sim.state().accountsByTag[tag].activationCode;
    }
    // Fills the simulator's entry for the id, or overwrites an earlier one; the id doubles as the
    // name. Call it before the facade sends the request that is to find the directory.
    void serveDirectory(const std::string& id, const std::string& type,
                        std::vector<SimService> services = {}) {
        std::lock_guard lock(sim.state().mutex);
        auto& d = sim.state().directories[id];
        d.directoryId = id;
        d.type = type;
        d.name = id;
        d.services = std::move(services);
    }
    // Keeps the order of the operations, so comparing the result with a list checks the queue
    // order as well as the types.
    static std::vector<std::string> markedTypes(
        const std::vector<std::shared_ptr<platform::Operation>>& operations) {
        std::vector<std::string> types;
        for (const auto& operation : operations)
            types.push_back(KVLumoraService::markedDirectoryType(*operation));
        return types;
    }
};

// The road of a new user: sign-up, the activation mail, the mailed code,
// then the directories are synchronised and listed.
TEST_F(FacadeAccountsOperationsTest, SignUpActivateAndSynchroniseThroughTheFacade) {
    // The facade's call only queues a task. Each step therefore settles the queues before it looks
    // at the listener, the store or the simulator.
    facade().getNewUserTag(ofType("PPL"));
    settle();
    ASSERT_EQ(listener->authorizationStatuses(),
              (Authorizations{A::UserTagNotActivated}));  // issued, to be activated
    // The task saved the account in its own context, so it is read from the store. The following
    // steps pass the stored directory for the same reason, as the main context may not show the
    // account yet.
    auto account = storedAccount("PPL");
    ASSERT_TRUE(account && account->UserTag());
    const auto tag = *account->UserTag();
    EXPECT_EQ(account->IsActivated(), false);
    // An account that is not activated yet does not make its directory available.
    EXPECT_TRUE(facade().GetAvailableDirectories().empty());

    facade().userTagRegistrationEmailVerificationLink(storedOfType("PPL"), "ann+print@example.org",
                                                      "lumora://activate?activationtag=%@");
    settle();
    // The listener's statuses add up over the whole test, so each check repeats the earlier ones
    // and also proves that nothing extra was reported in between.
    EXPECT_EQ(listener->authorizationStatuses(),
              (Authorizations{A::UserTagNotActivated, A::UserTagActivationRequested}));  // mailed
    const auto mails = sim.requestsTo("/ppl/auth/activate/");
    ASSERT_EQ(mails.size(), 1u);
    // The target is cut at the question mark to compare the path alone. The address must be
    // escaped within it: the plus sign becomes %2B and the at sign %40.
    EXPECT_EQ(mails[0].target.substr(0, mails[0].target.find('?')),
              "/ppl/auth/activate/ann%2Bprint%40example.org");
    EXPECT_NE(mails[0].query.find("verificationTemplate="), std::string::npos);
    EXPECT_EQ(storedAccount("PPL")->Email(), "ann+print@example.org");

    const auto code = mailedCode(tag);
    ASSERT_FALSE(code.empty());
    facade().userTagActivationActivationTag(storedOfType("PPL"), code);
    settle();
    EXPECT_EQ(listener->authorizationStatuses(),
              (Authorizations{A::UserTagNotActivated, A::UserTagActivationRequested,
                              A::UserTagActivated}));  // activated
    EXPECT_EQ(storedAccount("PPL")->IsActivated(), true);

    // The shell merges the tasks' saves into the main context; reading it
    // afresh stands in for that here.
    mainContext()->reset();
    serveDirectory("P1", "PARTNER");
    // Both tasks are queued before one settle. The public directory is the only one with an
    // activated account here, so one synchronisation request and one listing request are expected.
    facade().syncDirectories();
    facade().fetchDirectories();
    settle();
    EXPECT_FALSE(listener->syncStatuses().empty());
    EXPECT_FALSE(listener->directoryFetchStatuses().empty());
    EXPECT_EQ(sim.requestsTo("/ppl/sync/").size(), 1u);
    EXPECT_EQ(sim.requestsTo("/ppl/directory/").size(), 1u);
}

// The simulator knows the tag, so only the code is wrong. Exactly one answer must reach the
// listener; which status it carries is left open, as long as it is not the activated one.
TEST_F(FacadeAccountsOperationsTest, WrongActivationCodeLeavesTheAccountInactive) {
    giveAccount(ofType("PPL"), "tag-w", false);
    facade().userTagActivationActivationTag(ofType("PPL"), "not-the-code");
    settle();
    EXPECT_EQ(storedAccount("PPL")->IsActivated(), false);
    ASSERT_EQ(listener->authorizationStatuses().size(), 1u);
    EXPECT_NE(listener->authorizationStatuses()[0], A::UserTagActivated);
}

TEST_F(FacadeAccountsOperationsTest, FastEnrolmentAndTagCheckQueueTheirTasks) {
    facade().getNewUserTagFastEnrollmentEmailAndFastEnrollmentToken(ofType("PPL"), "bob@example.org",
                                                                    "secret");
    settle();
    const auto created = sim.requestsTo("/ppl/auth/create/");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].target, "/ppl/auth/create/bob%40example.org");
    // The check needs the account that the enrolment has just saved, hence the directory from the
    // store. The enrolment and the check report one status each, which makes the two counted
    // below.
    facade().checkUserTagStatus(storedOfType("PPL"));
    settle();
    EXPECT_EQ(sim.requestsTo("/ppl/auth/check/").size(), 1u);
    EXPECT_EQ(listener->authorizationStatuses().size(), 2u);
}

// At most one synchronisation per directory type waits or runs; only the
// active enterprise and public directories are synchronised.
TEST_F(FacadeAccountsOperationsTest, SynchronisationIsQueuedOncePerActiveDirectoryType) {
    // A suspended queue starts nothing new, so the operations stay in it and can be counted before
    // they run.
    syncQueue().setSuspended(true);
    facade().syncDirectories();  // only the Wi-Fi directory is active
    EXPECT_TRUE(operationsOf<PPLDirectoryFullSyncTask>(syncQueue()).empty());

    giveAccount(ofType("PPL"), "tag-p", true);
    giveAccount(makeEnterprise(), "tag-e", true);
    facade().syncDirectories();
    // The second call finds a synchronisation of each type still waiting and adds none: two calls
    // for two types leave two operations, not four.
    facade().syncDirectories();
    const auto syncs = operationsOf<PPLDirectoryFullSyncTask>(syncQueue());
    // The enterprise directory comes first although its account was given last, so the order does
    // not follow the order of set-up.
    EXPECT_EQ(markedTypes(syncs), (std::vector<std::string>{"ENTERPRISE", "PPL"}));
    for (const auto& s : syncs) EXPECT_EQ(s->queuePriority(), platform::QueuePriority::High);

    syncQueue().setSuspended(false);
    settle();
    EXPECT_EQ(sim.requestsTo("/ppl/sync/").size(), 1u);
    EXPECT_EQ(sim.requestsTo("/gd/sync/").size(), 1u);
    // Once ended, a new synchronisation may be queued.
    syncQueue().setSuspended(true);
    facade().syncDirectories();
    // These two are still waiting when the test ends; TearDown resumes the queue and settles it,
    // so they do not reach into the next test.
    EXPECT_EQ(operationsOf<PPLDirectoryFullSyncTask>(syncQueue()).size(), 2u);
}

TEST_F(FacadeAccountsOperationsTest, AvailableDirectoriesAreTheActiveEnterpriseAndPublicOnes) {
    EXPECT_TRUE(facade().GetAvailableDirectories().empty());  // Wi-Fi is never among them
    giveAccount(makeEnterprise(), "tag-e", true);
    giveAccount(ofType("PPL"), "", true);  // an empty tag is no account
    auto available = facade().GetAvailableDirectories();
    ASSERT_EQ(available.size(), 1u);
    EXPECT_EQ(available[0]->Type(), "ENTERPRISE");
    // Replaces the account with one that differs only in its tag, which shows that the tag alone
    // kept the public directory off the list.
    giveAccount(ofType("PPL"), "tag-p", true);
    available = facade().GetAvailableDirectories();
    ASSERT_EQ(available.size(), 2u);
    // The index is part of the check: the enterprise directory is listed before the public one.
    EXPECT_EQ(available[1]->Type(), "PPL");
}

TEST_F(FacadeAccountsOperationsTest, JobSettingsAreAskedOnlyOfEnterpriseDirectoriesWithoutThem) {
    // The public directory gets an activated account, so that a missing account cannot be the
    // reason why it is not asked.
    giveAccount(ofType("PPL"), "tag-p", true);
    facade().getJobSettings();
    EXPECT_TRUE(operationsOf<GetJobSettingsTask>(syncQueue()).empty());  // the public one is never asked

    auto enterprise = makeEnterprise();
    giveAccount(enterprise, "tag-e", true);
    const auto id = enterprise->DirectoryId().value();
    {
        std::lock_guard lock(sim.state().mutex);
        // The simulator holds the mask as the text "54"; the stored settings give it back as the
        // number 54 below.
        sim.state().jobSettings[id] = SimJobSettings{id, "54", {{2, "copies", "*"}}, false};
    }
    // Nothing is stored yet, which is the condition for the next call to ask the service.
    EXPECT_FALSE(facade().getJobSettingsForDirectoryId(id));
    facade().getJobSettings();
    settle();
    EXPECT_FALSE(listener->jobSettingsStatuses().empty());
    ASSERT_EQ(sim.requestsTo("/gd/directory/").size(), 1u);
    auto stored = facade().getJobSettingsForDirectoryId(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bitmask(), 54);

    facade().getJobSettings();  // stored now: not asked again
    settle();
    // The simulator counts requests over the whole test, so a total still at one means that the
    // second call sent nothing.
    EXPECT_EQ(sim.requestsTo("/gd/directory/").size(), 1u);
    EXPECT_FALSE(facade().getJobSettingsForDirectoryId("no-such-directory"));
}

// The sign-out waits for the queued synchronisation of its own type only.
TEST_F(FacadeAccountsOperationsTest, SignOutRunsAfterTheQueuedSynchronisationOfItsType) {
    giveAccount(ofType("PPL"), "tag-p", true);
    giveAccount(makeEnterprise(), "tag-e", true);
    // Keeps both synchronisations waiting, so that the sign-out finds the one it has to follow.
    syncQueue().setSuspended(true);
    facade().syncDirectories();
    const auto syncs = operationsOf<PPLDirectoryFullSyncTask>(syncQueue());
    ASSERT_EQ(syncs.size(), 2u);
    facade().disableDirectory(ofType("PPL"));
    const auto signOuts = operationsOf<DisableDirectoryTask>(syncQueue());
    ASSERT_EQ(signOuts.size(), 1u);
    // The synchronisations are queued as enterprise, then public, so syncs[1] is the public one.
    // Comparing the whole list also proves that the enterprise one is not waited for.
    EXPECT_EQ(signOuts[0]->dependencies(), std::vector<std::shared_ptr<platform::Operation>>{syncs[1]});

    // Without the dependency the sign-out may run at once.
    auto direct = facade().onDisableDirectorySyncDependencyCancelPrint(ofType("ENTERPRISE"), false, false);
    EXPECT_TRUE(direct->dependencies().empty());
    // Cancelled while the queue is still suspended, so it never signs the enterprise directory
    // out. The single status expected below is that of the public sign-out.
    direct->cancel();

    syncQueue().setSuspended(false);
    settle();
    EXPECT_EQ(listener->disableStatuses(), Statuses{1});
    // The synchronisation still reached the service: the sign-out waited for it and did not drop
    // it.
    EXPECT_EQ(sim.requestsTo("/ppl/sync/").size(), 1u);
    EXPECT_FALSE(storedAccount("PPL"));
    EXPECT_TRUE(storedOfType("ENTERPRISE"));  // its sign-out was cancelled
}

// The sign-out cancels the print jobs of its directory type that exist at
// the service; a print task that has no job yet sent nothing to cancel.
TEST_F(FacadeAccountsOperationsTest, SignOutCancelsThePrintJobsOfItsTypeThatExist) {
    giveAccount(ofType("PPL"), "tag-p", true);
    giveAccount(makeEnterprise(), "tag-e", true);
    auto& printQueue = facade().jobPrintQueue();
    // The print tasks must not start, so that the only thing that can happen to them is the
    // cancellation under test.
    printQueue.setSuspended(true);
    // Builds a print operation for a directory type and queues it. With a job id it gets a saved
    // job, as a retry would have; with nullptr it stands for a print that has not been created at
    // the service.
    auto printFor = [&](const char* type, const char* jobId) {
        auto executor = Task::taskExecutorForThisTask<PPLPrintTask>();
        if (jobId) {
            auto job = mainContext()->insertNew<JobInfo>();
            job->setJobId(std::string(jobId));
            EXPECT_TRUE(mainContext()->save());
            executor->taskAs<PPLPrintTask>()->setJob(job);  // a retry knows its job before it starts
        }
        // Apart from the job id, this mark is all that tells a public print from an enterprise one
        // in this test.
        KVLumoraService::markDirectoryType(*executor, ofType(type));
        printQueue.addOperation(executor);
        return executor;
    };
    // The first operation meets both conditions, type and existing job; each of the other two
    // fails just one. Only the first may be cancelled.
    auto publicJob = printFor("PPL", "J-1");
    auto publicNotCreated = printFor("PPL", nullptr);
    auto enterpriseJob = printFor("ENTERPRISE", "J-2");

    facade().disableDirectory(ofType("PPL"));
    EXPECT_TRUE(publicJob->isCancelled());
    EXPECT_FALSE(publicNotCreated->isCancelled());
    EXPECT_FALSE(enterpriseJob->isCancelled());
    // Settling waits for the synchronisation and search queues only, so the suspended print queue
    // does not block it.
    settle();
    EXPECT_EQ(listener->disableStatuses(), Statuses{1});
    // The two survivors are cancelled before the queue resumes, so that neither prints. The queue
    // must be resumed before the wait, which could not end while operations were held in it.
    for (const auto& operation : {publicNotCreated, enterpriseJob}) operation->cancel();
    printQueue.setSuspended(false);
    printQueue.waitUntilAllOperationsAreFinished();
}

TEST_F(FacadeAccountsOperationsTest, SignOutAndWaitReturnsOnceTheSignOutHasEnded) {
    giveAccount(makeEnterprise(), "tag-e", true);
    // There is no settle after this call on purpose: the status, the store and the queue must
    // already show the finished sign-out when it returns.
    facade().disableDirectoryAndWait(ofType("ENTERPRISE"));
    EXPECT_EQ(listener->disableStatuses(), Statuses{1});
    EXPECT_FALSE(storedOfType("ENTERPRISE"));
    EXPECT_TRUE(operationsOf<DisableDirectoryTask>(syncQueue()).empty());
}

TEST_F(FacadeAccountsOperationsTest, CreatedEnterpriseDirectoryCanBeSignedUpAndSignedOut) {
    ASSERT_TRUE(facade().createEnterpriseDirectory(sim.baseUrl()));
    auto enterprise = ofType("ENTERPRISE");
    ASSERT_TRUE(enterprise);
    // The facade is given the bare server address and appends the /gd path itself.
    EXPECT_EQ(enterprise->DirectoryUrl(), sim.baseUrl() + "/gd");
    facade().getNewUserTag(enterprise);
    settle();
    EXPECT_EQ(sim.requestsTo("/gd/auth/").size(), 1u);
    EXPECT_TRUE(storedAccount("ENTERPRISE"));
    // The account was saved by the sign-up task, so the directory is read from the store again
    // before the sign-out.
    facade().disableDirectory(storedOfType("ENTERPRISE"));
    settle();
    // Signing out removes the enterprise directory itself, not just its account.
    EXPECT_FALSE(storedOfType("ENTERPRISE"));
    EXPECT_EQ(listener->disableStatuses(), Statuses{1});
}

TEST_F(FacadeAccountsOperationsTest, ServiceDetailsAndRecommendation) {
    giveAccount(ofType("PPL"), "tag-p", true);
    // The id must be the one the built-in public directory carries, because the facade puts it
    // into the request path checked below.
    serveDirectory("lumoraPPL", "PPL", {{"S1", "Desk", "desk.local"}});
    facade().fetchServiceDataDirectory("S1", ofType("PPL"));
    settle();
    EXPECT_EQ(sim.requestsTo("/ppl/service/search/lumoraPPL/S1").size(), 1u);
    EXPECT_EQ(listener->serviceFetchStatuses().size(), 1u);

    // Suspended so that the recommendation can still be found in the queue before it runs.
    facade().directorySearchQueue().setSuspended(true);
    facade().recommendServiceOnDirectoryNumberOfVotes("S1", ofType("PPL"), -1);
    // On the search queue, so a cancelled search takes it along.
    EXPECT_EQ(operationsOf<RecommendationTask>(facade().directorySearchQueue()).size(), 1u);
    facade().directorySearchQueue().setSuspended(false);
    settle();
    // Taken only after settling, so that it is not held while the tasks talk to the simulator. It
    // is released at the end of the body, before TearDown runs.
    std::lock_guard lock(sim.state().mutex);
    ASSERT_EQ(sim.state().recommendations.size(), 1u);
    EXPECT_EQ(sim.state().recommendations[0].serviceId, "S1");
    // A negative vote must reach the service unchanged.
    EXPECT_EQ(sim.state().recommendations[0].votes, -1);
}

TEST_F(FacadeAccountsOperationsTest, CleanUpCountsAsRunningWhileQueued) {
    EXPECT_FALSE(facade().isCleanUpRunning());
    // With the queue suspended the task cannot start, so a true answer here can only come from its
    // waiting in the queue.
    syncQueue().setSuspended(true);
    facade().cleanupTempFiles();
    EXPECT_TRUE(facade().isCleanUpRunning());
    syncQueue().setSuspended(false);
    settle();
    EXPECT_FALSE(facade().isCleanUpRunning());
}

TEST_F(FacadeAccountsOperationsTest, BlockingQueueHoldsBackWhatChecksForIt) {
    auto plain = platform::Operation::fromFunction([] {});
    // The blocking queue is empty at this point, so the operation gets nothing to wait for.
    facade().CheckForBlockingTask(plain);
    EXPECT_TRUE(plain->dependencies().empty());

    // Without this the blocking operation could finish before the check looks for it, and no
    // dependency would be added.
    facade().blockingTasksQueue().setSuspended(true);
    auto blocking = platform::Operation::fromFunction([] {});
    facade().blockingTasksQueue().addOperation(blocking);
    // This operation is never queued; only the dependency given to it is examined.
    auto held = platform::Operation::fromFunction([] {});
    facade().CheckForBlockingTask(held);
    EXPECT_EQ(held->dependencies(), std::vector<std::shared_ptr<platform::Operation>>{blocking});
    facade().blockingTasksQueue().setSuspended(false);
    facade().blockingTasksQueue().waitUntilAllOperationsAreFinished();
}

}  // namespace
}  // namespace lumora::test
