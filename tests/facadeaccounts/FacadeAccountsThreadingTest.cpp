// Sign-outs that wait, from several threads and beside a synchronisation
// that does not end: none of them waits on another queue's work.
#include <gtest/gtest.h>

#include <thread>

#include "Services/Tasks/Directories/PPLDirectoryFullSyncTask.h"
#include "tests/facadeaccounts/FacadeAccountsFixture.h"

namespace lumora::test {
namespace {

class FacadeAccountsThreadingTest : public FacadeAccountsTest {};

// A waiting sign-out does not wait for the synchronisation of its type: with
// one worker held by a stalled synchronisation, the other runs the sign-out.
TEST_F(FacadeAccountsThreadingTest, WaitingSignOutPassesAStalledSynchronisation) {
    giveAccount(ofType("PPL"), "tag-p", true);
    sim.scriptFault("/ppl/sync/", SimFault::stalling());
    facade().syncDirectories();
    ASSERT_EQ(operationsOf<PPLDirectoryFullSyncTask>(syncQueue()).size(), 1u);

    std::thread caller([&] { facade().disableDirectoryAndWait(ofType("PPL")); });
    caller.join();  // a hang here is the fault
    EXPECT_EQ(listener->disableStatuses(), std::vector<std::int32_t>{1});
    EXPECT_FALSE(operationsOf<PPLDirectoryFullSyncTask>(syncQueue()).empty());  // still stalled
    sim.releaseStalls();
    settle();
}

// Sign-outs waited for from more threads than the queue has workers, and
// from a worker of another queue, all end.
TEST_F(FacadeAccountsThreadingTest, ManyWaitingSignOutsAllEnd) {
    giveAccount(makeEnterprise(), "tag-e", true);
    auto directory = ofType("ENTERPRISE");
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&] { facade().disableDirectoryAndWait(directory); });
    }
    auto fromWorker =
        facade().directorySearchQueue().addOperation([&] { facade().disableDirectoryAndWait(directory); });
    for (auto& caller : callers) caller.join();
    fromWorker->waitUntilFinished();
    EXPECT_EQ(listener->disableStatuses().size(), 5u);
    EXPECT_TRUE(syncQueue().operations().empty());
}

}  // namespace
}  // namespace lumora::test
