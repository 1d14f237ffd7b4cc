// A simulated cloud service, a store emptied for every test, and a listener
// that records what printer searches tell the listeners.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Net/Reachability.h"
#include "Platform/Store/FetchRequest.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Listener/ServiceSearchDelegateArguments.h"
#include "Services/Tasks/Search/SearchArguments.h"
#include "Simulator/CloudSimulator.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/RecordingListener.h"

namespace lumora::test {

using namespace lumora::sim;

// A payload in one line: "status:directory:tag:results", "-" for nothing,
// results as service names in order ("3:-:T:Lab,Desk", "0:P1:T:", "0:-:T:").
inline std::string render(const ServiceSearchDelegateArguments& payload) {
    std::string out = std::to_string(toInt(payload.status())) + ":";
    out += payload.directory() ? payload.directory()->DirectoryId().value_or("?") : "-";
    out += ":" + payload.tag().value_or("-") + ":";
    for (std::size_t i = 0; i < payload.results().size(); ++i) {
        if (i > 0) out += ",";
        out += payload.results()[i]->Name().value_or("?");
    }
    return out;
}

inline std::vector<std::string> render(
    const std::vector<std::shared_ptr<ServiceSearchDelegateArguments>>& payloads) {
    std::vector<std::string> out;
    for (const auto& payload : payloads) out.push_back(render(*payload));
    return out;
}

// A loopback port that nothing listens on.
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Time on a manual clock (the Wi-Fi slices pass at once), the simulator
// running, the store emptied, and the listener registered on the shared
// facade.
class SearchFixture : public ManualClockFixture {
protected:
    using ContextPtr = std::shared_ptr<LMManagedObjectContext>;

    void SetUp() override {
        ManualClockFixture::SetUp();
        platform::Reachability::resetSimulation();
        ASSERT_TRUE(sim.start());
        wipeStore();
        facade().addDelegate(listener);
    }
    void TearDown() override {
        facade().deleteDelegate(listener);
        sim.stop();
        platform::Reachability::resetSimulation();
        contexts_.clear();
        ManualClockFixture::TearDown();
    }

    static KVLumoraService& facade() { return KVLumoraService::sharedKVLumoraService(); }

    // Rows outlive a test in the binary's store: every test starts empty.
    // The main context deletes them, so that what it holds is never stale.
    static void wipeStore() {
        auto context = DataModelService::sharedDataModelService().managedObjectContext();
        for (const char* entity :
             {"Directories", "UserAccounts", "Capabilities", "Services", "JobHistory", "Links", "Sections",
              "SectionTags", "Favorites", "LastUsed", "Secure", "FileInfo"}) {
            for (const auto& row : context->executeFetchRequest(platform::FetchRequest(entity))) {
                context->deleteObject(row);
            }
        }
        ASSERT_TRUE(context->save());
    }

    // Objects read through a context need it alive until the test ends.
    ContextPtr newContext() {
        contexts_.push_back(DataModelService::sharedDataModelService().newPrivateContext());
        return contexts_.back();
    }

    void giveAccount(LMManagedObjectContext& context, const std::shared_ptr<LMDirectory>& directory,
                     const std::string& tag, bool activated = true) {
        auto account = context.insertNew<UserAccount>();
        account->setUserTag(tag);
        account->setIsActivated(activated);
        account->setPinMigrated(true);
        directory->setUserAccount(account);
    }

    std::shared_ptr<LMDirectory> insertDirectory(LMManagedObjectContext& context, const std::string& type,
                                                 const std::string& directoryId, const std::string& address) {
        auto directory = context.insertNew<LMDirectory>();
        directory->setDirectoryId(directoryId);
        directory->setType(type);
        directory->setName(directoryId);
        directory->setDirectoryUrl(address);
        return directory;
    }

    // A public directory at `address` (the simulator's "/ppl" by default)
    // with partners of the given ids, saved; answers the partners.
    std::vector<std::shared_ptr<LMDirectory>> makePartners(const std::vector<std::string>& partnerIds,
                                                           std::string address = {}) {
        if (address.empty()) address = sim.baseUrl() + "/ppl";
        auto context = newContext();
        auto ppl = insertDirectory(*context, "PPL", "ppl-" + std::to_string(++counter_), address);
        giveAccount(*context, ppl, "tag-ppl");
        std::vector<std::shared_ptr<LMDirectory>> partners;
        for (const auto& id : partnerIds) {
            auto partner = insertDirectory(*context, "PARTNER", id, address);
            partner->addDirectoryObject(ppl);
            partners.push_back(partner);
        }
        EXPECT_TRUE(context->save());
        return partners;
    }

    // A directory of the simulator with services of the given names (ids
    // "<directory>-<n>").
    void simDirectory(const std::string& directoryId, const std::string& type,
                      const std::vector<std::string>& names) {
        std::lock_guard lock(sim.state().mutex);
        SimDirectory directory;
        directory.directoryId = directoryId;
        directory.type = type;
        directory.name = directoryId;
        for (std::size_t i = 0; i < names.size(); ++i) {
            directory.services.push_back(SimService{directoryId + "-" + std::to_string(i + 1), names[i],
                                                    "10.0.0." + std::to_string(i + 1)});
        }
        sim.state().directories[directoryId] = std::move(directory);
    }

    // The stored services of a directory, by name, read fresh.
    std::vector<std::string> storedServiceNames(const std::shared_ptr<LMDirectory>& directory) {
        std::vector<std::string> names;
        auto fresh = newContext()->sameObject(directory);
        if (!fresh) return names;
        for (const auto& service : fresh->Services()) names.push_back(service->Name().value_or("?"));
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::shared_ptr<SearchArguments> request(std::vector<std::shared_ptr<LMDirectory>> directories,
                                                    const std::string& tag = "T") {
        auto arguments = std::make_shared<SearchArguments>();
        arguments->setDirectories(std::move(directories));
        arguments->setTag(tag);
        return arguments;
    }

    CloudSimulator sim;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();

private:
    std::vector<ContextPtr> contexts_;
    static inline int counter_ = 0;
};

}  // namespace lumora::test
