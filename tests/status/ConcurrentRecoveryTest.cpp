// Recoveries started by several tasks at once: two tasks that meet an
// expired tag together renew it once, and account resets started on the
// workers of the information-sync queue finish instead of waiting for a
// worker that never comes.
#include <thread>

#include "tests/status/StatusTestSupport.h"

namespace lumora::test {
namespace {

class ConcurrentRecoveryTest : public StatusFixture {
protected:
    // Holds the next `count` probe requests at the simulator until all of
    // them have arrived, so their replies are parsed at the same moment.
    void holdTogether(int count) {
        SimFault stall = SimFault::stalling();
        stall.times = count;
        sim.scriptFault(kProbePath, stall);
    }
    void releaseWhenStalled(int count) {
        while (sim.stalledCount() < count) {
            std::this_thread::yield();
        }
        sim.releaseStalls();
    }
    // Both tasks finished after one renewal, their second attempts carrying
    // the one renewed tag, which the store holds.
    void expectOneRenewalServedBoth(const std::shared_ptr<TaskExecutor>& one,
                                    const std::shared_ptr<TaskExecutor>& other,
                                    const std::shared_ptr<LMDirectory>& directory) {
        EXPECT_EQ(sim.requestsTo("/ppl/auth/renew/").size(), 1u);
        EXPECT_EQ(sim.requestsTo("/ppl/auth/rollover/").size(), 1u);
        for (const auto& executor : {one, other}) {
            EXPECT_FALSE(executor->isCancelled());
            EXPECT_EQ(probe(executor).count("onFinishingTask"), 1);
        }
        const auto tags = probeTags();
        ASSERT_EQ(tags.size(), 4u);
        EXPECT_EQ(std::count(tags.begin(), tags.end(), "renewed-1"), 2);
        EXPECT_EQ(storedAccount(directory)->UserTag(), "renewed-1");
    }
};

TEST_F(ConcurrentRecoveryTest, TwoTasksMeetingAnExpiredTagRenewItOnce) {
    auto directory = makeDirectory({});
    holdTogether(2);
    // By the tag, not by the order of the replies: under load one task can
    // renew and go again before the other's held request is answered, and
    // the renewed tag it carries then is not an expired one.
    expireTag("tag-1");
    auto first = makeProbe(directory);
    auto second = makeProbe(directory);
    // Two queues, so neither waits for the other's worker.
    lumora().directorySearchQueue().addOperation(first);
    lumora().jobPrintQueue().addOperation(second);
    releaseWhenStalled(2);
    first->waitUntilFinished();
    second->waitUntilFinished();

    expectOneRenewalServedBoth(first, second, directory);
    EXPECT_FALSE(lumora().isRenewingUsertag());
}

// The order that pair of tasks can take under load: one request is held at
// the service while the other meets the expired tag, renews it and finishes.
// The held request then meets the expiry with the old tag, though its task's
// account has taken in the new one already: it goes again with the new tag,
// renewing nothing.
TEST_F(ConcurrentRecoveryTest, ARequestAnsweredAfterAnotherTaskRenewedTheTagGoesAgainWithIt) {
    auto directory = makeDirectory({});
    holdTogether(1);
    // Each reply is chosen when it leaves: the renewing task's first, then
    // (below) the held one's.
    script({reply(403, 14, {{15, ""}})});
    auto held = makeProbe(directory);
    auto renewing = makeProbe(directory);
    lumora().directorySearchQueue().addOperation(held);
    while (sim.stalledCount() < 1) {
        std::this_thread::yield();
    }
    lumora().jobPrintQueue().addOperation(renewing);
    renewing->waitUntilFinished();
    ASSERT_EQ(sim.requestsTo("/ppl/auth/renew/").size(), 1u);
    // The held task's account takes in what the renewing one saved, as a
    // context merging the store's changes does.
    probe(held).directory()->UserAccount()->setUserTag(storedAccount(directory)->UserTag());
    script({reply(403, 14, {{15, ""}})});
    sim.releaseStalls();
    held->waitUntilFinished();

    expectOneRenewalServedBoth(held, renewing, directory);
}

TEST_F(ConcurrentRecoveryTest, ResetsOnBothInformationSyncWorkersFinish) {
    // Both workers of the queue reach an account reset at once; a sign-out
    // queued behind them would never start.
    struct Case {
        const char* name;
        bool sameDirectory;
    };
    for (const auto& c : {Case{"two directories", false}, Case{"one directory", true}}) {
        SCOPED_TRACE(c.name);
        sim.clearLog();
        auto one = makeDirectory({.userTag = std::string("tag-a")});
        auto other = c.sameDirectory ? one : makeDirectory({.userTag = std::string("tag-b")});
        const auto disabledBefore = listener->disableStatuses().size();
        holdTogether(2);
        script({reply(403, 1), reply(403, 1)});
        auto first = makeProbe(one);
        auto second = makeProbe(other);
        auto& queue = lumora().informationSyncQueue();
        queue.addOperation(first);
        queue.addOperation(second);
        releaseWhenStalled(2);
        queue.waitUntilAllOperationsAreFinished();

        EXPECT_TRUE(first->isFinished());
        EXPECT_TRUE(second->isFinished());
        EXPECT_EQ(listener->disableStatuses().size(), disabledBefore + 2);
        EXPECT_FALSE(storedAccount(one));
        EXPECT_FALSE(storedAccount(other));
    }
}

}  // namespace
}  // namespace lumora::test
