#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Web/WebView.h"
#include "Platform/UI/Window.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {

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
