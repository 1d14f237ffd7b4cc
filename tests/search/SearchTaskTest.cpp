// The cloud search of one directory and the aggregation of a whole search,
// against the simulator. The tasks run one after the other on the test
// thread, so the order in which the directories' replies are handled is the
// order of the table.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "Services/DataModel/LastUsed.h"
#include "Services/Helpers/ProgrammingError.h"
#include "Services/Tasks/Search/PPLSearchTask.h"
#include "Services/Tasks/Search/SearchResultsAggregationTask.h"
#include "Services/Tasks/Search/ServiceCleanupTask.h"
#include "tests/search/SearchFixture.h"
#include "tests/support/RealTimeTicker.h"

namespace lumora::test {
namespace {

using S = ServiceSearchStatus;

// Runs directory searches by hand against one aggregation that has been created but not started.
// Each call of searchDirectory reports into that aggregation, and finish() then starts it, so a
// test can inspect what was recorded in between. Call order matters: searches first, finish()
// last, and a fresh aggregation before another search is put together in the same test.
class SearchTaskTest : public SearchFixture {
protected:
    void SetUp() override {
        SearchFixture::SetUp();
        newAggregation();
    }
    // Creates the aggregation's executor without starting it, so that the task can collect
    // statuses and messages first. Both members are replaced together: aggregation_ is the task
    // inside aggregationExecutor_, and finish() would otherwise start a different task from the
    // one the searches reported to.
    void newAggregation() {
        aggregationExecutor_ =
            Task::taskExecutorForThisTaskWithArguments<SearchResultsAggregationTask>(arguments_);
        aggregation_ = aggregationExecutor_->taskAs<SearchResultsAggregationTask>();
    }
    // A new search over an empty store.
    void startOver() {
        // The simulator is not reset here. Its directories are overwritten by id when the next
        // case calls simDirectory.
        wipeStore();
        listener->clear();
        newAggregation();
    }

    // Runs one directory's search to its end on the calling thread, so its outcome is recorded in
    // aggregation_ when this returns. Listeners hear a failure during the call, whereas results
    // wait in the aggregation until finish().
    std::shared_ptr<TaskExecutor> searchDirectory(const std::shared_ptr<LMDirectory>& directory) {
        auto executor = Task::taskExecutorForThisTaskWithArguments<PPLSearchTask>(arguments_);
        auto task = executor->taskAs<PPLSearchTask>();
        task->setDirectory(directory);
        // The aggregation is connected in two roles: as delegate it receives payloads through
        // serviceSearchStatusChange, and as aggregation task it is given the outcome status. The
        // two are kept apart, so a status can be recorded with no payload and the other way round.
        task->setSearchDelegate(aggregation_);
        task->setAggregationTask(aggregation_);
        executor->start();
        return executor;
    }
    void finish() { aggregationExecutor_->start(); }

