// The facade over a simulated cloud service: the built-in directories and
// the accounts set up in the main data context (where the screens find
// them), a listener hearing every directory, account, settings and security
// notification, and helpers to look into the facade's queues.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Net/Reachability.h"
#include "Platform/Store/FetchRequest.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "Simulator/CloudSimulator.h"
#include "tests/support/RecordingListener.h"

namespace lumora::test {

using namespace lumora::sim;

class FacadeAccountsTest : public ::testing::Test {
protected:
    using ContextPtr = std::shared_ptr<LMManagedObjectContext>;

    void SetUp() override {
        platform::Reachability::resetSimulation();
        ASSERT_TRUE(sim.start());
        wipeStore();
        KVLumoraService::createBuiltInDirectories(mainContext());
        ofType("PPL")->setDirectoryUrl(sim.baseUrl() + "/ppl");
        ASSERT_TRUE(mainContext()->save());
        facade().addDelegate(listener);
    }
    void TearDown() override {
        for (auto* queue : {&facade().informationSyncQueue(), &facade().directorySearchQueue(),
                            &facade().blockingTasksQueue(), &facade().jobPrintQueue()}) {
            queue->setSuspended(false);
        }
        sim.releaseStalls();
        settle();
        facade().deleteDelegate(listener);
        sim.stop();
        platform::Reachability::resetSimulation();
        contexts_.clear();
    }

    static KVLumoraService& facade() { return KVLumoraService::sharedKVLumoraService(); }
    static ContextPtr mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }
    static platform::OperationQueue& syncQueue() { return facade().informationSyncQueue(); }
    static void settle() {
        facade().informationSyncQueue().waitUntilAllOperationsAreFinished();
        facade().directorySearchQueue().waitUntilAllOperationsAreFinished();
    }

    // Rows outlive a test in the binary's store: every test starts empty.
    // The main context deletes them, so that what it holds is never stale.
    static void wipeStore() {
        auto context = mainContext();
        for (const char* entity :
             {"Directories", "UserAccounts", "Capabilities", "Services", "JobHistory", "Links", "ServiceInfo",
              "InfoMessages", "DirectoryAccounts", "Disclaimers", "Settings", "Secure", "Favorites",
              "LastUsed", "JobSettings", "FileInfo", "HostSecurity"}) {
            for (const auto& row : context->executeFetchRequest(platform::FetchRequest(entity))) {
                context->deleteObject(row);
            }
        }
        ASSERT_TRUE(context->save());
    }

    // The directory of the type as the main context holds it.
    static std::shared_ptr<LMDirectory> ofType(const std::string& type) {
        return DataAccessHelper::getDirectoryOfTypeOnContext(type, mainContext());
    }
    // The directory of the type as the store holds it now (tasks save in
    // their own contexts).
    std::shared_ptr<LMDirectory> storedOfType(const std::string& type) {
        contexts_.push_back(DataModelService::sharedDataModelService().newPrivateContext());
        return DataAccessHelper::getDirectoryOfTypeOnContext(type, contexts_.back());
    }
    std::shared_ptr<UserAccount> storedAccount(const std::string& type) {
        auto directory = storedOfType(type);
        return directory ? directory->UserAccount() : nullptr;
    }

    // The enterprise directory of the simulator, made by the facade.
    std::shared_ptr<LMDirectory> makeEnterprise() {
        EXPECT_TRUE(facade().createEnterpriseDirectory(sim.baseUrl()));
        return ofType("ENTERPRISE");
    }

    // Gives the directory an account with the tag, known to the simulator.
    void giveAccount(const std::shared_ptr<LMDirectory>& directory, const std::string& tag, bool activated) {
        auto account = mainContext()->insertNew<UserAccount>();
        account->setUserTag(tag);
        account->setIsActivated(activated);
        account->setPinMigrated(true);
        directory->setUserAccount(account);
        ASSERT_TRUE(mainContext()->save());
        std::lock_guard lock(sim.state().mutex);
        SimAccount simAccount;
        simAccount.userTag = tag;
        simAccount.activated = activated;
        sim.state().accountsByTag[tag] = simAccount;
    }

    // The task classes of a queue's operations, in queue order, each with
    // the directory type the operation was marked with.
    template <class T>
    static std::vector<std::shared_ptr<platform::Operation>> operationsOf(
        const platform::OperationQueue& queue) {
        std::vector<std::shared_ptr<platform::Operation>> found;
        for (const auto& operation : queue.operations()) {
            auto executor = std::dynamic_pointer_cast<TaskExecutor>(operation);
            if (executor && std::dynamic_pointer_cast<T>(executor->task())) found.push_back(operation);
        }
        return found;
    }

    CloudSimulator sim;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();

private:
    std::vector<ContextPtr> contexts_;
};

}  // namespace lumora::test
