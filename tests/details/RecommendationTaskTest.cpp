// A recommendation vote: the request, the budget kept on the account, and
// silence on failure.
#include <gtest/gtest.h>

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/Tasks/Directories/RecommendationTask.h"
#include "tests/details/DetailsFixture.h"

namespace lumora {
namespace {

using sim::CloudHeader;
using sim::CloudState;
using sim::SimFault;
using sim::SimReply;
using sim::SimRequest;
using test::DetailsFixture;

// The tests here run the whole task through recommend() and then look at up to three places: the
// requests the simulator received, the service ids the listener was told, and the account read
// back through accountOf().
class RecommendationTaskTest : public DetailsFixture {
protected:
    std::shared_ptr<TaskExecutor> recommend(const std::shared_ptr<LMDirectory>& directory,
                                            const std::string& serviceId, int vote) {
        // The executor hands out the task it will run, so the inputs are set on that same object
        // and before start(). The tests inspect the results straight after this call with no wait
        // in between, so they rely on the run being complete when start() returns.
        auto executor = Task::taskExecutorForThisTask<RecommendationTask>();
        auto task = executor->taskAs<RecommendationTask>();
        task->setDirectory(directory);
        task->setServiceId(serviceId);
        task->setVote(vote);
        executor->start();
        return executor;
    }

