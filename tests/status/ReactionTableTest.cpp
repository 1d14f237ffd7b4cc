// The executor's reaction to each pair of HTTP status and cloud status, one
// row per line of its reaction table, against the cloud simulator.
#include <chrono>

#include "tests/status/StatusTestSupport.h"

namespace lumora::test {
namespace {

using Tags = std::vector<std::string>;
using A = PPLAuthorizationStatus;
using Statuses = std::vector<A>;
using Numbers = std::vector<std::int32_t>;

// Most tests here script the simulator's replies, run one probe task by calling start() directly,
// and then check the tags it sent, the hooks it ran, what the listener heard and what the store
// still holds.
class ReactionTableTest : public StatusFixture {};

// Says for which directory tag-2 is made the current tag before the task starts. With None no
// current tag is set, so a refused task has no newer one to fall back on.
enum class IssuedTag { None, ForThisDirectory, ForOtherDirectory };

// One reply and the state it meets, followed by what the task must then have done. The table fills
// it with designated initializers, which C++ accepts only in the order of declaration, so moving a
// field here can break the rows that name it.
struct Row {
    const char* name = "";
    // Only this first reply is scripted. In the rows that retry, the second attempt gets the
    // simulator's unscripted answer, with which the task is expected to finish.
    SimReply first = {};
    std::string type = "PPL";
    bool renewing = false;
    IssuedTag issued = IssuedTag::None;
    bool serviceReset = false;
    bool activation = false;
    // What must follow.
    Tags tagsSent;
    bool cancelled = false;
    bool withError = false;
    Statuses authorization = {};
    bool accountKept = true;
    // Compared only while the account exists, so rows that expect its removal can leave the
    // default standing.
    std::optional<std::string> storedTag = std::string("tag-1");
    // One in the rows whose task finishes, zero in those that are cancelled. It stays one when two
    // requests are sent, since the first reply is dropped for the retry and not taken in.
    int beforeSaving = 0;
    // True when the task must have held back at least five seconds before its retry. The check is
    // an equality, so a row without it fails if the task does wait.
    bool waited = false;
};

TEST_F(ReactionTableTest, EveryRowReactsAsTheTableSays) {
    const Tags once{"tag-1"};
    const Tags twice{"tag-1", "tag-1"};
    // A 403 with status 14 can take two paths: with info tag 15 in the reply the tag is renewed
    // and the request goes again, without it the account is reset. A renewal already running
    // changes both, to a wait and retry in the first case and a bare cancel in the second. The
    // activation request is not reset for status 14 or 1 but reads on.
    const std::vector<Row> rows = {
        {.name = "401/UserTagNeedsActivation tells the listeners and stops",
         .first = reply(401, 10),
         .tagsSent = once,
         .cancelled = true,
         .authorization = {A::UserTagNotActivated}},
        {.name = "401 with another status reads on",
         .first = reply(401, 3),
         .tagsSent = once,
         .beforeSaving = 1},
        {.name = "ServiceReset stops job creation",
         .first = reply(403, 9),
         .serviceReset = true,
         .tagsSent = once,
         .cancelled = true},
        {.name = "ServiceReset lets any other task read on",
         .first = reply(301, 9),
         .tagsSent = once,
         .beforeSaving = 1},
        {.name = "expired tag while a renewal runs waits and retries",
         .first = reply(403, 14, {{15, ""}}),
         .renewing = true,
         .tagsSent = twice,
         .beforeSaving = 1,
         .waited = true},
        {.name = "expired tag renews and retries with the new tag",
         .first = reply(403, 14, {{15, ""}}),
         .tagsSent = {"tag-1", "renewed-1"},
         .storedTag = "renewed-1",
         .beforeSaving = 1},
        {.name = "AuthenticationReset resets the public account",
         .first = reply(403, 14),
         .tagsSent = once,
         .cancelled = true,
         .authorization = {A::UserTagReset},
         .accountKept = false},
        {.name = "AuthenticationReset resets the enterprise account",
         .first = reply(403, 14),
         .type = "ENTERPRISE",
         .tagsSent = once,
         .cancelled = true,
         .authorization = {A::EnterpriseUserTagReset},
         .accountKept = false},
        {.name = "AuthenticationReset during a renewal only cancels",
         .first = reply(403, 14),
         .renewing = true,
         .tagsSent = once,
         .cancelled = true},
        {.name = "AuthenticationReset of the activation request reads on",
         .first = reply(403, 14),
         .activation = true,
         .tagsSent = once,
         .beforeSaving = 1},
        {.name = "Unauthorized while a renewal runs waits and retries",
         .first = reply(403, 1),
         .renewing = true,
         .tagsSent = twice,
         .beforeSaving = 1,
         .waited = true},
        {.name = "Unauthorized takes the newer tag of its directory",
         .first = reply(403, 1),
         .issued = IssuedTag::ForThisDirectory,
         .tagsSent = {"tag-1", "tag-2"},
         .storedTag = "tag-2",
         .beforeSaving = 1},
        {.name = "Unauthorized never takes another directory's tag",
         .first = reply(403, 1),
         .issued = IssuedTag::ForOtherDirectory,
         .tagsSent = once,
         .cancelled = true,
         .authorization = {A::UserTagReset},
         .accountKept = false},
        {.name = "Unauthorized resets the account",
         .first = reply(403, 1),
         .tagsSent = once,
         .cancelled = true,
         .authorization = {A::UserTagReset},
         .accountKept = false},
        {.name = "Unauthorized of the activation request reads on",
         .first = reply(403, 1),
         .activation = true,
         .tagsSent = once,
         .beforeSaving = 1},
        {.name = "403 with another status reads on",
         .first = reply(403, 12),
         .tagsSent = once,
         .beforeSaving = 1},
        {.name = "RedirectionRequested stops with an error",
         .first = reply(301, 8, {{4, "http://127.0.0.1:1/ppl"}}),
         .tagsSent = once,
         .cancelled = true,
         .withError = true},
        {.name = "any other pair reads on", .first = reply(500, 3), .tagsSent = once, .beforeSaving = 1},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim.clearLog();
        auto directory = makeDirectory({.type = row.type});
        knowAccount("tag-2");
        if (row.issued == IssuedTag::ForThisDirectory) {
            lumora().setCurrentUserTagForDirectory("tag-2", directory->DirectoryId());
        } else if (row.issued == IssuedTag::ForOtherDirectory) {
            lumora().setCurrentUserTagForDirectory("tag-2", std::string("another-directory"));
        }
        // Only the flag is raised; the row starts no renewal behind it and does not lower it until
        // its checks are done. A waiting task therefore runs out its wait and goes again with the
        // same tag-1.
        lumora().setIsRenewingUsertag(row.renewing);
        // The listener keeps its records from row to row. Remembering the length here lets the
        // check below compare only what was added: with two earlier entries, it starts from the
        // third.
        const auto authorizationBefore = listener->authorizationStatuses().size();
        const auto started = elapsed();

        script({row.first});
        auto executor = makeProbe(directory);
        probe(executor).serviceReset = row.serviceReset;
        probe(executor).activation = row.activation;
        // The probe's flags have to be set before this call. The checks follow it without any
        // wait, so they rely on start() returning only once the task, retry included, is over.
        executor->start();

        EXPECT_EQ(probeTags(), row.tagsSent);
        EXPECT_EQ(executor->isCancelled(), row.cancelled);
        EXPECT_EQ(executor->cancelWithError(), row.withError);
        // The canceling hook goes with a cancel that carries an error. A row cancelled by a reset
        // expects neither this hook nor the finishing one below.
        EXPECT_EQ(probe(executor).count("onCancelingTask"), row.withError ? 1 : 0);
        EXPECT_EQ(probe(executor).count("onFinishingTask"), row.cancelled ? 0 : 1);
        EXPECT_EQ(probe(executor).count("onBeforeSavingData"), row.beforeSaving);
        const auto authorization = listener->authorizationStatuses();
        EXPECT_EQ(Statuses(authorization.begin() + static_cast<std::ptrdiff_t>(authorizationBefore),
                           authorization.end()),
                  row.authorization);
        const auto account = storedAccount(directory);
        EXPECT_EQ(static_cast<bool>(account), row.accountKept);
        if (account) {
            EXPECT_EQ(account->UserTag(), row.storedTag);
        }
        EXPECT_EQ(elapsed() - started >= std::chrono::seconds(5), row.waited);

        lumora().setIsRenewingUsertag(false);
        // A row with IssuedTag::None does not touch the current tag, so without this line it could
        // run with the tag-2 of an earlier row and retry where a reset is expected.
        lumora().setCurrentUserTag(std::nullopt);
    }
}

TEST_F(ReactionTableTest, ResetSignsTheDirectoryOutAndKeepsAPartnersPublicAccount) {
    // A partner directory sends its public directory's tag, but a reset
    // deletes only an account of its own.
    auto publicDirectory = makeDirectory({});
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    auto partner = context->insertNew<LMDirectory>();
    partner->setDirectoryId("status-partner");
    partner->setType("PARTNER");
    partner->setDirectoryUrl(sim.baseUrl() + "/ppl");
    partner->addDirectoryObject(context->sameObject(publicDirectory));
    ASSERT_TRUE(context->save());

    script({reply(403, 1)});
    auto executor = makeProbe(partner);
    executor->start();

    EXPECT_EQ(probeTags(), Tags{"tag-1"});
    EXPECT_TRUE(executor->isCancelled());
    EXPECT_EQ(listener->authorizationStatuses(), Statuses{A::UserTagReset});
    EXPECT_EQ(listener->disableStatuses(), Numbers{1});
    ASSERT_TRUE(storedAccount(publicDirectory));
    EXPECT_EQ(storedAccount(publicDirectory)->UserTag(), "tag-1");
}

TEST_F(ReactionTableTest, PublicResetRemovesTheAccountButKeepsTheDirectory) {
    auto directory = makeDirectory({});
    script({reply(403, 14)});
    auto executor = makeProbe(directory);
    executor->start();
    EXPECT_EQ(listener->disableStatuses(), Numbers{1});
    ASSERT_TRUE(stored(directory));
    EXPECT_FALSE(stored(directory)->UserAccount());
}

// tag-1 is refused, the task finds tag-2 recorded for the same directory and goes again with it.
// When that is refused too there is no newer tag left, so the second 403/1 ends in the reset that
// the first would have brought without tag-2.
TEST_F(ReactionTableTest, NewerTagIsTriedOnceThenTheAccountIsReset) {
    auto directory = makeDirectory({});
    lumora().setCurrentUserTagForDirectory("tag-2", directory->DirectoryId());
    script({reply(403, 1), reply(403, 1)});
    auto executor = makeProbe(directory);
    executor->start();
    EXPECT_EQ(probeTags(), (Tags{"tag-1", "tag-2"}));
    EXPECT_TRUE(executor->isCancelled());
    EXPECT_FALSE(executor->cancelWithError());
    EXPECT_EQ(listener->authorizationStatuses(), Statuses{A::UserTagReset});
    EXPECT_FALSE(storedAccount(directory));
}

TEST_F(ReactionTableTest, ARetryAskedOnTheLastAttemptFailsTheTask) {
    // A renewal that never ends: both attempts wait, and the second cannot
    // be followed by a third, so the task fails instead of finishing with
    // its reply unread.
    auto directory = makeDirectory({});
    lumora().setIsRenewingUsertag(true);
    script({reply(403, 1), reply(403, 1)});
    auto executor = makeProbe(directory);
    executor->start();
    EXPECT_EQ(probeTags(), (Tags{"tag-1", "tag-1"}));
    EXPECT_TRUE(executor->cancelWithError());
    EXPECT_EQ(probe(executor).count("onCancelingTask"), 1);
    EXPECT_EQ(probe(executor).count("onFinishingTask"), 0);
    EXPECT_EQ(probe(executor).count("onAfterDataParsing"), 0);
    EXPECT_GE(elapsed(), std::chrono::seconds(10));
    // Running out of attempts is a failure of the task, not a verdict on the tag, so the account
    // has to stay.
    ASSERT_TRUE(storedAccount(directory));
}

// A subscriber takes its pair over entirely.
class Subscriber : public TaskProtocol {
public:
    std::optional<bool> answer;
    int calls = 0;
    std::optional<bool> handleHttpPplStatus(PPLResponseMessage&) override {
        ++calls;
        return answer;
    }
};

TEST_F(ReactionTableTest, SubscribedPairsSkipTheExecutorsOwnReaction) {
    struct Case {
        const char* name;
        std::optional<bool> answer;  // nothing: the subscriber lacks the hook
        bool cancelled;
    };
    for (const auto& c :
         {Case{"without the hook the parse goes on", std::nullopt, false},
          Case{"no lets the parse go on", false, false}, Case{"yes stops the parse", true, true}}) {
        SCOPED_TRACE(c.name);
        auto directory = makeDirectory({});
        // The executor is handed only this object's address. Declared first, the subscriber is
        // destroyed after the local executor pointer.
        Subscriber subscriber;
        subscriber.answer = c.answer;
        script({reply(403, 1)});
        auto executor = makeProbe(directory);
        // Registered before start() for exactly the pair scripted above. Unsubscribed, a 403/1
        // would reset the account, as the table test expects, so the kept account and the silent
        // listener below show that this reaction was skipped.
        executor->subscribeToStatusHttpAndPpl(&subscriber, 403, PPLResponseStatus::Unauthorized);
        executor->start();
        EXPECT_EQ(subscriber.calls, 1);
        EXPECT_EQ(executor->isCancelled(), c.cancelled);
        EXPECT_FALSE(executor->cancelWithError());
        EXPECT_EQ(probe(executor).count("onParsingError"), 0);
        // Never the executor's reset.
        EXPECT_TRUE(storedAccount(directory));
        EXPECT_TRUE(listener->authorizationStatuses().empty());
    }
}

// The key is the decimal HTTP code, a bar and the name of the cloud status, not its number, so a
// different spelling of the name gives a different key.
TEST_F(ReactionTableTest, SubscriptionKeyNamesTheCloudStatus) {
    EXPECT_EQ(TaskExecutor::createConnectionResponseKeyPplStatus(403, PPLResponseStatus::OperationNotAllowed),
              "403|OperationNotAllowed");
    EXPECT_EQ(TaskExecutor::createConnectionResponseKeyPplStatus(200, PPLResponseStatus::Ok), "200|Ok");
}

}  // namespace
}  // namespace lumora::test
