#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "App/Dashboard/DashBoardViewController.h"
#include "App/Shell/KV_LumoraAppDelegate.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Runtime/BackgroundTasks.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/Facade/KVLumoraService.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {

// A shell whose count of queued print tasks the test sets.
class TestShell : public KV_LumoraAppDelegate {
public:
    std::int64_t queuedPrintJobs() override {
        const auto n = queued;
        if (dropAfterFirstCount) queued = 0;
        return n;
    }
    std::int64_t queued = 0;
    bool dropAfterFirstCount = false;
};

// The application on the manual clock with the project's resources, the
// shell as its delegate and a facade of the test's own; every test starts as
// a first start with nothing accepted.
class ShellTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        for (const char* key : {"FirstRun", "privacyTermsAccept", "metricSystem", "LumoraPPLAppId"}) {
            defaults.removeObjectForKey(key);
        }
        while (platform::BackgroundTasks::runningCount() > 0) platform::BackgroundTasks::expireAll();
        // Location use starts undecided: a test that allowed it must not make
        // the next one's printer selection search the local network.
        platform::LocationManager::reset();
        // The test's facade outlives each test: every launch finds it without
        // the framework's identity, whichever test ran before.
        facade().setPplAppId("");
        // The store as the process's facade leaves it: the built-in
        // directories exist.
        auto main = DataModelService::sharedDataModelService().managedObjectContext();
        KVLumoraService::createBuiltInDirectories(main);
        ASSERT_TRUE(main->save());
    }
    // A job of the history in the store.
    static std::shared_ptr<JobInfo> storeJob(const std::string& jobId) {
        auto main = DataModelService::sharedDataModelService().managedObjectContext();
        auto job = main->insertNew<JobInfo>();
        job->setJobId(jobId);
        EXPECT_TRUE(main->save());
        return job;
    }
    void TearDown() override {
        // Tasks a screen started (the printer selection's fetch and search)
        // hop to the main loop to finish: they end here, while the shell that
        // hears them is still there, not in a later test.
        if (shell) {
            KVLumoraService& service = launchFacade ? *launchFacade : facade();
            service.cancelSearchs();
            platform::RunLoop::main().runUntil(
                [&] {
                    return service.informationSyncQueue().operationCount() == 0 &&
                           service.directorySearchQueue().operationCount() == 0;
                },
                platform::seconds(120));
        }
        if (shell) shell->applicationWillTerminate(app());
        app().reset();
        shell.reset();
        facade().setBkPrintTaskIdentifier(platform::kInvalidBackgroundTask);
        platform::BackgroundTasks::expireAll();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }

    static KVLumoraService& facade() {
        static KVLumoraService own;
        return own;
    }

    void useProfile(const std::string& name) {
        app().setDeviceProfile(*platform::DeviceState::profileNamed(name));
    }

    // Launches the shell; `settle` turns the main loop so that the framework
    // initialisation runs.
    void launch(const platform::LaunchOptions& options = {}, bool settle = true) {
        shell = std::make_shared<TestShell>();
        shell->setService(launchFacade ? launchFacade : &facade());
        app().setDelegate(shell);
        app().launch(options);
        if (settle) step(0.1);
    }
    // The authentication flow goes away so the dashboard is on top.
    void dismissTerms() {
        if (shell->navControl()->presentedViewController()) shell->navControl()->dismissViewController(false);
    }
    std::shared_ptr<DashBoardViewController> dashboard() const { return shell->dashViewController(); }
    std::string topClass() const {
        auto top = platform::Application::sharedApplication().topViewController();
        return top ? top->className() : "";
    }
    static void step(double s) { platform::RunLoop::main().runFor(platform::seconds(s)); }

    std::shared_ptr<TestShell> shell;
    // The facade the next launch configures (the test's own by default).
    KVLumoraService* launchFacade = nullptr;
};

}  // namespace lumora::test
