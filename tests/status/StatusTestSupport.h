#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Net/Reachability.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Listener/AuthorizationDelegateArguments.h"
#include "Services/Listener/DirectoryDisableArguments.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "Simulator/CloudSimulator.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/RecordingListener.h"
#include "tests/tasks/ProbeTask.h"

namespace lumora::test {

using namespace lumora::sim;

// A probe that can stand for the task classes the status handling singles
// out (job creation, the activation request).
class StatusProbeTask : public ProbeTask {
public:
    bool serviceReset = false;
    bool activation = false;
    bool handlesServiceReset() const override { return serviceReset; }
    bool isUserTagActivation() const override { return activation; }
};

// Hears the account notifications, from any thread.
// The cloud simulator with a probe path whose replies a test scripts one by
// one; once the script is used up the path answers an expired tag's expiry,
// 200/Ok for a user tag the simulator knows and 403/Unauthorized for any
// other.
class StatusFixture : public ManualClockFixture {
protected:
    static constexpr const char* kProbePath = "/ppl/probe/";

    void SetUp() override {
        ManualClockFixture::SetUp();
        platform::Reachability::resetSimulation();
        ASSERT_TRUE(sim.start());
        sim.addRoute("*", kProbePath, [this](const SimRequest& request, CloudState& state) {
            {
                std::lock_guard lock(scriptMutex_);
                if (!script_.empty()) {
                    SimReply reply = script_.front();
                    script_.pop_front();
                    return reply;
                }
                if (expiredTag_ && request.header("X-Lumora-UserTag") == expiredTag_) {
                    return reply(403, 14, {{15, ""}});
                }
            }
            std::lock_guard lock(state.mutex);
            const bool known = state.accountsByTag.count(request.header("X-Lumora-UserTag").value_or("")) > 0;
            return reply(known ? 200 : 403, known ? 0 : 1);
        });
        lumora().setIsRenewingUsertag(false);
        lumora().setCurrentUserTag(std::nullopt);
        lumora().addDelegate(listener);
    }

    void TearDown() override {
        lumora().deleteDelegate(listener);
        lumora().setIsRenewingUsertag(false);
        lumora().setCurrentUserTag(std::nullopt);
        sim.stop();
        platform::Reachability::resetSimulation();
        ManualClockFixture::TearDown();
    }

    static KVLumoraService& lumora() { return KVLumoraService::sharedKVLumoraService(); }

    static SimReply reply(int httpStatus, int cloudStatus,
                          std::vector<std::pair<int, std::string>> infoTags = {}) {
        return SimReply::cloudStatus(httpStatus, cloudStatus, "<body><item>x</item></body>",
                                     std::move(infoTags));
    }

    void script(std::vector<SimReply> replies) {
        std::lock_guard lock(scriptMutex_);
        script_.insert(script_.end(), replies.begin(), replies.end());
    }

    // Every request that carries `userTag` meets its expiry once the script
    // is used up, in whatever order the requests arrive, as the service
    // answers an expired tag; a renewed tag is answered as usual.
    void expireTag(const std::string& userTag) {
        std::lock_guard lock(scriptMutex_);
        expiredTag_ = userTag;
    }

    struct DirectorySetup {
        std::string type = "PPL";
        std::optional<std::string> userTag = std::string("tag-1");
        std::string email = "user@example.com";
        bool pinMigrated = true;
        std::optional<std::string> url = std::nullopt;  // default: the simulator, "/ppl" or "/gd"
    };

    // A saved directory with its account; the simulator knows the account.
    std::shared_ptr<LMDirectory> makeDirectory(const DirectorySetup& setup) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto directory = context->insertNew<LMDirectory>();
        directory->setDirectoryId("status-" + std::to_string(++counter_));
        directory->setType(setup.type);
        directory->setDirectoryUrl(
            setup.url.value_or(sim.baseUrl() + (setup.type == "ENTERPRISE" ? "/gd" : "/ppl")));
        if (setup.userTag) {
            auto account = context->insertNew<UserAccount>();
            account->setUserTag(setup.userTag);
            account->setEmail(setup.email);
            account->setPinMigrated(setup.pinMigrated);
            directory->setUserAccount(account);
            knowAccount(*setup.userTag, setup.email);
        }
        EXPECT_TRUE(context->save());
        return directory;
    }

    // The simulator knows an (activated) account with that tag.
    void knowAccount(const std::string& userTag, const std::string& email = "user@example.com") {
        SimAccount account;
        account.email = email;
        account.userTag = userTag;
        account.activated = true;
        std::lock_guard lock(sim.state().mutex);
        sim.state().accountsByTag[userTag] = account;
    }

    std::shared_ptr<TaskExecutor> makeProbe(const std::shared_ptr<LMDirectory>& directory) {
        auto executor = Task::taskExecutorForThisTask<StatusProbeTask>();
        auto task = executor->taskAs<StatusProbeTask>();
        task->url = sim.baseUrl() + kProbePath;
        task->setDirectory(directory);
        task->marker = "status-marker-" + std::to_string(++counter_);
        return executor;
    }

    static StatusProbeTask& probe(const std::shared_ptr<TaskExecutor>& executor) {
        return *executor->taskAs<StatusProbeTask>();
    }

    // The directory and its account as the store has them now.
    // The rows stay readable until the next call (their context lives on).
    std::shared_ptr<LMDirectory> stored(const std::shared_ptr<LMDirectory>& directory) {
        readContext_ = DataModelService::sharedDataModelService().newPrivateContext();
        return readContext_->sameObject(directory);
    }
    std::shared_ptr<UserAccount> storedAccount(const std::shared_ptr<LMDirectory>& directory) {
        auto row = stored(directory);
        return row ? row->UserAccount() : nullptr;
    }

    std::vector<std::string> probeTags() const {
        std::vector<std::string> tags;
        for (const auto& request : sim.requestsTo(kProbePath)) {
            tags.push_back(request.header("X-Lumora-UserTag").value_or(""));
        }
        return tags;
    }

    CloudSimulator sim;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();

private:
    std::shared_ptr<LMManagedObjectContext> readContext_;
    std::mutex scriptMutex_;
    std::deque<SimReply> script_;
    std::optional<std::string> expiredTag_;
    static inline int counter_ = 0;
};

}  // namespace lumora::test
