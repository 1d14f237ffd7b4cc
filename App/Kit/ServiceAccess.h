#pragma once

#include <memory>

namespace lumora {

class KVLumoraService;
class MainThreadListener;
class ScreenListener;

// The facade the shell configures, or the process's one without a shell.
KVLumoraService& appService();

// Whether a directory is searchable or the access-control server is set up.
bool isAtLeastOneServiceEnabled();

// A screen's registration with the facade while it is on screen: started at
// did-appear, stopped at did-disappear; a second start or stop changes
// nothing. The facade holds a main-thread listener adapter
// (MainThreadListener) for the screen, which holds the screen weakly: the
// screen hears the facade on the main thread, in plain values, and nothing
// more once it stopped. Main thread only.
class FacadeListening {
public:
    FacadeListening() = default;
    FacadeListening(const FacadeListening&) = delete;
    FacadeListening& operator=(const FacadeListening&) = delete;
    ~FacadeListening();

    void start(std::weak_ptr<ScreenListener> screen);
    void stop();
    bool isListening() const { return static_cast<bool>(adapter_); }

private:
    std::shared_ptr<MainThreadListener> adapter_;
};

}  // namespace lumora
