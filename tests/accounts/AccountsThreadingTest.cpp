// Account and directory tasks on the facade's information queue, side by
// side on its worker threads, as the shell queues them when the application
// becomes active: every task reports once, from its own thread, and the
// store ends consistent.
#include <gtest/gtest.h>

#include <algorithm>

#include "Services/Tasks/Accounts/UserTagStatusCheckTask.h"
#include "Services/Tasks/Directories/PPLDirectoryFullSyncTask.h"
#include "tests/accounts/AccountsFixture.h"

namespace lumora::test {
namespace {

class AccountsThreadingTest : public AccountsTest {
protected:
    template <class T>
    void enqueue(const std::shared_ptr<LMDirectory>& directory) {
        auto executor = Task::taskExecutorForThisTask<T>();
        executor->task()->setDirectory(directory);
        KVLumoraService::sharedKVLumoraService().informationSyncQueue().addOperation(executor);
    }
};

TEST_F(AccountsThreadingTest, SyncsAndTagChecksRunSideBySide) {
    constexpr int kRounds = 4;
    {
        auto context = newContext();
        giveAccount(ppl(context), "tag-t", true, context);
        auto partner = context->insertNew<LMDirectory>();
        partner->setDirectoryId("P");
        partner->setType("PARTNER");
        partner->addDirectoryObject(ppl(context));
        giveAccount(makeEnterprise(context), "tag-te", false, context);
        ASSERT_TRUE(context->save());
        std::lock_guard lock(sim.state().mutex);
        auto& simPartner = sim.state().directories["P"];
        simPartner.directoryId = "P";
        simPartner.type = "PARTNER";
        simPartner.name = "Partner";
        simPartner.messages = {"hello"};
    }
    // Objects of the main thread's context, handed over as the facade does.
    auto publicDirectory = ofType("PPL");
    auto enterprise = ofType("ENTERPRISE");
    auto& queue = KVLumoraService::sharedKVLumoraService().informationSyncQueue();
    for (int round = 0; round < kRounds; ++round) {
        // One synchronisation per directory at a time, as the facade queues
        // them; checks of the tags beside them.
        enqueue<PPLDirectoryFullSyncTask>(publicDirectory);
        enqueue<PPLDirectoryFullSyncTask>(enterprise);
        enqueue<UserTagStatusCheckTask>(publicDirectory);
        enqueue<UserTagStatusCheckTask>(enterprise);
        queue.waitUntilAllOperationsAreFinished();
    }

    const auto syncs = listener->syncStatuses();
    EXPECT_EQ(syncs.size(), 4u * kRounds);
    EXPECT_EQ(std::count(syncs.begin(), syncs.end(), DirectorySyncStatus::Done), 2 * kRounds);
    // The public tag is active, the enterprise one still needs activation.
    const auto authorizations = listener->authorizationStatuses();
    ASSERT_EQ(authorizations.size(), 2u * kRounds);
    EXPECT_EQ(
        std::count(authorizations.begin(), authorizations.end(), PPLAuthorizationStatus::UserTagActivated),
        kRounds);
    EXPECT_EQ(
        std::count(authorizations.begin(), authorizations.end(), PPLAuthorizationStatus::UserTagNotActivated),
        kRounds);

    // The partner was updated in place by every list, never doubled, and
    // its messages replaced each time.
    auto partners = DataAccessHelper::getDirectoriesOfTypeOnContext("PARTNER", newContext());
    ASSERT_EQ(partners.size(), 1u);
    EXPECT_EQ(partners[0]->Messages().size(), 1u);
    // Both accounts kept the budget the service reported.
    EXPECT_EQ(ofType("PPL")->UserAccount()->recommendationTotalBudget(), 10);
    EXPECT_EQ(ofType("ENTERPRISE")->UserAccount()->recommendationTotalBudget(), 10);
}

}  // namespace
}  // namespace lumora::test