    // Shared with the aggregation that SetUp creates, before a test body runs. Tests therefore
    // change this object in place; pointing arguments_ at a new one would leave the existing
    // aggregation with the old tag.
    std::shared_ptr<SearchArguments> arguments_ = request({}, "T");
    std::shared_ptr<TaskExecutor> aggregationExecutor_;
    std::shared_ptr<SearchResultsAggregationTask> aggregation_;
};

// How one directory answers its search.
struct Answer {
    // The helpers below fill these fields by position, so their order matters. Names stay empty
    // for Fault and Unreachable, and the fault is read for Fault alone.
    enum Kind { Services, Fault, Unreachable } kind = Services;
    std::vector<std::string> names;
    SimFault fault;
};

Answer services(std::vector<std::string> names) {
    return {Answer::Services, std::move(names), {}};
}
Answer fault(SimFault f) {
    return {Answer::Fault, {}, std::move(f)};
}
Answer httpStatus(int status) {
    return fault(SimFault::status(status));
}
// Carries no fault because the request never gets to the simulator: the table's loop turns this
// kind into an address on a closed loopback port.
Answer unreachable() {
    return {Answer::Unreachable, {}, {}};
}

// An HTTP error whose body is HTML instead of the service's XML.
SimFault plainErrorPage(int status) {
    auto f = SimFault::status(status);
    f.body = "<html>Internal error</html>";
    return f;
}
// Sets the HTTP status and the cloud status independently, since they can disagree:
// cloudStatus(200, 3) is a success to HTTP and an error to the cloud service.
SimFault cloudStatus(int http, int cloud) {
    auto f = SimFault::status(http);
    f.cloudStatus = cloud;
    return f;
}

// Each directory is a partner (its own path under the public address);
// the table gives their answers in the order their replies are handled,
// and every notification the listeners get, in order. Directories are
// named D1, D2, ...; their services are the names given.
TEST_F(SearchTaskTest, TheOutcomeRecordedLastDecidesTheSearch) {
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        // Rendered payloads. For example, "0:D1:T:" is the failure of D1 itself, while "0:-:T:"
        // names no directory and is the aggregation's verdict on the whole search.
        std::vector<std::string> heard;
    };
    // A handled error reply overwrites the recorded outcome, while a directory that cannot be
    // reached is announced to the listeners but leaves the outcome alone. So "200, then 404" ends
    // in "0:-:T:" and drops Lab, whereas "200, then unreachable" still ends in "3:-:T:Lab". With
    // nothing recorded at all, the verdict is failure.
    const std::vector<Case> cases = {
        {"one directory with three services", {services({"Lab", "Desk", "Hall"})}, {"3:-:T:Lab,Desk,Hall"}},
        {"one directory with none", {services({})}, {"3:-:T:"}},
        {"two directories, results in reply order",
         {services({"Lab", "Desk"}), services({"Hall"})},
         {"3:-:T:Lab,Desk,Hall"}},
        {"500 alone", {httpStatus(500)}, {"0:D1:T:", "0:-:T:"}},
        {"500 without a cloud header", {fault(plainErrorPage(500))}, {"0:D1:T:", "0:-:T:"}},
        {"200, then 404", {services({"Lab"}), httpStatus(404)}, {"0:D2:T:", "0:-:T:"}},
        {"404, then 200", {httpStatus(404), services({"Lab"})}, {"0:D1:T:", "3:-:T:Lab"}},
        {"error page, then 200", {fault(plainErrorPage(503)), services({"Lab"})}, {"0:D1:T:", "3:-:T:Lab"}},
        {"unreachable alone", {unreachable()}, {"0:D1:T:", "0:-:T:"}},
        {"unreachable, then 200", {unreachable(), services({"Lab"})}, {"0:D1:T:", "3:-:T:Lab"}},
        {"200, then unreachable", {services({"Lab"}), unreachable()}, {"0:D2:T:", "3:-:T:Lab"}},
        {"404, then unreachable", {httpStatus(404), unreachable()}, {"0:D1:T:", "0:D2:T:", "0:-:T:"}},
        // A reply whose cloud status is an error lists nothing: it is a
        // failed directory, not an empty one.
        {"200 with cloud status 3, alone", {fault(cloudStatus(200, 3))}, {"0:D1:T:", "0:-:T:"}},
        {"200, then 200 with cloud status 3",
         {services({"Lab"}), fault(cloudStatus(200, 3))},
         {"0:D2:T:", "0:-:T:"}},
        // A reply that does not parse was never handled: it records nothing.
        {"200, then a malformed reply",
         {services({"Lab"}), fault(SimFault::replacingBody("<response><header"))},
         {"0:D2:T:", "3:-:T:Lab"}},
        {"a malformed reply alone",
         {fault(SimFault::replacingBody("<response><header"))},
         {"0:D1:T:", "0:-:T:"}},
        // The status handling ends the task without error (the tag needs
        // activation): no trace in the search.
        {"200, then 401 needing activation", {services({"Lab"}), fault(cloudStatus(401, 10))}, {"3:-:T:Lab"}},
        {"401 needing activation alone", {fault(cloudStatus(401, 10))}, {"0:-:T:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases reuse the ids D1 and D2, so rows, heard payloads and recorded outcomes of the
        // previous case must go first. The table also relies on a scripted fault being used up by
        // its own case: D1 fails in "500 without a cloud header" and must answer normally in the
        // next row.
        startOver();
        std::vector<std::shared_ptr<LMDirectory>> directories;
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            const auto& answer = c.answers[i];
            const std::string id = "D" + std::to_string(i + 1);
            simDirectory(id, "PARTNER", answer.names);
            // An empty address makes makePartners fall back to the simulator's "/ppl".
            const std::string address = answer.kind == Answer::Unreachable
                                            ? "http://127.0.0.1:" + std::to_string(closedPort()) + "/ppl"
                                            : "";
            // One makePartners call per directory gives each partner its own public parent, so a
            // single case can mix reachable and unreachable addresses.
            directories.push_back(makePartners({id}, address)[0]);
            if (answer.kind == Answer::Fault)
                sim.scriptFault("/ppl/service/search/" + id + "/", answer.fault);
        }
        // The searches start after all directories and faults of the case are in place, and run in
        // table order, which is what makes "the last outcome" well defined.
        for (const auto& directory : directories) searchDirectory(directory);
        finish();
        EXPECT_EQ(render(listener->searches()), c.heard);
    }
}

// Covers how the search URL is built for the three directory types, which account signs the
// request, and how the results of overlapping directories are joined.
TEST_F(SearchTaskTest, RequestGoesToTheDirectorysSearchPathWithTheQuery) {
    arguments_->setKeywords("lab 2");
    arguments_->setMaxResults(7);
    arguments_->setSegments("0,3");
    // Partners search under their public parent's address; an enterprise
    // server at its own address, which ends in "/gd".
    simDirectory("P 1?x", "PARTNER", {"Lab 2", "Desk"});
    // The ids "E" and "public" need not match the stored directories below, because the enterprise
    // and public search paths carry no directory id.
    simDirectory("E", "ENTERPRISE", {"Lab 2 Color"});
    simDirectory("public", "PPL", {"Lab 2 Lobby"});
    auto partner = makePartners({"P 1?x"})[0];
    auto context = newContext();
    auto enterprise = insertDirectory(*context, "ENTERPRISE", "lumora", sim.baseUrl() + "/gd");
    giveAccount(*context, enterprise, "tag-e");
    auto ppl = insertDirectory(*context, "PPL", "lumoraPPL", sim.baseUrl() + "/ppl");
    giveAccount(*context, ppl, "tag-p");
    ASSERT_TRUE(context->save());

    searchDirectory(partner);
    searchDirectory(enterprise);
    searchDirectory(ppl);
    // The keywords "lab 2" leave out Desk. The partner yields "Lab 2", the enterprise server "Lab
    // 2 Color", and the public directory "Lab 2" again with "Lab 2 Lobby". The aggregation joins
    // the lists per directory and does not merge equal names across directories, so "Lab 2" is
    // expected twice.
    finish();

    // Requests are in the order of the searches above, so index 0 is the partner, 1 the enterprise
    // server and 2 the public directory. The size is asserted first because the indexing below
    // depends on it.
    const auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string query = arguments_->getQueryString();
    // In the id "P 1?x" the space becomes %20 and the question mark %3F. Left as it is, that
    // question mark would end the path and start the query too early.
    EXPECT_EQ(requests[0].target, "/ppl/service/search/P%201%3Fx/?" + query)
        << "the id stays one path segment";
    EXPECT_EQ(requests[1].target, "/gd/service/search/?" + query);
    EXPECT_EQ(requests[2].target, "/ppl/service/search/?" + query);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_TRUE(r.body.empty());
    }
    EXPECT_EQ(requests[0].header("X-Lumora-UserTag"), "tag-ppl")
        << "a partner signs in with its public account";
    EXPECT_EQ(requests[1].header("X-Lumora-UserTag"), "tag-e");
    // The public directory's search covers its partners too.
    EXPECT_EQ(render(listener->searches()),
              std::vector<std::string>{"3:-:T:Lab 2,Lab 2 Color,Lab 2,Lab 2 Lobby"});
}

// Checks the segment on its own, without starting a task. The type is compared regardless of case,
// a partner's segment ends in a slash, and reserved characters in the id are escaped: "../a/b"
// becomes "..%2Fa%2Fb/", so its slashes add no path levels.
TEST_F(SearchTaskTest, PartnerPathSegmentIsTheDirectoryIdOnlyForPartners) {
    auto context = newContext();
    struct Case {
        const char* type;
        const char* id;
        const char* segment;
    };
    for (const Case& c : std::vector<Case>{{"PARTNER", "abc", "abc/"},
                                           {"partner", "abc", "abc/"},
                                           {"PPL", "abc", ""},
                                           {"ENTERPRISE", "abc", ""},
                                           {"PARTNER", "a?b#c", "a%3Fb%23c/"},
                                           {"PARTNER", "../a/b", "..%2Fa%2Fb/"}}) {
        SCOPED_TRACE(std::string(c.type) + " " + c.id);
        auto executor = Task::taskExecutorForThisTask<PPLSearchTask>();
        executor->taskAs<PPLSearchTask>()->setDirectory(insertDirectory(*context, c.type, c.id, "http://x"));
        EXPECT_EQ(executor->taskAs<PPLSearchTask>()->getUrlDirectoryId(), c.segment);
    }
    // A task with no directory set yields an empty segment too.
    auto alone = Task::taskExecutorForThisTask<PPLSearchTask>();
    EXPECT_EQ(alone->taskAs<PPLSearchTask>()->getUrlDirectoryId(), "");
}

TEST_F(SearchTaskTest, DirectoryResultsAreStoredAndHandedToTheAggregationWithTheReply) {
    simDirectory("P1", "PARTNER", {"Lab", "Desk"});
    auto partner = makePartners({"P1"})[0];
    searchDirectory(partner);

    // The aggregation has not been started, so anything heard here would have come from the
    // directory's search itself.
    EXPECT_TRUE(listener->searches().empty()) << "a directory's results go to the aggregation only";
    EXPECT_EQ(aggregation_->status(), S::DirectoryResults);
    const auto messages = aggregation_->messages();
    ASSERT_EQ(messages.size(), 1u);
    // The payload keeps the reply's order, Lab before Desk. The stored names below read Desk, Lab
    // because storedServiceNames sorts them.
    EXPECT_EQ(render(*messages[0]), "2:P1:T:Lab,Desk");
    ASSERT_TRUE(messages[0]->responseMessage());
    EXPECT_EQ(messages[0]->responseMessage()->statusCode(), 200);
    EXPECT_EQ(storedServiceNames(partner), (std::vector<std::string>{"Desk", "Lab"}));

    // The same services again update the same rows.
    searchDirectory(partner);
    // Had the second search inserted new rows, the list would be Desk, Desk, Lab, Lab.
    EXPECT_EQ(storedServiceNames(partner), (std::vector<std::string>{"Desk", "Lab"}));
}

TEST_F(SearchTaskTest, FailurePayloadCarriesTheReplyAndASearchWithoutTagEchoesNone) {
    // Without a tag, render prints "-" in the tag's place.
    arguments_->setTag(std::nullopt);
    simDirectory("P1", "PARTNER", {"Lab"});
    auto partner = makePartners({"P1"})[0];
    sim.scriptFault("/ppl/service/search/P1/", SimFault::status(500));
    searchDirectory(partner);
    const auto heard = listener->searches();
    // The single payload is the directory's own failure, sent straight to the listeners. finish()
    // is not called, so no verdict of the aggregation follows it.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(render(*heard[0]), "0:P1:-:");
    ASSERT_TRUE(heard[0]->responseMessage());
    EXPECT_EQ(heard[0]->responseMessage()->statusCode(), 500);
    EXPECT_EQ(aggregation_->status(), S::Failed);
}

TEST_F(SearchTaskTest, SearchCancelledDuringItsExchangeEndsSilently) {
    simDirectory("P1", "PARTNER", {"Lab"});
    auto partner = makePartners({"P1"})[0];
    sim.scriptFault("/ppl/service/search/P1/", SimFault::stalling());
    // Set up by hand instead of through searchDirectory, because that helper returns only after
    // the task has ended and the ticker needs the task while it runs.
    auto executor = Task::taskExecutorForThisTaskWithArguments<PPLSearchTask>(arguments_);
    auto task = executor->taskAs<PPLSearchTask>();
    task->setDirectory(partner);
    task->setSearchDelegate(aggregation_);
    task->setAggregationTask(aggregation_);
    // Cancelled as the facade's cancelSearchs does, once the request waits
    // at the server (a loop waiting on a socket holds the test clock still,
    // so the check runs on a real-time tick).
    RealTimeTicker ticker(std::chrono::milliseconds(5), [&] {
        // Waiting for the stalled request makes the cancellation land in the middle of the
        // exchange and not before the request is sent.
        if (sim.stalledCount() == 1) task->cancel();
    });
    // Blocks until the cancellation ends the exchange; the stalled server gives no reply before
    // releaseStalls below.
    executor->start();
    sim.releaseStalls();

    EXPECT_TRUE(executor->isCancelled());
    EXPECT_TRUE(listener->searches().empty());
    aggregation_->setStatus(S::DirectoryResults);  // another directory succeeded meanwhile
    EXPECT_EQ(aggregation_->status(), S::DirectoryResults) << "the cancelled search recorded nothing";
    EXPECT_TRUE(aggregation_->messages().empty());
}

TEST_F(SearchTaskTest, AggregationKeepsOneEntryPerDirectoryAndIgnoresOtherStatuses) {
    auto partners = makePartners({"A", "B"});
    auto payload = [&](S status, const std::shared_ptr<LMDirectory>& directory,
                       std::vector<std::string> names) {
        auto context = newContext();  // each report comes from a task's own context
        auto p = std::make_shared<ServiceSearchDelegateArguments>();
        p->setStatus(status);
        // Looks the directory up in the new context, so the two reports for A come through
        // different contexts and must still be matched as the same directory.
        p->setDirectory(directory ? context->sameObject(directory) : nullptr);
        for (const auto& name : names) {
            auto row = context->insertNew<Service>();
            row->setName(name);
            p->mutableResults().push_back(row);
        }
        return p;
    };
    // The outcome is recorded apart from the payloads. The Failed payload below does not undo it,
    // and the final status is still 3.
    aggregation_->setStatus(S::DirectoryResults);
    aggregation_->serviceSearchStatusChange(payload(S::DirectoryResults, partners[0], {"Lab"}));
    aggregation_->serviceSearchStatusChange(payload(S::DirectoryResults, partners[1], {"Desk"}));
    aggregation_->serviceSearchStatusChange(payload(S::Failed, partners[1], {"Lost"}));
    aggregation_->serviceSearchStatusChange(payload(S::AllResults, partners[1], {"Lost"}));
    // A directory that reports again (the Wi-Fi search, with every printer
    // found so far) replaces its earlier report: no printer is named twice.
    aggregation_->serviceSearchStatusChange(payload(S::DirectoryResults, partners[0], {"Lab", "Lab 2"}));
    // A report without a directory is kept as an entry of its own. The expected order shows the
    // rest: A's second report takes over A's first position, so "Lab,Lab 2" precedes Desk, and
    // "Lost" from the two ignored statuses is absent.
    aggregation_->serviceSearchStatusChange(payload(S::DirectoryResults, nullptr, {"Nowhere"}));
    finish();
    EXPECT_EQ(render(listener->searches()), std::vector<std::string>{"3:-:T:Lab,Lab 2,Desk,Nowhere"});
}

// A screen acts only on payloads of its own tag; a failed search that came
// back untagged would leave it waiting for good.
TEST_F(SearchTaskTest, FailedSearchAnswersWithTheRequestsTag) {
    // Set after SetUp has created the aggregation, so the expected tag also shows that it is read
    // from the shared arguments later.
    arguments_->setTag("SearchNearby");
    simDirectory("P1", "PARTNER", {"Lab"});
    sim.scriptFault("/ppl/service/search/P1/", SimFault::status(500));
    searchDirectory(makePartners({"P1"})[0]);
    finish();
    const auto heard = listener->searches();
    // First the failure of P1, then the aggregation's verdict, which is the one examined below.
    ASSERT_EQ(heard.size(), 2u);
    const auto& last = heard.back();
    EXPECT_EQ(last->status(), S::Failed);
    EXPECT_EQ(last->tag(), std::optional<std::string>("SearchNearby"));
    EXPECT_TRUE(last->results().empty());
}

TEST_F(SearchTaskTest, AggregationWithNothingRecordedReportsFailureAndCancelledPostsNothing) {
    finish();
    EXPECT_EQ(render(listener->searches()), std::vector<std::string>{"0:-:T:"});

    listener->clear();
    // A separate executor is used because the fixture's aggregation has already run.
    auto cancelled = Task::taskExecutorForThisTaskWithArguments<SearchResultsAggregationTask>(arguments_);
    // With a success recorded, an aggregation that ran would post a payload, so the silence below
    // comes from the cancellation.
    cancelled->taskAs<SearchResultsAggregationTask>()->setStatus(S::DirectoryResults);
    cancelled->task()->cancel();
    cancelled->start();
    EXPECT_TRUE(listener->searches().empty());
}

TEST_F(SearchTaskTest, CleanUpDeletesTheServicesNothingKeeps) {
    auto partner = makePartners({"P1"})[0];
    auto context = newContext();
    // The new rows are linked to the directory as this context sees it, not to the object from
    // makePartners' context.
    auto mine = context->sameObject(partner);
    std::shared_ptr<Service> kept;
    for (const char* name : {"Unkept", "Kept"}) {
        auto row = context->insertNew<Service>();
        row->setName(name);
        row->setServiceId(name);
        row->setDirectoryId("P1");
        row->setDirectory(mine);
        if (std::string(name) == "Kept") kept = row;
    }
    ASSERT_TRUE(context->save());
    // The last-used entry is the one difference between the two services that matters here, and it
    // is what makes the cleanup spare "Kept".
    DataAccessHelper::updateLastUsedOnContextAddService(context, kept);
    ASSERT_TRUE(context->save());
    // Confirms that both rows are stored before the cleanup, so that "Unkept" missing afterwards
    // is the cleanup's doing.
    ASSERT_EQ(storedServiceNames(partner), (std::vector<std::string>{"Kept", "Unkept"}));

    Task::taskExecutorForThisTask<ServiceCleanupTask>()->start();
    EXPECT_EQ(storedServiceNames(partner), std::vector<std::string>{"Kept"});
}

}  // namespace
}  // namespace lumora::test
