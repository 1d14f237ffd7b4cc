#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/UserDefaultKeys.h"
#include "Destinations/JobOptions/JobSetupView.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/JobSettings.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/SettingType.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {

// One option of a directory's stored job settings.
struct StoredOption {
    std::optional<std::int64_t> mask{};
    std::optional<std::string> content{};
};

// The remembered options of the last job, as the submission leaves them.
struct RememberedOptions {
    std::optional<std::int64_t> color{};
    std::optional<std::int64_t> duplex{};
    std::optional<std::int64_t> mediaSize{};
};

// The project's resources, the main data context for stored job settings
// (each under a directory id of its own) and no remembered options.
class JobSetupTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        remember({});
    }
    void TearDown() override {
        remember({});
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }

    static std::shared_ptr<LMManagedObjectContext> mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }

    // A directory with those job settings stored; its id, never used before
    // in this process (the main data context outlives each test).
    static std::string storeJobSettings(std::optional<std::int64_t> bitmask,
                                        const std::vector<StoredOption>& options) {
        const std::string directoryId = "jobopt-dir-" + std::to_string(++directories());
        auto context = mainContext();
        auto settings = context->insertNew<JobSettings>();
        settings->setDirectory(directoryId);
        settings->setBitmask(bitmask);
        for (const auto& option : options) {
            auto type = context->insertNew<SettingType>();
            type->setMask(option.mask);
            type->setContent(option.content);
            type->setJobSetting(settings);
        }
        EXPECT_TRUE(context->save());
        return directoryId;
    }
    // A directory with nothing stored.
    static std::string bareDirectory() { return "jobopt-bare-" + std::to_string(++directories()); }

    static void remember(const RememberedOptions& options) {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        const std::pair<const char*, std::optional<std::int64_t>> keys[] = {
            {kJobColorKey, options.color},
            {kJobDuplexKey, options.duplex},
            {kJobMediaSizeKey, options.mediaSize}};
        for (const auto& [key, value] : keys) {
            if (value) {
                defaults.setInteger(key, *value);
            } else {
                defaults.removeObjectForKey(key);
            }
        }
    }

    static std::shared_ptr<JobSetupView> makePanel() {
        auto panel = JobSetupView::viewFromNib();
        EXPECT_TRUE(panel) << "the interface file loads";
        return panel;
    }

private:
    static int& directories() {
        static int count = 0;
        return count;
    }
};

}  // namespace lumora::test
