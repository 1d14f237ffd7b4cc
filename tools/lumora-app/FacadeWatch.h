#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Threads/ScreenListener.h"

namespace lumora::app {

// What the facade tells the screens, in words for the runner's change lines:
// an account's authorisation steps, the end of each synchronisation, and
// connections that failed. The log keeps the details; these lines tell a
// person (and a script's expect) what happened to the account. Main thread.
class FacadeWatch : public ScreenListener, public std::enable_shared_from_this<FacadeWatch> {
public:
    // Listens to the facade of the running shell until stop() or the end.
    void start();
    void stop() { listening_.stop(); }
    // The lines heard since the last call, oldest first.
    std::vector<std::string> take();

    void directorySyncChanged(const DirectorySyncEvent& event) override;
    void authorizationChanged(const AuthorizationEvent& event) override;
    void connectionFailed(const platform::Error& error) override;
    void connectionTimedOut(const platform::Error& error) override;

private:
    FacadeListening listening_;
    std::vector<std::string> heard_;
};

}  // namespace lumora::app
