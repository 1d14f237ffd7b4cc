#pragma once

#include <memory>
#include <string>

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"

namespace lumora {

// The modal wait box: an alert without buttons and with a white large
// spinner that turns from the start. Owners change the message and show it
// with show(), or with showFor() for the work of a screen; close() takes
// it away.
//
// A box shown for a screen's work is that screen's (AlertView::setScreen):
// drawn, and in front taking every tap, only while the screen is shown. A
// screen covered (a job's details pushed over it) has its box covered with
// it, and the box is there again when the person comes back while the work
// still runs; the screen's end closes it (closeFor), and never a box that
// another screen's work holds by then.
class CustomActivityView : public platform::AlertView {
public:
    // Its class name, which tells the alert shown a wait box.
    static constexpr const char* kClassName = "CustomActivityView";

    CustomActivityView(std::string title, std::string message);
    std::string className() const override { return kClassName; }

    std::shared_ptr<platform::ActivityIndicatorView> activityView() const { return activityView_; }

    // Dismisses without animation as if the cancel button (or, without one,
    // the button at index 0) had been chosen.
    void close();
    // Shows the box for the work of `screen`.
    void showFor(const std::shared_ptr<platform::ViewController>& screen);
    // Closes the box when it is up for `screen`'s work; true when it was.
    // Safe while the screen is let go.
    bool closeFor(const platform::ViewController& screen);
    // Closes the box when the screen it is up for has been let go (nobody
    // is left to close it); true when it did.
    bool closeIfItsScreenWasLetGo();
    // Closes the box when it is up for no screen's work (shown with show(),
    // the shell's own); true when it did. A notice of the shell's own (a
    // failed connection, a synchronisation's end) closes it so, and never
    // the box of a screen's work, which that work's own end closes.
    bool closeIfOfNoScreen();

private:
    std::shared_ptr<platform::ActivityIndicatorView> activityView_;
};

}  // namespace lumora
