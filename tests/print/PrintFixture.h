#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Net/Reachability.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "Simulator/CloudSimulator.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/RecordingListener.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

using namespace lumora::sim;

// Every printJobStatusChange, any thread.
// A running simulator, a listener on the shared facade, a partner directory
// (talking through its public directory) with one service, and files to
// print in a folder of their own. Rows outlive a test in the shared store,
// so identifiers are unique to the run.
class PrintFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reachability::resetSimulation();
        ASSERT_TRUE(sim.start());
        facade().addDelegate(listener);
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto ppl = context->insertNew<LMDirectory>();
        ppl->setDirectoryId(unique("ppl"));
        ppl->setType("PPL");
        ppl->setDirectoryUrl(sim.baseUrl() + "/ppl");
        auto account = context->insertNew<UserAccount>();
        account->setUserTag("tag-print");
        account->setPinMigrated(true);
        ppl->setUserAccount(account);
        directory = context->insertNew<LMDirectory>();
        directory->setDirectoryId(unique("partner"));
        directory->setType("PARTNER");
        directory->addDirectoryObject(ppl);
        service = context->insertNew<Service>();
        service->setServiceId(unique("svc"));
        service->setName("Front desk");
        service->setDirectory(directory);
        ASSERT_TRUE(context->save());
        contexts_.push_back(context);
    }
    void TearDown() override {
        facade().deleteDelegate(listener);
        sim.stop();
        platform::Reachability::resetSimulation();
    }

    static KVLumoraService& facade() { return KVLumoraService::sharedKVLumoraService(); }
    static std::string unique(const std::string& stem) { return stem + std::to_string(++counter); }

    // A file of `size` bytes in its own job folder.
    std::filesystem::path writeFile(const std::string& name, std::size_t size,
                                    const std::string& jobFolder = {}) {
        const auto dir = folder.path() / (jobFolder.empty() ? unique("job") : jobFolder);
        std::filesystem::create_directories(dir);
        const auto path = dir / name;
        std::ofstream out(path, std::ios::binary);
        std::string chunk(size, 'p');
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        return path;
    }

    std::shared_ptr<PrintableContentBase> content(const std::string& name,
                                                  const std::filesystem::path& path) {
        auto item = std::make_shared<PrintableContentBase>();
        item->setFileName(name);
        item->setUrl(path);
        return item;
    }

    std::shared_ptr<PrintArguments> request(std::vector<std::shared_ptr<PrintableContentBase>> items) {
        auto args = std::make_shared<PrintArguments>();
        args->setService(service);
        args->setDirectory(directory);
        args->setFiles(std::move(items));
        return args;
    }

    // The row as the store has it now.
    template <typename Entity>
    std::shared_ptr<Entity> stored(const std::shared_ptr<Entity>& row) {
        contexts_.push_back(DataModelService::sharedDataModelService().newPrivateContext());
        return contexts_.back()->sameObject(row);
    }

    SimPrintState printState() {
        std::lock_guard lock(sim.state().mutex);
        return sim.state().print;
    }
    template <typename F>
    void changePrintState(F change) {
        std::lock_guard lock(sim.state().mutex);
        change(sim.state().print);
    }

    CloudSimulator sim;
    TempDir folder{"lumora-print"};
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    std::shared_ptr<LMDirectory> directory;
    std::shared_ptr<Service> service;
    std::vector<std::shared_ptr<LMManagedObjectContext>> contexts_;
    static inline int counter = 0;
};

// The same with time on a manual clock that moves by itself to the next
// due wait once every Runtime thread waits.
class ManualClockPrintFixture : public PrintFixture {
protected:
    void SetUp() override {
        clock_ = std::make_unique<ScopedManualClock>(true);
        PrintFixture::SetUp();
    }
    void TearDown() override {
        PrintFixture::TearDown();
        clock_.reset();
    }

    std::unique_ptr<ScopedManualClock> clock_;
};

}  // namespace lumora::test
