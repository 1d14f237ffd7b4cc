#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/UI/Application.h"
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
            res.set_content("<!DOCTYPE html><p>came at last</p>", "text/html; charset=utf-8");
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
