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

// A page that fits a phone's width and pages four times as wide, made for
// a wide screen or for the device's width, with how many times a preview
// zooms each out and the zoom it then shows at on a phone (320 points).
struct PageWidthCase {
    const char* name;
    const char* body;
    int fits;
    double scale;
};
inline constexpr PageWidthCase kPageWidthCases[] = {
    {"narrow.html", "<meta name=viewport content='width=device-width'><p style='margin:0'>narrow</p>", 0,
     1.0},
    {"wide.html",
     "<style>body{margin:0}</style><div style='width:1280px;height:40px;background:#0a0'>wide</div>", 1,
     0.25},
    {"wide-line.html",
     "<meta name=viewport content='width=device-width, initial-scale=1'><style>body{margin:0}</style>"
     "<p style='margin:0;white-space:nowrap;display:inline-block;width:1280px'>one line kept whole</p>",
     1, 0.25},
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
    // state).
    static bool settledLoad(const std::function<bool()>& shownOrEmpty, const platform::WebView& web) {
        return settle(shownOrEmpty) && settle([&] { return !web.isLoading(); });
    }

    TempDir dir{"lumora-web-preview"};
    std::unique_ptr<WindowedStack> stack;
};

}  // namespace lumora::test
