#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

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
    // Gives the camera these picture bytes, as `qr FILE` does; answers what
    // to show.
    std::string showToCamera(const std::string& bytes);

    AppSession& session_;
    int port_;
    std::unique_ptr<httplib::Server> server_;
    bool landscape_ = false;
    std::filesystem::path cameraFolder_;
    std::uint64_t cameraPictures_ = 0;
};

}  // namespace lumora::app
