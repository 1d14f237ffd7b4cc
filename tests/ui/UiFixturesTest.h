#pragma once

#include <filesystem>
#include <optional>

#include "Platform/Foundation/MainBundle.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {

// The screen layer reading the interface files of tests/ui/fixtures.
class UiFixturesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_UI_FIXTURES));
    }
    void TearDown() override {
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }
};

}  // namespace lumora::test
