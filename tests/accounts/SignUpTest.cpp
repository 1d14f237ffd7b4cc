// Sign-up, activation request, activation and the tag check against the
// simulated service: what is stored, what is sent, what the listeners hear.
#include <gtest/gtest.h>

#include <functional>

#include "Services/Helpers/StringHelper.h"
#include "Services/Tasks/Accounts/GetUserTagTask.h"
#include "Services/Tasks/Accounts/UserTagActivationRequestTask.h"
#include "Services/Tasks/Accounts/UserTagActivationTask.h"
#include "Services/Tasks/Accounts/UserTagStatusCheckTask.h"
#include "tests/accounts/AccountsFixture.h"

namespace lumora::test {
namespace {

using A = PPLAuthorizationStatus;
using SignUpStatuses = std::vector<A>;

// A reply of the given HTTP status with these info tags (type, data).
SimFault replyWith(int httpStatus, int cloudStatus, std::vector<std::pair<int, std::string>> tags = {}) {
    // The HTTP status and the status in the cloud header are set independently, so a test can pair
    // a 201 with a refusal, or a 403 with a particular reason.
    CloudHeader header;
    header.statusCode = cloudStatus;
    header.infoTags = std::move(tags);
    SimFault fault = SimFault::replacingBody(renderCloudReply(header, ""));
    // Set after the fault is built, since replacingBody is given only the body.
    fault.httpStatus = httpStatus;
    return fault;
}

// Tests the account tasks one by one and then in sequence. The helpers save an account in a known
// state, a task runs against the simulator or a scripted reply, and the outcome is read from three
// sides: the listener's statuses, the stored account and the simulator's request log. The log and
// the listener add up over a test, so loops that check them per case clear them.
class SignUpTest : public AccountsTest {
protected:
    // Null stands for a missing directory as well as for a directory without account, so a check
    // for a removed account holds in both cases.
    std::shared_ptr<UserAccount> storedAccount(const std::string& type = "PPL") {
        auto directory = ofType(type);
        return directory ? directory->UserAccount() : nullptr;
    }
    // The public directory with an account, saved.
    std::shared_ptr<LMDirectory> signedUpPpl(const std::string& tag = "tag-a", bool activated = false) {
        auto context = newContext();
        auto directory = ppl(context);
        giveAccount(directory, tag, activated, context);
        EXPECT_TRUE(context->save());
        return directory;
    }
    std::shared_ptr<LMDirectory> signedUpEnterprise(const std::string& tag = "tag-e") {
        auto context = newContext();
        auto directory = makeEnterprise(context);
        // The enterprise account starts out not activated. The public helper leaves that choice to
        // the caller.
        giveAccount(directory, tag, false, context);
        EXPECT_TRUE(context->save());
        return directory;
    }
};

// The simulator decides whether a new tag is already active, and both the reported status and the
// stored flag must follow it. The second round signs up again over the account of the first.
TEST_F(SignUpTest, NewTagIsStoredInANewAccountAndReported) {
    struct Case {
        bool activatedBySimulator;
        A status;
    };
    for (const auto& c : {Case{false, A::UserTagNotActivated}, Case{true, A::UserTagActivated}}) {
        SCOPED_TRACE(c.activatedBySimulator);
        sim.state().issueActivatedTags = c.activatedBySimulator;
        listener->clear();
        auto executor = run<GetUserTagTask>(ofType("PPL"));
        EXPECT_EQ(listener->authorizationStatuses(), SignUpStatuses{c.status});
        ASSERT_EQ(listener->authorizations().size(), 1u);
        EXPECT_EQ(listener->authorizations()[0]->directory()->DirectoryId(), "lumoraPPL");
        EXPECT_EQ(listener->authorizations()[0]->responseMessage(), nullptr);
        auto account = storedAccount();
        ASSERT_TRUE(account);
        // The expected tag is built from the simulator's own count of issued tags, so each round
        // expects a different one.
        const auto tag = "tag-" + std::to_string(sim.state().issuedUserTags);
        EXPECT_EQ(account->UserTag(), tag);
        EXPECT_EQ(account->IsActivated(), c.activatedBySimulator);
        EXPECT_EQ(account->pinMigrated(), true);
        // The shared service must hand out the new tag at once, not the one from before the
        // sign-up.
        EXPECT_EQ(KVLumoraService::sharedKVLumoraService().currentUserTag(), tag);
        // A repeated sign-up replaces the account: one row, the new tag.
        EXPECT_EQ(countOf("UserAccounts"), 2u);  // the Wi-Fi directory's and this one
    }
    const auto requests = sim.requestsTo("/ppl/auth/");
    // One request for each round of the loop.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].path, "/ppl/auth/");
    EXPECT_EQ(requests[0].query, "");
}

// A sign-up counts only with HTTP 201 and cloud status 0; otherwise the old account stays as it
// was. Once it counts, the account is replaced even if no usable tag came, and the error is then
// reported over an account without a tag.
TEST_F(SignUpTest, RepliesOtherThanACreatedTagStoreAsTheySay) {
    struct Case {
        const char* name;
        SimFault fault;
        A status;
        bool accountReplaced;
        std::optional<std::string> tag;
        std::optional<bool> activated;
    };
    // Tag type 10 brings an active tag and type 11 one that still needs activation. If both come,
    // the last one decides both tag and flag: 10 then 11 stores t-second as not activated, 11 then
    // 10 stores it as activated.
    const Case cases[] = {
        {"200 is not a sign-up", replyWith(200, 0, {{11, "t-200"}}), A::ErrorRequestingUserTag, false,
         "tag-old", false},
        {"201 refused by the service", replyWith(201, 3, {{11, "t-3"}}), A::ErrorRequestingUserTag, false,
         "tag-old", false},
        {"201 without tag", replyWith(201, 0), A::ErrorRequestingUserTag, true, std::nullopt, std::nullopt},
        {"later tag wins", replyWith(201, 0, {{10, "t-first"}, {11, "t-second"}}), A::UserTagNotActivated,
         true, "t-second", false},
        {"later tag wins the other way", replyWith(201, 0, {{11, "t-first"}, {10, "t-second"}}),
         A::UserTagActivated, true, "t-second", true},
        {"unknown tag only marks the migration", replyWith(201, 0, {{99, "x"}}), A::ErrorRequestingUserTag,
         true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store, because an earlier one may have replaced the
        // account. The wipe takes the directories too, so they are created again before the
        // account is given.
        wipeStore();
        auto context = newContext();
        KVLumoraService::createBuiltInDirectories(context);
        // The directory created anew does not point to the simulator until this is set.
        ppl(context)->setDirectoryUrl(sim.baseUrl() + "/ppl");
        giveAccount(ppl(context), "tag-old", false, context);
        ASSERT_TRUE(context->save());
        listener->clear();
        sim.scriptFault("/ppl/auth/", c.fault);
        run<GetUserTagTask>(ofType("PPL"));
        EXPECT_EQ(listener->authorizationStatuses(), SignUpStatuses{c.status});
        auto account = storedAccount();
        ASSERT_TRUE(account);
        EXPECT_EQ(account->UserTag(), c.tag);
        EXPECT_EQ(account->IsActivated(), c.activated);
        if (c.accountReplaced) {
            // The case name takes part in this check: a name containing "without" expects no
            // migration mark. Renaming a case can therefore change what is expected. Any info tag
            // sets the mark, even the unknown type 99, but a reply with no tags leaves it unset.
            EXPECT_EQ(account->pinMigrated(), std::string(c.name).find("without") == std::string::npos
                                                  ? std::optional<bool>(true)
                                                  : std::nullopt);
        } else {
            EXPECT_EQ(account->pinMigrated(), true);  // the old account, untouched
        }
    }
}

TEST_F(SignUpTest, FailedExchangeReportsErrorAndKeepsTheAccount) {
    signedUpPpl("tag-old");
    // The connection breaks off inside the reply, so there is no status to judge.
    sim.scriptFault("/ppl/auth/", SimFault::droppingAfter(5));
    auto executor = run<GetUserTagTask>(ofType("PPL"));
    EXPECT_EQ(listener->authorizationStatuses(), SignUpStatuses{A::ErrorRequestingUserTag});
    // A failed exchange cancels the executor, as a missing directory does, but here the listener
    // is told.
    EXPECT_TRUE(executor->isCancelled());
    EXPECT_EQ(storedAccount()->UserTag(), "tag-old");
}

// With no directory the sign-up stops before any request and stays silent. The activation tasks
// differ: they report NoUserTag for a null directory.
TEST_F(SignUpTest, WithoutDirectoryNothingIsSentOrReported) {
    auto executor = run<GetUserTagTask>(nullptr);
    EXPECT_TRUE(executor->isCancelled());
    EXPECT_TRUE(listener->authorizationStatuses().empty());
    EXPECT_TRUE(sim.requests().empty());
}

// Three sign-ups in a row: enterprise, public with address and token, and public with the address
// alone. Only the second uses the create path, so it takes both values to choose it.
TEST_F(SignUpTest, EnterpriseAndFastEnrolmentAddresses) {
    auto context = newContext();
    makeEnterprise(context);
    ASSERT_TRUE(context->save());
    run<GetUserTagTask>(ofType("ENTERPRISE"));
    run<GetUserTagTask>(ofType("PPL"), [](GetUserTagTask& task) {
        task.setFastEnrollmentEmail("ann@example.org");
        task.setFastEnrollmentToken("secret");
    });
    run<GetUserTagTask>(ofType("PPL"),
                        [](GetUserTagTask& task) { task.setFastEnrollmentEmail("bob@example.org"); });
    const auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/gd/auth/");
    // The raw target is compared, since it shows the encoding: the @ of the address must arrive as
    // %40.
    EXPECT_EQ(requests[1].target, "/ppl/auth/create/ann%40example.org");
    // The token never travels.
    for (const auto& [name, value] : requests[1].headers)
        EXPECT_EQ(value.find("secret"), std::string::npos) << name;
    // Without a token the plain address, but the address is still kept.
    EXPECT_EQ(requests[2].path, "/ppl/auth/");
    // This address belongs to the third run, which replaced the account of the second.
    EXPECT_EQ(storedAccount()->Email(), "bob@example.org");
    EXPECT_EQ(listener->authorizationStatuses(),
              (SignUpStatuses{A::UserTagNotActivated, A::UserTagNotActivated, A::UserTagNotActivated}));
}

// The task adds "&dir=" and the directory type to the link and then encodes the whole as one
// value. The added & becomes %26 and so stays inside the template instead of starting a second
// query parameter.
TEST_F(SignUpTest, RegistrationSendsTheEncodedAddressAndLinkTemplate) {
    struct Case {
        bool enterprise;
        std::optional<std::string> link;
        std::string expectedQuery;
    };
    // The %@ is a placeholder that the task passes on unfilled. It travels as %25%40.
    const std::string link = "lumora://activate?activationtag=%@";
    // A missing link and an empty one are treated alike: the request is sent without a template.
    const Case cases[] = {
        {false, link, "verificationTemplate=lumora%3A%2F%2Factivate%3Factivationtag%3D%25%40%26dir%3DPPL"},
        {true, link,
         "verificationTemplate=lumora%3A%2F%2Factivate%3Factivationtag%3D%25%40%26dir%3DENTERPRISE"},
        {false, std::nullopt, ""},
        {false, std::string(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedQuery);
        // Empties the log so that the single request checked below belongs to this case.
        sim.clearLog();
        listener->clear();
        auto directory = c.enterprise ? signedUpEnterprise() : signedUpPpl();
        run<UserTagActivationRequestTask>(directory, [&](UserTagActivationRequestTask& task) {
            // The plus sign tests the path encoding: it must become %2B, since a bare + can be
            // read as a space.
            task.setEmail("ann+print@example.org");
            task.setVerificationLink(c.link);
        });
        const auto requests = sim.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        const auto target = requests[0].target;
        // Cuts the target at the question mark. Without a query find gives npos, and substr then
        // returns the whole target.
        EXPECT_EQ(target.substr(0, target.find('?')),
                  std::string(c.enterprise ? "/gd" : "/ppl") + "/auth/activate/ann%2Bprint%40example.org");
        EXPECT_EQ(requests[0].query, c.expectedQuery);
        EXPECT_EQ(listener->authorizationStatuses(), SignUpStatuses{A::UserTagActivationRequested});
        auto account = storedAccount(c.enterprise ? "ENTERPRISE" : "PPL");
        EXPECT_EQ(account->Email(), "ann+print@example.org");
        EXPECT_EQ(account->SentEmail(), true);
        if (c.link && !c.link->empty()) {
            // The type travels inside the mailed link.
            std::lock_guard lock(sim.state().mutex);
            // The simulator keeps the template decoded, so it is compared with the plain link and
            // its added type.
            EXPECT_EQ(sim.state().accountsByTag[account->UserTag().value()].verificationTemplate,
                      *c.link + (c.enterprise ? "&dir=ENTERPRISE" : "&dir=PPL"));
        }
    }
}

// For a 403 the cloud status decides: 12 means not available, 14 a reset and 1 unauthorised. Only
// the reset removes the account, and its status differs between public and enterprise directories.
TEST_F(SignUpTest, RegistrationRepliesMapToStatuses) {
    struct Case {
        const char* name;
        bool enterprise;
        int http;
        int cloud;
        A status;
        bool accountKept;
        std::optional<bool> sentEmail;
    };
    const Case cases[] = {
        {"accepted", false, 200, 0, A::UserTagActivationRequested, true, true},
        {"not allowed", false, 403, 12, A::ServiceNotAvailable, true, std::nullopt},
        {"reset, public", false, 403, 14, A::UserTagReset, false, std::nullopt},
        {"reset, enterprise", true, 403, 14, A::EnterpriseUserTagReset, false, std::nullopt},
        {"unauthorised", false, 403, 1, A::UserTagActivationUnauthorized, true, std::nullopt},
        {"other reply", false, 500, 3, A::ErrorRequestingUserTag, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener->clear();
        auto directory = c.enterprise ? signedUpEnterprise("tag-r") : signedUpPpl("tag-r");
        sim.scriptFault(c.enterprise ? "/gd/auth/activate/" : "/ppl/auth/activate/",
                        replyWith(c.http, c.cloud));
        auto executor = run<UserTagActivationRequestTask>(
            directory, [](UserTagActivationRequestTask& task) { task.setEmail("ann@example.org"); });
        // The registration answers these itself: no sign-out, no second try.
        EXPECT_EQ(listener->authorizationStatuses(), SignUpStatuses{c.status});
        EXPECT_TRUE(listener->disables().empty());
        // Exactly one request shows that the refusal was not answered with a retry. The log is
        // emptied right after, so the count starts at zero for the next case.
        EXPECT_EQ(sim.requests().size(), 1u);
        sim.clearLog();
        auto account = storedAccount(c.enterprise ? "ENTERPRISE" : "PPL");
        // Compares both ways, so an account that should have gone fails the case just as a lost
        // one does.
        ASSERT_EQ(account != nullptr, c.accountKept);
        if (account) {
            // The mark is set only when the service accepted the request, while the address is
            // stored even after a refusal.
            EXPECT_EQ(account->SentEmail(), c.sentEmail);
            EXPECT_EQ(account->Email(), "ann@example.org");
        }
    }
}

TEST_F(SignUpTest, RegistrationAndActivationNeedATag) {
    auto context = newContext();
    auto directory = ppl(context);
    // The account itself exists, so the first three NoUserTag reports come from its tag and not
    // from a missing account.
    auto account = context->insertNew<UserAccount>();
    account->setUserTag("");
    directory->setUserAccount(account);
    ASSERT_TRUE(context->save());
    run<UserTagActivationRequestTask>(ofType("PPL"));
    run<UserTagActivationTask>(ofType("PPL"));
    run<UserTagStatusCheckTask>(ofType("PPL"));
    // The fourth report comes from a null directory, and its event must carry a null directory as
    // well.
    run<UserTagActivationRequestTask>(nullptr);
    EXPECT_EQ(listener->authorizationStatuses(),
              (SignUpStatuses{A::NoUserTag, A::NoUserTag, A::NoUserTag, A::NoUserTag}));
    EXPECT_EQ(listener->authorizations()[0]->directory()->DirectoryId(), "lumoraPPL");
    EXPECT_EQ(listener->authorizations()[3]->directory(), nullptr);
    // The tag is checked before anything is sent.
    EXPECT_TRUE(sim.requests().empty());
}

// The same break in the connection gives each task its own status. The tag check shares
// ErrorRequestingUserTag with the sign-up.
TEST_F(SignUpTest, FailedExchangesReportTheirTasksFailure) {
    signedUpPpl();
    // The path is matched as a prefix: a fault set for /ppl/auth/ also catches the activation and
    // check requests below it. Each fault serves one exchange, so it is set again before every
    // run.
    sim.scriptFault("/ppl/auth/", SimFault::droppingAfter(3));
    run<UserTagActivationRequestTask>(ofType("PPL"));
    sim.scriptFault("/ppl/auth/", SimFault::droppingAfter(3));
    run<UserTagActivationTask>(ofType("PPL"));
    sim.scriptFault("/ppl/auth/", SimFault::droppingAfter(3));
    run<UserTagStatusCheckTask>(ofType("PPL"));
    EXPECT_EQ(listener->authorizationStatuses(),
              (SignUpStatuses{A::ErrorRequestingActivation, A::ErrorActivating, A::ErrorRequestingUserTag}));
}

// The header is the Base64 of tag, colon and code, with no scheme word such as Basic before it.
TEST_F(SignUpTest, ActivationSendsTagAndCodeAsBareBase64) {
    signedUpPpl("tag-a");
    {
        std::lock_guard lock(sim.state().mutex);
        // The code contains a colon itself, which shows that it is joined to the tag unchanged:
        // tag-a:C0DE:9.
        sim.state().accountsByTag["tag-a"].activationCode = "C0DE:9";
    }
    run<UserTagActivationTask>(ofType("PPL"),
                               [](UserTagActivationTask& task) { task.setActivationTag("C0DE:9"); });
    const auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/ppl/auth/activate/");
    EXPECT_EQ(requests[0].header("Authorization"),
              StringHelper::base64StringFromData(std::string_view("tag-a:C0DE:9")));
    // The fixed text keeps this check independent of the helper used above. The 12 bytes give 16
    // characters, so there is no padding.
    EXPECT_EQ(requests[0].header("Authorization"), "dGFnLWE6QzBERTo5");
    EXPECT_EQ(listener->authorizationStatuses(), SignUpStatuses{A::UserTagActivated});
    EXPECT_EQ(storedAccount()->IsActivated(), true);
}

// A 403 with cloud status 14 removes the account during registration, but here it is only an
// activation error. The account must survive every refusal, still not activated.
TEST_F(SignUpTest, ActivationRefusalsNeverResetTheAccount) {
    struct Case {
        const char* name;
        std::optional<SimFault> fault;
        A status;
    };
    // Without a fault the simulator judges the code itself and refuses "nope".
    const Case cases[] = {
        {"wrong code", std::nullopt, A::ErrorActivating},
        {"not allowed", replyWith(403, 12), A::ServiceNotAvailable},
        {"reset asked", replyWith(403, 14), A::ErrorActivating},
        {"server error", replyWith(500, 3), A::ErrorActivating},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener->clear();
        // Every case starts again from an account that is not activated, so the flag checked below
        // belongs to this case.
        signedUpPpl("tag-w");
        if (c.fault) sim.scriptFault("/ppl/auth/activate/", *c.fault);
        run<UserTagActivationTask>(ofType("PPL"),
                                   [](UserTagActivationTask& task) { task.setActivationTag("nope"); });
        EXPECT_EQ(listener->authorizationStatuses(), SignUpStatuses{c.status});
        auto account = storedAccount();
        ASSERT_TRUE(account);
        EXPECT_EQ(account->IsActivated(), false);
        // No sign-out may follow from a refused activation.
        EXPECT_TRUE(listener->disables().empty());
    }
}

// A 2xx reply without the cloud reply header reads as status 0, except for
// the sign-up, whose new tag only the header can carry.
TEST_F(SignUpTest, RepliesWithoutTheCloudHeaderReadAsStatusZeroButNameNoNewTag) {
    // Builds a reply whose body is valid but has no cloud header, so the HTTP status is all a task
    // can go by.
    const auto bare = [](int httpStatus) {
        SimFault fault = SimFault::replacingBody("<response><body/></response>");
        fault.httpStatus = httpStatus;
        return fault;
    };
    struct Case {
        const char* name;
        const char* path;
        int http;
        // Every row runs a different task, so it brings its own call.
        std::function<void()> run;
        A status;
        bool activated;
    };
    // The two tag checks differ only in the HTTP status: 200 reads as an active tag, while 401
    // without a header is a plain error. In the whole-road test the simulator's own 401 is
    // reported as a tag not yet activated.
    const std::vector<Case> cases = {
        {"sign-up", "/ppl/auth/", 201, [&] { run<GetUserTagTask>(ofType("PPL")); }, A::ErrorRequestingUserTag,
         false},
        {"activation request", "/ppl/auth/activate/", 200,
         [&] {
             run<UserTagActivationRequestTask>(
                 ofType("PPL"), [](UserTagActivationRequestTask& t) { t.setEmail("ann@example.org"); });
         },
         A::UserTagActivationRequested, false},
        {"activation", "/ppl/auth/activate/", 200,
         [&] {
             run<UserTagActivationTask>(ofType("PPL"),
                                        [](UserTagActivationTask& t) { t.setActivationTag("c"); });
         },
         A::UserTagActivated, true},
        {"tag check", "/ppl/auth/check/", 200, [&] { run<UserTagStatusCheckTask>(ofType("PPL")); },
         A::UserTagActivated, false},
        {"tag check, not 2xx", "/ppl/auth/check/", 401, [&] { run<UserTagStatusCheckTask>(ofType("PPL")); },
         A::ErrorRequestingUserTag, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener->clear();
        // The known tag tag-h is stored before every run, so a task that replaced the account
        // would show.
        signedUpPpl("tag-h");
        sim.scriptFault(c.path, bare(c.http));
        c.run();
        EXPECT_EQ(listener->authorizationStatuses(), SignUpStatuses{c.status});
        auto account = storedAccount();
        ASSERT_TRUE(account);
        // The sign-up's failure keeps the account it had.
        EXPECT_EQ(account->UserTag(), "tag-h");
        // False only means that the flag is not checked for this row. It does not claim that the
        // account is inactive.
        if (c.activated) {
            EXPECT_EQ(account->IsActivated(), true);
        }
    }
}

// Runs the tasks in the order a user goes through them, with the simulator's real replies. Each
// step relies on the one before: the check and the registration need the stored tag, and the
// activation needs the code kept for that tag.
TEST_F(SignUpTest, WholeRoadFromSignUpToActiveTag) {
    run<GetUserTagTask>(ofType("PPL"));
    run<UserTagStatusCheckTask>(ofType("PPL"));
    run<UserTagActivationRequestTask>(ofType("PPL"), [](UserTagActivationRequestTask& task) {
        task.setEmail("ann@example.org");
        task.setVerificationLink("lumora://activate?activationtag=%@");
    });
    std::string code;
    {
        // The code is read straight from the simulator, in place of the mail a user would get. The
        // lock ends with this block, so it is not held while the next task waits for the
        // simulator's answer.
        std::lock_guard lock(sim.state().mutex);
        code = sim.state().accountsByTag[storedAccount()->UserTag().value()].activationCode;
    }
    run<UserTagActivationTask>(ofType("PPL"),
                               [&](UserTagActivationTask& task) { task.setActivationTag(code); });
    // The same check as the second step, now after the activation, so its status must have
    // changed.
    run<UserTagStatusCheckTask>(ofType("PPL"));
    // 2 issued, 2 still needs activation (said by the executor for the
    // check's 401), 3 mailed, 1 activated, 1 active.
    EXPECT_EQ(listener->authorizationStatuses(),
              (SignUpStatuses{A::UserTagNotActivated, A::UserTagNotActivated, A::UserTagActivationRequested,
                              A::UserTagActivated, A::UserTagActivated}));
    auto account = storedAccount();
    EXPECT_EQ(account->IsActivated(), true);
    // Address and mail mark come from the registration and must survive the activation and the
    // last check.
    EXPECT_EQ(account->Email(), "ann@example.org");
    EXPECT_EQ(account->SentEmail(), true);
}

}  // namespace
}  // namespace lumora::test
