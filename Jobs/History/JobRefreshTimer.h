#pragma once

#include <memory>

namespace platform {
class Timer;
}

namespace lumora {

// Where the application's one job refresh timer is kept: the shell's
// property when a shell runs, else a holder of this process (a list shown
// on its own, in a tool or a test). Main thread only.
std::shared_ptr<platform::Timer> heldJobRefreshTimer();
void holdJobRefreshTimer(std::shared_ptr<platform::Timer> timer);

}  // namespace lumora
