#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/UI/Application.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Web/WebView.h"
#include "Platform/UI/Window.h"
#include "tests/support/LoopbackHttp.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {

// A page that comes a while after it is asked for, as over a slow network.
class SlowPage {
public:
    SlowPage() {
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            res.set_content("<!DOCTYPE html><body style='background:#00f'><p>came at last</p>",
                            "text/html; charset=utf-8");
        });
        port_ = listenOnLoopback(server_, thread_);
    }
    ~SlowPage() {
        server_.stop();
        thread_.join();
    }
    SlowPage(const SlowPage&) = delete;
    SlowPage& operator=(const SlowPage&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/slow"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// The screen as the runner pictures it, one pixel a point.
class ScreenPicture {
public:
    ScreenPicture() : image_(platform::renderScreenImage(platform::Application::sharedApplication(), 1.0)) {}
    // The colour drawn at a point of the screen.
    platform::Color at(platform::Point p) const {
        const int x = static_cast<int>(p.x);
        const int y = static_cast<int>(p.y);
        if (!image_ || x < 0 || y < 0 || x >= image_->pixelWidth() || y >= image_->pixelHeight()) return {};
        const auto* rgba =
            image_->rgba().data() + (static_cast<std::size_t>(y) * image_->pixelWidth() + x) * 4;
        return platform::Color{rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    bool isRed(platform::Point p) const { return near(at(p), 255, 0, 0); }
    bool isGreen(platform::Point p) const { return near(at(p), 0, 170, 0); }
    bool isBlue(platform::Point p) const { return near(at(p), 0, 0, 255); }

private:
    static bool near(platform::Color c, int r, int g, int b) {
        return std::abs(c.red - r) < 40 && std::abs(c.green - g) < 40 && std::abs(c.blue - b) < 40;
    }
    std::shared_ptr<platform::Image> image_;
};

// A screen with a web view under a session of the runner, on the real
// clock as the runner runs: the browser answers in real time.
class RunnerWebScreen : public ::testing::Test {
protected:
    void SetUp() override {
        app().reset();
        screen = std::make_shared<platform::ViewController>();
        app().keyWindow()->setRootViewController(screen);
        web = std::make_shared<platform::WebView>(platform::Rect::make(0, 160, 320, 300));
        screen->view()->addSubview(web);
    }
    void TearDown() override { app().reset(); }
    static platform::Application& app() { return platform::Application::sharedApplication(); }

    std::vector<std::string> printed;
    app::AppSession session{[this](const std::string& line) { printed.push_back(line); }};
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::WebView> web;
};

}  // namespace lumora::test
