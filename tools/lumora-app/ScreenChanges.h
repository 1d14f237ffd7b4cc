#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lumora::app {

// What changed on screen by itself since the last look, in words: the top
// screen, an alert shown (title and message), the wait box shown or its
// message changed, an action sheet shown (its title), a popup on display, a
// banner shown (its text), a URL the application opened. Each is one line without the "* " the runner puts in
// front. Main thread.
class ScreenChanges {
public:
    struct Look {
        std::vector<std::string> lines;
        // Something changed that a picture shows (a banner leaving, too).
        bool pictureChanged = false;
    };
    Look look();

private:
    std::string lastTop_;
    const void* lastAlert_ = nullptr;
    std::string lastAlertText_;
    const void* lastSheet_ = nullptr;
    const void* lastPopup_ = nullptr;
    std::vector<std::string> lastBanners_;
    std::size_t urlsSeen_ = 0;
};

}  // namespace lumora::app
