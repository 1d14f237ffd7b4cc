/*
 * Both functions choose between the shell and a process-wide static at each call, not once.
 * Nothing moves a timer from one place to the other, so one held before a shell exists stays
 * behind in the static.
 */
#include "Jobs/History/JobRefreshTimer.h"

#include "App/Kit/Screens/ShellServices.h"
#include "Platform/Runtime/Timer.h"

namespace lumora {

namespace {

std::shared_ptr<platform::Timer>& timerWithoutShell() {
    static std::shared_ptr<platform::Timer> timer;
    return timer;
}

}  // namespace

std::shared_ptr<platform::Timer> heldJobRefreshTimer() {
    if (auto shell = shellServices()) return shell->jobHistoryUpdateTimer();
    return timerWithoutShell();
}

void holdJobRefreshTimer(std::shared_ptr<platform::Timer> timer) {
    if (auto shell = shellServices()) {
        shell->setJobHistoryUpdateTimer(std::move(timer));
        return;
    }
    timerWithoutShell() = std::move(timer);
}

}  // namespace lumora
