#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"

namespace lumora::app {

// What changed on screen by itself since the last look, in words: the top
// screen, an alert shown (title and message), the wait box shown or its
// message changed, an action sheet shown (its title), a popup on display, a
// banner shown (its text), a URL the application opened. Each is one line
// without the "* " the runner puts in front. A banner, an alert and a wait
// box are told however short their life, in the order they showed: they
// are heard when they show, not looked for. Main thread.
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
    std::uint64_t lastAlert_ = 0;  // its number; 0: none
    std::string lastAlertText_;
    // The alert and words told last: an alert up before anyone listened
    // is told when looked at, once.
    std::string alertTold_;
    const void* lastSheet_ = nullptr;
    const void* lastPopup_ = nullptr;
    std::vector<std::string> lastBanners_;
    // The lines of each banner, alert and wait box shown since the last
    // look, in order, and for an alert what it was told as.
    struct Heard {
        std::string line;
        std::string alertKey;
    };
    std::vector<Heard> heard_;
    platform::NotificationObserver bannerShown_;
    platform::NotificationObserver alertShown_;
    std::size_t urlsSeen_ = 0;
};

}  // namespace lumora::app
