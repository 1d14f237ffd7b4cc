#pragma once

#include <memory>
#include <mutex>

namespace lumora {

class KVLumoraService;
class MainThreadListener;
class ScreenListener;

// The facade the shell configures, or the process's one without a shell.
KVLumoraService& appService();

// The lock under which saved data is merged into the main data context:
// the shell's, or the process's own without a shell.
std::recursive_mutex& appMergeLock();
// Merges the saves of other threads into the main data context (nothing
// without a shell).
void mergePendingSaves();

// Whether the facade's Internet monitor reports a connection (a facade
// without a monitor counts as connected).
bool isInternetReachable();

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
