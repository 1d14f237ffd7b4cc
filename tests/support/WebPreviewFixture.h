// A preview screen with a web view on the headless screen layer against the
// real browser: the application's resources and view classes, a window with
// a navigation stack, files written to a folder of the test's own, and waits
// on the browser's events (it lives in real time), with a bound.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "App/Kit/Widgets/WidgetClasses.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Runtime/RunLoop.h"
#include "tests/support/PageWidthCases.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowedStack.h"

namespace lumora::test {

class WebPreviewFixture : public ::testing::Test {
protected:
    static constexpr auto kPreviewWait = std::chrono::seconds(60);

    void SetUp() override {
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        registerWidgetInterfaceClasses();
        stack = std::make_unique<WindowedStack>();
    }
    void TearDown() override {
        stack.reset();
        platform::MainBundle::setResourcesFolder(std::nullopt);
    }
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = dir.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static bool settle(const std::function<bool()>& until) {
        return platform::RunLoop::main().runUntil(until, kPreviewWait);
    }
    // Waits out the load a preview started (it shows the file or its empty
    // state).
    static bool settledLoad(const std::function<bool()>& shownOrEmpty, const platform::WebView& web) {
        return settle(shownOrEmpty) && settle([&] { return !web.isLoading(); });
    }

    TempDir dir{"lumora-web-preview"};
    std::unique_ptr<WindowedStack> stack;
};

}  // namespace lumora::test
