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
#include "tests/support/TempDir.h"
#include "tests/support/WindowedStack.h"

namespace lumora::test {

// A page that fits a phone's width and one much wider, with how many times a
// preview shows each again and at what scale.
struct PageWidthCase {
    const char* name;
    const char* body;
    int reloads;
    double scale;
};
inline constexpr PageWidthCase kPageWidthCases[] = {
    {"narrow.html", "<meta name=viewport content='width=device-width'><p style='margin:0'>narrow</p>", 0,
     1.0},
    {"wide.html", "<div style='width:1200px;height:40px;background:#0a0'>wide</div>", 1, 0.5},
};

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
    // state), then the reload of a wide page.
    static bool settledLoad(const std::function<bool()>& shownOrEmpty, const platform::WebView& web) {
        return settle(shownOrEmpty) && settle([&] { return !web.isLoading(); });
    }

    TempDir dir{"lumora-web-preview"};
    std::unique_ptr<WindowedStack> stack;
};

}  // namespace lumora::test
