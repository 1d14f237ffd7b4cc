#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"

namespace lumora::app {

// What changed on screen by itself since the last look, in words: the top
// screen, an alert shown (title and message), the wait box shown or its
// message changed, an action sheet shown (its title), a popup on display, a
// banner shown (its text), a URL the application opened. Each is one line without the "* " the runner puts in
// front. A banner is told however short its life: it is heard when it shows,
// not looked for. Main thread.
class ScreenChanges {
public:
    ScreenChanges();
    ScreenChanges(const ScreenChanges&) = delete;
    ScreenChanges& operator=(const ScreenChanges&) = delete;

    struct Look {
        std::vector<std::string> lines;
        // Something changed that a picture shows (a banner leaving, too).
        bool pictureChanged = false;
    };
    Look look();

    // What a person reads on the screen now, one phrase each: the alert or
    // wait box (title and message), the action sheet, the popup and the
    // banners; the top screen's name when none of them shows.
    static std::string whatShows();

private:
    std::string lastTop_;
    const void* lastAlert_ = nullptr;
    std::string lastAlertText_;
    const void* lastSheet_ = nullptr;
    const void* lastPopup_ = nullptr;
    std::vector<std::string> lastBanners_;
    // The words of each banner shown since the last look, in order.
    std::vector<std::string> bannersHeard_;
    platform::NotificationObserver bannerShown_;
    std::size_t urlsSeen_ = 0;
};

}  // namespace lumora::app
