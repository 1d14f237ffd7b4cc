#pragma once

#include <memory>

#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

namespace lumora::test {

// Where a screen test pushes the screen under test: a key window over a
// navigation stack whose root is a blank screen, on an application reset
// for the test (and reset again when it goes). Main thread only.
class WindowedStack {
public:
    WindowedStack() {
        auto& app = platform::Application::sharedApplication();
        app.reset();
        window = std::make_shared<platform::Window>(app.screenBounds());
        root = std::make_shared<platform::ViewController>("");
        nav = platform::NavigationController::withRootViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    ~WindowedStack() {
        window.reset();
        nav.reset();
        root.reset();
        platform::Application::sharedApplication().reset();
    }
    WindowedStack(const WindowedStack&) = delete;
    WindowedStack& operator=(const WindowedStack&) = delete;

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::NavigationController> nav;
};

}  // namespace lumora::test
