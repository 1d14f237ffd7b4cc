// The user-tag renewal (renew, then roll over) and the PIN migration that
// runs before the first request of a task, against the cloud simulator.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Connectivity/HttpRequestHeaders.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Tasks/Accounts/PinMigrationTask.h"
#include "Services/Tasks/Accounts/UsertagRenewTask.h"
#include "tests/status/StatusTestSupport.h"

namespace lumora::test {
namespace {

using Tags = std::vector<std::string>;

// Drives the user-tag renewal and the PIN migration through a probe task, then reads the
// simulator's request log, the stored account and the listener. A scripted refusal of the probe's
// request starts a renewal; if that succeeds the probe's request is repeated with the new tag,
// otherwise the probe is cancelled with an error. The migration stands before the probe's first
// request and keeps it from being sent unless the migration succeeds or is not needed. The
// running-renewal flag and the newly issued tags are shared through lumora(), so the tests check
// that both are left as they should be.
class AccountRecoveryTest : public StatusFixture {
protected:
    // The HTTP status is set apart from the cloud status, so a test can pair two that disagree,
    // such as 200 with cloud status 3.
    static SimFault replyFault(int httpStatus, int cloudStatus) {
        SimFault fault = SimFault::cloud(cloudStatus, 0);
        fault.httpStatus = httpStatus;
        return fault;
    }
    // A 404 from something that is not the cloud service.
    static SimFault htmlNotFound() {
        // The body carries no cloud header. That sets it apart from replyFault(404, 3), and the
        // migration cases below expect a different outcome for each.
        SimFault fault = SimFault::replacingBody("<html>not found</html>");
        fault.httpStatus = 404;
        return fault;
    }
    // A renewal reply whose header has no info tag 11 (or a given one).
    static SimFault renewalReply(std::optional<std::string> newTag) {
        // Three shapes are possible: no tag entry for nullopt, an entry with empty text for "",
        // and an entry with the given tag.
        CloudHeader header;
        if (newTag) {
            header.infoTags.emplace_back(11, *newTag);
        }
        SimFault fault = SimFault::replacingBody(renderCloudReply(header, ""));
        // 201 is the status a renewal must have, so with this reply the tag alone decides whether
        // it succeeds.
        fault.httpStatus = 201;
        return fault;
    }
};

// ---- renewal ----------------------------------------------------------------

TEST_F(AccountRecoveryTest, RenewalRenewsRollsOverAndStoresTheTag) {
    auto directory = makeDirectory({});
    // Answers only the probe's first request; the repeat after the renewal gets the simulator's
    // normal reply.
    script({reply(403, 14, {{15, ""}})});
    auto executor = makeProbe(directory);
    executor->start();

    const auto renewals = sim.requestsTo("/ppl/auth/renew/");
    const auto rollovers = sim.requestsTo("/ppl/auth/rollover/");
    ASSERT_EQ(renewals.size(), 1u);
    ASSERT_EQ(rollovers.size(), 1u);
    EXPECT_EQ(renewals[0].method, "PUT");
    // Both calls still carry the old tag; the rollover names the new one.
    EXPECT_EQ(renewals[0].header("X-Lumora-UserTag"), "tag-1");
    EXPECT_EQ(rollovers[0].method, "POST");
    EXPECT_EQ(rollovers[0].header("X-Lumora-UserTag"), "tag-1");
    EXPECT_EQ(rollovers[0].body, "usertag=renewed-1");
    // Two probe requests went out: the refused one with the old tag and its repeat with the new
    // one.
    EXPECT_EQ(probeTags(), (Tags{"tag-1", "renewed-1"}));
    EXPECT_FALSE(executor->isCancelled());
    // The new tag is kept in two places, the stored account and the shared state for the
    // directory, and both must agree.
    EXPECT_EQ(storedAccount(directory)->UserTag(), "renewed-1");
    EXPECT_EQ(lumora().currentUserTagForDirectory(*directory->DirectoryId()), "renewed-1");
    EXPECT_FALSE(lumora().isRenewingUsertag());
    // A renewal tells no listener.
    EXPECT_TRUE(listener->authorizationStatuses().empty());
}

// Each case breaks one step of the renewal, and the outcome must be the same for all of them: no
// repeat, an error, and the old tag kept.
TEST_F(AccountRecoveryTest, FailedRenewalFailsTheTaskAndKeepsTheOldTag) {
    struct Case {
        const char* name;
        std::optional<SimFault> renewFault;
        std::optional<SimFault> rolloverFault;
        bool rolloverSent;
    };
    // The two calls expect different success codes, 201 for the renewal and 200 for the rollover,
    // so each is also tried with the other's code. The last field tells whether the renewal got
    // far enough to send a rollover.
    const std::vector<Case> cases = {
        {"renewal refused", replyFault(500, 3), std::nullopt, false},
        {"renewal 200 instead of 201", replyFault(200, 0), std::nullopt, false},
        {"renewal without info tag 11", renewalReply(std::nullopt), std::nullopt, false},
        {"renewal with an empty tag", renewalReply(""), std::nullopt, false},
        {"rollover 201 instead of 200", std::nullopt, replyFault(201, 0), true},
        {"rollover refused", std::nullopt, replyFault(500, 3), true},
        {"renewal connection dropped", SimFault::droppingAfter(0), std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulator is shared by the cases, so the log is emptied before each one is counted.
        sim.clearLog();
        auto directory = makeDirectory({});
        if (c.renewFault) sim.scriptFault("/ppl/auth/renew/", *c.renewFault);
        if (c.rolloverFault) sim.scriptFault("/ppl/auth/rollover/", *c.rolloverFault);
        script({reply(403, 14, {{15, ""}})});
        auto executor = makeProbe(directory);
        executor->start();

        // Compares two truth values, so it fails both when a rollover is missing and when one is
        // sent after a failed renewal.
        EXPECT_EQ(sim.requestsTo("/ppl/auth/rollover/").empty(), !c.rolloverSent);
        EXPECT_EQ(probeTags(), Tags{"tag-1"});
        EXPECT_TRUE(executor->cancelWithError());
        // The probe must hear of its cancelling exactly once, although the failure arose in the
        // renewal and not in its own code.
        EXPECT_EQ(probe(executor).count("onCancelingTask"), 1);
        EXPECT_EQ(storedAccount(directory)->UserTag(), "tag-1");
        // In the rollover cases the service had already issued a new tag. It must not be published
        // before the rollover succeeds, or other tasks would pick up a tag that was never put in
        // force.
        EXPECT_FALSE(lumora().currentUserTagForDirectory(*directory->DirectoryId()));
        // The flag must be released on failure too, because a renewal does not start while it is
        // set.
        EXPECT_FALSE(lumora().isRenewingUsertag());
    }
}

TEST_F(AccountRecoveryTest, RolloverSendsTheTagExactlyAsIssued) {
    auto directory = makeDirectory({});
    // The plus sign, slash, equals sign, ampersand and blank are characters that form encoding
    // would change, so any encoding of the body would show.
    sim.scriptFault("/ppl/auth/renew/", renewalReply("a+b/c=d&e f"));
    script({reply(403, 14, {{15, ""}})});
    auto executor = makeProbe(directory);
    executor->start();
    const auto rollovers = sim.requestsTo("/ppl/auth/rollover/");
    ASSERT_EQ(rollovers.size(), 1u);
    EXPECT_EQ(rollovers[0].body, "usertag=a+b/c=d&e f");
}

TEST_F(AccountRecoveryTest, RenewalStartsOnlyWhenTheFlagIsFree) {
    auto directory = makeDirectory({});
    // Stands in for a renewal running elsewhere; the task under test is then started directly,
    // without a probe.
    lumora().setIsRenewingUsertag(true);
    auto renewal = Task::taskExecutorForThisTask<UsertagRenewTask>();
    renewal->task()->setDirectory(directory);
    renewal->start();
    const auto task = renewal->taskAs<UsertagRenewTask>();
    // The task tells "another one is running" apart from a plain failure, so both answers are
    // checked.
    EXPECT_TRUE(task->otherRenewalRunning());
    EXPECT_FALSE(task->success());
    EXPECT_TRUE(sim.requestsTo("/ppl/auth/").empty());
    // Someone else's flag is left alone.
    EXPECT_TRUE(lumora().isRenewingUsertag());
}

TEST_F(AccountRecoveryTest, RenewalStartedAfterAnotherEndedUsesItsTagAndSendsNothing) {
    // The other renewal finished between this task's look at the issued tag
    // and its own start: the account in this context still has the old tag.
    auto directory = makeDirectory({});
    // Publishes a newer tag while the stored account still has "tag-1". The task must notice the
    // difference at its start and adopt the published tag.
    lumora().setCurrentUserTagForDirectory("renewed-0", directory->DirectoryId());
    auto renewal = Task::taskExecutorForThisTask<UsertagRenewTask>();
    renewal->task()->setDirectory(directory);
    renewal->start();
    const auto task = renewal->taskAs<UsertagRenewTask>();
    EXPECT_TRUE(task->success());
    EXPECT_FALSE(task->otherRenewalRunning());
    EXPECT_TRUE(sim.requestsTo("/ppl/auth/").empty());
    ASSERT_TRUE(renewal->getUserAccount());
    // This is the account as the executor holds it, not a fresh read from the store.
    EXPECT_EQ(renewal->getUserAccount()->UserTag(), "renewed-0");
    EXPECT_FALSE(lumora().isRenewingUsertag());
}

TEST_F(AccountRecoveryTest, PartnerRenewalUpdatesThePublicAccount) {
    auto publicDirectory = makeDirectory({});
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    // The partner gets no account of its own, only a link to the public directory, so its requests
    // have to use that directory's account and tag.
    auto partner = context->insertNew<LMDirectory>();
    partner->setDirectoryId("status-renew-partner");
    partner->setType("PARTNER");
    partner->setDirectoryUrl("https://partner.example.com");
    // The public directory comes from another context, so its counterpart in this one is linked.
    partner->addDirectoryObject(context->sameObject(publicDirectory));
    ASSERT_TRUE(context->save());

    script({reply(403, 14, {{15, ""}})});
    auto executor = makeProbe(partner);
    executor->start();
    EXPECT_EQ(probeTags(), (Tags{"tag-1", "renewed-1"}));
    EXPECT_EQ(storedAccount(publicDirectory)->UserTag(), "renewed-1");
    // The tag belongs to the public directory, whose account it is.
    EXPECT_EQ(lumora().currentUserTagForDirectory(*publicDirectory->DirectoryId()), "renewed-1");
}

// ---- PIN migration ------------------------------------------------------------

TEST_F(AccountRecoveryTest, MigrationRunsOnceBeforeTheFirstRequest) {
    // The mixed-case address matters: the hash checked below is of the address as written, so
    // lowering its case first would give a different value.
    auto directory = makeDirectory({.email = "Someone@Example.com", .pinMigrated = false});
    auto executor = makeProbe(directory);
    executor->start();

    const auto migrations = sim.requestsTo("/ppl/auth/migration/");
    ASSERT_EQ(migrations.size(), 1u);
    EXPECT_EQ(migrations[0].method, "POST");
    EXPECT_TRUE(migrations[0].body.empty());
    EXPECT_EQ(migrations[0].header("X-Lumora-PINTag"), StringHelper::MD5String("Someone@Example.com"));
    EXPECT_EQ(migrations[0].header("X-Lumora-PINTag")->size(), 32u);
    // The new PIN is the identifier kept in the user defaults, so both must be the same text.
    EXPECT_EQ(migrations[0].header("X-Lumora-NewPIN"),
              platform::UserDefaults::standardUserDefaults().stringForKey(
                  HttpRequestHeaders::kIdentifierForVendorKey));
    EXPECT_EQ(migrations[0].header("X-Lumora-UserTag"), "tag-1");
    {
        // The simulator's state is shared with its own threads, so it is read under its lock.
        std::lock_guard lock(sim.state().mutex);
        EXPECT_EQ(sim.state().accountsByTag["tag-1"].pin, migrations[0].header("X-Lumora-NewPIN"));
    }
    // Migration first, then the task's own request.
    const auto all = sim.requests();
    // Exactly two requests, so neither the migration nor the probe's own request was repeated.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].path, kProbePath);
    EXPECT_FALSE(executor->isCancelled());
    EXPECT_EQ(storedAccount(directory)->pinMigrated(), true);

    // A second task on the same directory finds the account marked as migrated and goes straight
    // to its own request.
    sim.clearLog();
    makeProbe(directory)->start();
    EXPECT_TRUE(sim.requestsTo("/ppl/auth/migration/").empty());
}

TEST_F(AccountRecoveryTest, MigrationOutcomes) {
    struct Case {
        const char* name;
        std::optional<SimFault> fault;
        int status;  // 0 migrated, 1 failed, 2 refused
    };
    // A cloud reply with HTTP 404 is a refusal whatever its cloud status, and so is cloud status 1
    // with 500 or 403. The rest are failures: status 3 is refused with 404 but only failed with
    // 500, and a 404 page without a cloud header is a failure as well.
    const std::vector<Case> cases = {
        {"200/Ok", std::nullopt, PinMigrationTask::kMigrated},
        {"404 with any status", replyFault(404, 3), PinMigrationTask::kRefused},
        {"500/Unauthorized", replyFault(500, 1), PinMigrationTask::kRefused},
        {"403/Unauthorized", replyFault(403, 1), PinMigrationTask::kRefused},
        {"500/ServerError", replyFault(500, 3), PinMigrationTask::kFailed},
        {"200/ServerError", replyFault(200, 3), PinMigrationTask::kFailed},
        {"connection dropped", SimFault::droppingAfter(0), PinMigrationTask::kFailed},
        {"404 page that is no cloud reply", htmlNotFound(), PinMigrationTask::kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearLog();
        auto directory = makeDirectory({.pinMigrated = false});
        if (c.fault) sim.scriptFault("/ppl/auth/migration/", *c.fault);
        // The listener collects across the cases, so each one is judged by how many notifications
        // it adds.
        const auto authorizationBefore = listener->authorizationStatuses().size();
        auto executor = makeProbe(directory);
        executor->start();

        const bool migrated = c.status == PinMigrationTask::kMigrated;
        EXPECT_EQ(sim.requestsTo(kProbePath).size(), migrated ? 1u : 0u);
        EXPECT_EQ(executor->isCancelled(), !migrated);
        // A failure and a refusal both cancel the probe, but only a failure counts as an error.
        EXPECT_EQ(executor->cancelWithError(), c.status == PinMigrationTask::kFailed);
        const auto account = storedAccount(directory);
        // A refusal removes the account and tells the listeners once that the user tag was reset.
        if (c.status == PinMigrationTask::kRefused) {
            EXPECT_FALSE(account);
            EXPECT_EQ(listener->authorizationStatuses().size(), authorizationBefore + 1);
            EXPECT_EQ(listener->authorizationStatuses().back(), PPLAuthorizationStatus::UserTagReset);
        } else {
            ASSERT_TRUE(account);
            // A failed migration, for whatever reason, is not recorded.
            EXPECT_EQ(account->pinMigrated().value_or(false), migrated);
            // Success and failure both pass without an authorization notification; only a refusal
            // is announced.
            EXPECT_EQ(listener->authorizationStatuses().size(), authorizationBefore);
        }
    }
}

TEST_F(AccountRecoveryTest, MigrationIsSkippedWhereThereIsNothingToMigrate) {
    struct Case {
        const char* name;
        DirectorySetup setup;
        bool markedMigrated;
    };
    // An account without an e-mail address has nothing to hash, so it is marked as migrated
    // without a request. The enterprise account is skipped but stays unmarked.
    const std::vector<Case> cases = {
        {"enterprise directory", {.type = "ENTERPRISE", .pinMigrated = false}, false},
        {"directory without account", {.userTag = std::nullopt}, false},
        {"account already migrated", {.pinMigrated = true}, true},
        {"account without e-mail", {.email = "", .pinMigrated = false}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearLog();
        auto directory = makeDirectory(c.setup);
        auto executor = makeProbe(directory);
        executor->start();
        // Both path prefixes are checked, since an enterprise directory's requests go out under
        // "/gd/".
        EXPECT_TRUE(sim.requestsTo("/ppl/auth/migration/").empty());
        EXPECT_TRUE(sim.requestsTo("/gd/auth/migration/").empty());
        // Skipping the migration must not hold back the probe's own request.
        EXPECT_EQ(sim.requestsTo(kProbePath).size(), 1u);
        // The case without an account has no mark to compare, so its expected value is not used.
        if (auto account = storedAccount(directory)) {
            EXPECT_EQ(account->pinMigrated().value_or(false), c.markedMigrated);
        }
    }
}

TEST_F(AccountRecoveryTest, MigrationTaskNeverMigratesItself) {
    auto directory = makeDirectory({.pinMigrated = false});
    auto migration = Task::taskExecutorForThisTask<PinMigrationTask>();
    migration->task()->setDirectory(directory);
    migration->start();
    // The migration is a task itself, so the check made before a task's first request must leave
    // it out. Otherwise it would start another migration, and more than one request would show.
    EXPECT_EQ(sim.requestsTo("/ppl/auth/migration/").size(), 1u);
    EXPECT_EQ(migration->taskAs<PinMigrationTask>()->statusMigration(), PinMigrationTask::kMigrated);
}

TEST_F(AccountRecoveryTest, AccountTasksWithoutDirectoryEndQuietly) {
    auto migration = Task::taskExecutorForThisTask<PinMigrationTask>();
    migration->start();
    // With no directory there is nothing to work on: the task is cancelled without an error and
    // sends no request.
    EXPECT_TRUE(migration->isCancelled());
    EXPECT_FALSE(migration->cancelWithError());
    EXPECT_TRUE(sim.requests().empty());
}

}  // namespace
}  // namespace lumora::test