    // The directory's account as the store has it now.
    std::shared_ptr<UserAccount> accountOf(const std::shared_ptr<LMDirectory>& directory) {
        // The directory is read again because the object a test holds need not show what the task
        // saved. Null comes back both for a directory that is not stored and for one without an
        // account, so callers assert on the result before they read a budget.
        auto stored = reread(directory);
        return stored ? stored->UserAccount() : nullptr;
    }
};

TEST_F(RecommendationTaskTest, VoteIsSentAndTheBudgetStored) {
    const auto directoryId = unique("D");
    simDirectory(directoryId, "PPL", {});
    auto directory = makeDirectory("PPL", directoryId);
    recommend(directory, "S1", 3);

    const auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The path is made of directory id, service id and vote, in that order: a vote of 3 for S1
    // ends in "/S1/3".
    EXPECT_EQ(requests[0].target, "/ppl/recm/" + directoryId + "/S1/3");
    EXPECT_EQ(listener->recommended(), std::vector<std::string>{"S1"});
    auto account = accountOf(directory);
    ASSERT_TRUE(account);
    // A vote of 3 leaves 7 out of 10; the partner test below votes 1 and is left with 9.
    EXPECT_EQ(account->recommendationCurrentBudget(), 7);
    EXPECT_EQ(account->recommendationTotalBudget(), 10);
    EXPECT_EQ(account->recommendationResetDays(), 30);
}

TEST_F(RecommendationTaskTest, PartnerVoteGoesThroughThePublicDirectoryAndItsAccount) {
    const auto partnerId = unique("P");
    simDirectory(partnerId, "PARTNER", {});
    std::shared_ptr<LMDirectory> ppl;
    auto partner = makePartnerDirectory(partnerId, &ppl);
    recommend(partner, "S9", 1);
    const auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The request keeps the "/ppl/" path but names the partner's id, while the budget lands on the
    // account of the public directory. That is why the check below reads ppl and not partner.
    EXPECT_EQ(requests[0].target, "/ppl/recm/" + partnerId + "/S9/1");
    auto account = accountOf(ppl);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->recommendationCurrentBudget(), 9);
}

// The info tags of the reply header, read in order.
TEST_F(RecommendationTaskTest, BudgetTagsAreReadByType) {
    // An empty optional means that the account must hold no value at all, which is different from
    // a budget of 0.
    struct Case {
        std::vector<std::pair<int, std::string>> tags;
        std::optional<std::int64_t> current;
        std::optional<std::int64_t> total;
        std::optional<std::int64_t> resetDays;
    };
    // Tag 13 carries "current/total" and needs the slash: "2/5" gives 2 and 5, a plain "7" gives
    // neither, and the 9 in "1/4/9" is dropped. Tag 14 gives the reset days from its leading
    // number, so "3 days" is 3. If tag 13 comes twice the later one wins, here 3/8 over 4/8, and
    // tags 12 and 99 change nothing.
    const std::vector<Case> cases = {
        {{{13, "2/5"}}, 2, 5, std::nullopt},
        {{{13, "7"}}, std::nullopt, std::nullopt, std::nullopt},
        {{{14, "12"}}, std::nullopt, std::nullopt, 12},
        {{{13, "1/4/9"}, {14, "3 days"}}, 1, 4, 3},
        {{{13, "4/8"}, {13, "3/8"}}, 3, 8, std::nullopt},
        {{{12, "1/2"}, {99, "5"}}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The first tag's text labels the case, so a case needs at least one tag.
        SCOPED_TRACE(c.tags.front().second);
        const auto directoryId = unique("T");
        // The route stops after the directory id and so answers for whatever service and vote
        // follow. A new id in each round keeps the route and the stored budget of one case out of
        // the next.
        sim.addRoute("GET", "/ppl/recm/" + directoryId + "/",
                     [tags = c.tags](const SimRequest&, CloudState&) {
                         CloudHeader header;
                         header.infoTags = tags;
                         return SimReply::cloud("<body/>", header);
                     });
        auto directory = makeDirectory("PPL", directoryId);
        recommend(directory, "S1", 1);
        auto account = accountOf(directory);
        ASSERT_TRUE(account);
        EXPECT_EQ(account->recommendationCurrentBudget(), c.current);
        EXPECT_EQ(account->recommendationTotalBudget(), c.total);
        EXPECT_EQ(account->recommendationResetDays(), c.resetDays);
    }
}

TEST_F(RecommendationTaskTest, OnlyTheHttpStatusDecides) {
    struct Case {
        const char* name;
        SimFault fault;
        bool accepted;
    };
    // The third case is the telling one: a cloud status of 5 inside an HTTP 200 still counts as an
    // accepted vote, although a cloud reply under HTTP 500 or 404 does not.
    const std::vector<Case> cases = {
        {"HTTP 500 with a cloud reply", SimFault::status(500), false},
        {"HTTP 404 with a cloud reply", SimFault::status(404), false},
        {"HTTP 200 with cloud status 5", SimFault::cloud(5, 0), true},
        {"connection dropped", SimFault::droppingAfter(5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto directoryId = unique("D");
        simDirectory(directoryId, "PPL", {});
        auto directory = makeDirectory("PPL", directoryId);
        sim.scriptFault("/ppl/recm/" + directoryId + "/", c.fault);
        // The listener keeps the ids of earlier cases, so the check counts from here: one more for
        // an accepted vote, none for a refused one.
        const auto before = listener->recommended().size();
        recommend(directory, "S1", 2);
        EXPECT_EQ(listener->recommended().size(), before + (c.accepted ? 1 : 0));
        auto account = accountOf(directory);
        ASSERT_TRUE(account);
        // The directory is new in each round, so a budget can only come from this vote. After a
        // failure the account is still there, just without a current budget.
        EXPECT_EQ(account->recommendationCurrentBudget().has_value(), c.accepted);
    }
}

// The budget and a directory list of the reply are saved together.
TEST_F(RecommendationTaskTest, DirectoryListOfTheReplyIsStored) {
    const auto directoryId = unique("D");
    const auto partnerId = unique("NEWP");
    sim.addRoute("GET", "/ppl/recm/" + directoryId + "/", [partnerId](const SimRequest&, CloudState&) {
        CloudHeader header;
        header.infoTags = {{13, "4/6"}};
        return SimReply::cloud("<body><directories><directory id=\"" + partnerId +
                                   "\" type=\"PARTNER\" version=\"1\"><name>New partner</name></directory>"
                                   "</directories></body>",
                               header);
    });
    auto directory = makeDirectory("PPL", directoryId);
    recommend(directory, "S1", 1);
    EXPECT_EQ(listener->recommended(), std::vector<std::string>{"S1"});
    auto account = accountOf(directory);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->recommendationCurrentBudget(), 4);
    // The new partner is known only from the reply body, so finding it in the store shows that the
    // task saved the list along with the budget.
    auto partner =
        DataAccessHelper::getDirectoryWithIdAndTypeOnContext(partnerId, "PARTNER", readingContext());
    ASSERT_TRUE(partner);
    EXPECT_EQ(partner->Name(), "New partner");
}

TEST_F(RecommendationTaskTest, WithoutServiceOrDirectoryNothingIsSent) {
    // Each call lacks just one input, first the service id and then the directory, so either gap
    // alone must stop the request. The checks after both calls cover the two together.
    recommend(makeDirectory("PPL", unique("D")), "", 1);
    recommend(nullptr, "S1", 1);
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(listener->recommended().empty());
}

}  // namespace
}  // namespace lumora
