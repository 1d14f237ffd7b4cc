#pragma once

#include <filesystem>

#include "Platform/Foundation/MainBundle.h"
#include "Platform/Runtime/RunLoop.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {

// A fresh application on the manual clock, reading the project's own
// resources (interface files, no pictures and no localisation table).
class WidgetsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        useResources(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    }
    void TearDown() override {
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }

    static void useResources(const std::filesystem::path& folder) {
        platform::MainBundle::setResourcesFolder(folder);
    }
    // Runs the main loop for `s` seconds of clock time.
    static void step(double s) { platform::RunLoop::main().runFor(platform::seconds(s)); }
};

}  // namespace lumora::test
