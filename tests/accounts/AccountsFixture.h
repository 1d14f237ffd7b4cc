// A simulated cloud service, a store wiped for every test with the built-in
// directories pointing at the simulator, and a listener that records what
// the account and directory tasks report.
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
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Tasks/Executor/Task.h"
#include "Simulator/CloudSimulator.h"
#include "tests/support/RecordingListener.h"

namespace lumora::test {

using namespace lumora::sim;

class AccountsTest : public ::testing::Test {
protected:
    using ContextPtr = std::shared_ptr<LMManagedObjectContext>;

    void SetUp() override {
        platform::Reachability::resetSimulation();
        ASSERT_TRUE(sim.start());
        wipeStore();
        auto context = newContext();
        KVLumoraService::createBuiltInDirectories(context);
        ppl(context)->setDirectoryUrl(sim.baseUrl() + "/ppl");
        ASSERT_TRUE(context->save());
        KVLumoraService::sharedKVLumoraService().addDelegate(listener);
    }
    void TearDown() override {
        KVLumoraService::sharedKVLumoraService().deleteDelegate(listener);
        sim.stop();
        platform::Reachability::resetSimulation();
        alive().clear();
    }

    // Objects read through a context need it alive: the contexts of a test
    // live until its end.
    static ContextPtr newContext() {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        alive().push_back(context);
        return context;
    }
    static std::vector<ContextPtr>& alive() {
        static std::vector<ContextPtr> contexts;
        return contexts;
    }

    // Rows outlive a test in the binary's store: every test starts empty.
    static void wipeStore() {
        auto context = newContext();
        for (const char* entity :
             {"Directories", "UserAccounts", "Capabilities", "Services", "JobHistory", "Links", "ServiceInfo",
              "InfoMessages", "DirectoryAccounts", "Disclaimers", "Settings", "Secure", "Favorites",
              "LastUsed", "JobSettings", "FileInfo"}) {
            for (const auto& row : context->executeFetchRequest(platform::FetchRequest(entity))) {
                context->deleteObject(row);
            }
        }
        ASSERT_TRUE(context->save());
    }

    static std::size_t countOf(const char* entity) {
        return newContext()->executeFetchRequest(platform::FetchRequest(entity)).size();
    }

    static std::shared_ptr<LMDirectory> ppl(const ContextPtr& context) {
        return DataAccessHelper::getDirectoryOfTypeOnContext("PPL", context);
    }
    static std::shared_ptr<LMDirectory> ofType(const std::string& type) {
        return DataAccessHelper::getDirectoryOfTypeOnContext(type, newContext());
    }

    // A saved enterprise directory on the simulator's "/gd" address.
    std::shared_ptr<LMDirectory> makeEnterprise(const ContextPtr& context) {
        auto directory = context->insertNew<LMDirectory>();
        directory->setDirectoryId("lumora");
        directory->setType("ENTERPRISE");
        directory->setName("Enterprise Printers");
        directory->setDirectoryUrl(sim.baseUrl() + "/gd");
        return directory;
    }

    // Gives the directory an account with the tag, known to the simulator.
    void giveAccount(const std::shared_ptr<LMDirectory>& directory, const std::string& tag, bool activated,
                     const ContextPtr& context) {
        auto account = context->insertNew<UserAccount>();
        account->setUserTag(tag);
        account->setIsActivated(activated);
        account->setPinMigrated(true);
        directory->setUserAccount(account);
        std::lock_guard lock(sim.state().mutex);
        SimAccount simAccount;
        simAccount.userTag = tag;
        simAccount.activated = activated;
        sim.state().accountsByTag[tag] = simAccount;
    }

    // Runs a task of class T on this thread for the directory (any context).
    template <class T, class Configure>
    std::shared_ptr<TaskExecutor> run(const std::shared_ptr<LMDirectory>& directory, Configure configure) {
        auto executor = Task::taskExecutorForThisTask<T>();
        auto task = executor->template taskAs<T>();
        task->setDirectory(directory);
        configure(*task);
        executor->start();
        return executor;
    }
    template <class T>
    std::shared_ptr<TaskExecutor> run(const std::shared_ptr<LMDirectory>& directory) {
        return run<T>(directory, [](T&) {});
    }

    CloudSimulator sim;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

}  // namespace lumora::test
