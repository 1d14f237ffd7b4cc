#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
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
#include "Services/Listener/JobSettingsDelegateArguments.h"
#include "Services/Listener/ServiceFetchDelegateArguments.h"
#include "Simulator/CloudSimulator.h"
#include "tests/support/RecordingListener.h"

namespace lumora::test {

using namespace lumora::sim;

// What the tasks of this area tell the listeners; any thread.
// A running simulator, a listener on the shared facade, and saved
// directories that point at the simulator. Rows outlive a test in the shared
// store, so every directory gets an identifier unique to the run.
class DetailsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reachability::resetSimulation();
        ASSERT_TRUE(sim.start());
        facade().addDelegate(listener);
    }
    void TearDown() override {
        facade().deleteDelegate(listener);
        sim.stop();
        platform::Reachability::resetSimulation();
    }

    static KVLumoraService& facade() { return KVLumoraService::sharedKVLumoraService(); }

    static std::string unique(const std::string& stem) { return stem + std::to_string(++counter); }

    // A saved directory with an account, in a context of its own (as a
    // screen would hand it over from another thread's context).
    std::shared_ptr<LMDirectory> makeDirectory(const std::string& type, const std::string& directoryId) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto directory = insertDirectory(*context, type, directoryId);
        EXPECT_TRUE(context->save());
        return directory;
    }

    // A partner directory and the public directory it talks through; answers
    // the partner.
    std::shared_ptr<LMDirectory> makePartnerDirectory(
        const std::string& partnerId, std::shared_ptr<LMDirectory>* publicDirectory = nullptr) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto ppl = insertDirectory(*context, "PPL", unique("ppl"));
        // A partner signs in with its public directory's account.
        auto partner = insertDirectory(*context, "PARTNER", partnerId, false);
        partner->addDirectoryObject(ppl);
        EXPECT_TRUE(context->save());
        if (publicDirectory != nullptr) *publicDirectory = ppl;
        return partner;
    }

    std::shared_ptr<LMDirectory> insertDirectory(LMManagedObjectContext& context, const std::string& type,
                                                 const std::string& directoryId, bool withAccount = true) {
        auto directory = context.insertNew<LMDirectory>();
        directory->setDirectoryId(directoryId);
        directory->setType(type);
        directory->setDirectoryUrl(sim.baseUrl() + (type == "ENTERPRISE" ? "/gd" : "/ppl"));
        if (withAccount) {
            auto account = context.insertNew<UserAccount>();
            account->setUserTag("tag-" + directoryId);
            account->setPinMigrated(true);
            directory->setUserAccount(account);
        }
        return directory;
    }

    // A fresh context that lives as long as the test: rows read through it
    // reach their relationships only while it exists.
    std::shared_ptr<LMManagedObjectContext> readingContext() {
        readers_.push_back(DataModelService::sharedDataModelService().newPrivateContext());
        return readers_.back();
    }

    // The directory's row as the store has it now.
    std::shared_ptr<LMDirectory> reread(const std::shared_ptr<LMDirectory>& directory) {
        return readingContext()->sameObject(directory);
    }

    // A simulated directory with services, for the service paths.
    void simDirectory(const std::string& directoryId, const std::string& type,
                      std::vector<SimService> services) {
        std::lock_guard lock(sim.state().mutex);
        SimDirectory directory;
        directory.directoryId = directoryId;
        directory.type = type;
        directory.name = directoryId;
        directory.services = std::move(services);
        sim.state().directories[directoryId] = std::move(directory);
    }

    std::vector<std::shared_ptr<LMManagedObjectContext>> readers_;
    CloudSimulator sim;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    static inline int counter = 0;
};

// A connection cut short on both attempts an enterprise request gets.
inline SimFault droppingEveryAttempt(std::size_t bytes) {
    auto fault = SimFault::droppingAfter(bytes);
    fault.times = 2;
    return fault;
}

inline std::string asciiLower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline SimService simService(const std::string& serviceId, const std::string& name, const std::string& host) {
    SimService service;
    service.serviceId = serviceId;
    service.name = name;
    service.networkHost = host;
    return service;
}

// A small RGBA PNG of the given size.
inline std::string makePng(int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                                      0x7f);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

}  // namespace lumora::test
