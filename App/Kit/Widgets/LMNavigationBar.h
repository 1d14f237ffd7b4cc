#pragma once

namespace platform {
class NavigationController;
}

namespace lumora {

// The application's navigation bar: a touch on one of its buttons blocks
// touches on the others, so two fingers on the bar never run two actions
// (a back and a done, say) at once. Every navigation stack of the
// application takes it. Main thread only.
class LMNavigationBar {
public:
    LMNavigationBar() = delete;

    // Gives the stack's bar this behaviour; the bar keeps it for every
    // screen the stack shows later.
    static void adopt(platform::NavigationController& navigation);
};

}  // namespace lumora
