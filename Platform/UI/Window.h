#pragma once

#include <memory>

#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"

namespace platform {

class ViewController;

// The application's window: the root screen's view fills it, and presented
// screens' views are added above it.
class Window : public View {
public:
    explicit Window(Rect frame) : View(frame) {}
    std::string className() const override { return "Window"; }

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // The old root disappears and its view leaves the window; the new root's
    // view fills the window and the screen appears (without animation).
    void setRootViewController(std::shared_ptr<ViewController> root);

    // The window's views as drawn, at the device's scale (RGBA; the bars the
    // platform draws over the window, status bar and alerts, are not in it).
    std::shared_ptr<Image> snapshot() const;
    // Makes this the application's key window (the one the screens, the
    // description and the user's input use) and shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

private:
    std::shared_ptr<ViewController> root_;
};

}  // namespace platform
