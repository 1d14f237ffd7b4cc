#pragma once

#include <memory>

namespace httplib {
class Server;
}

namespace lumora::app {

class AppSession;

// The browser face: a page on 127.0.0.1 that shows the screen as a picture
// and refreshes it when it changes; a click on the picture is a tap there
// (on an alert's or a popup's button too), the mouse wheel scrolls the
// scroll view under the pointer, typed text goes to the focused field,
// buttons give back, rotate, background and foreground, and a box takes any
// terminal command. Every request is served on the main thread.
class BrowserFace {
public:
    BrowserFace(AppSession& session, int port);
    ~BrowserFace();
    bool start();
    void stop();

private:
    AppSession& session_;
    int port_;
    std::unique_ptr<httplib::Server> server_;
    bool landscape_ = false;
};

}  // namespace lumora::app
