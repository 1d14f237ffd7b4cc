#include "App/Kit/Screens/ServiceAccess.h"

#include <string>
#include <utility>

#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Threads/MainThreadListener.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/ViewController.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

// The shell is looked up on each call. FacadeListening adds and deletes its adapter through here,
// so it relies on getting the same facade both times.
KVLumoraService& appService() {
    auto shell = shellServices();
    return shell ? shell->service() : KVLumoraService::sharedKVLumoraService();
}

std::recursive_mutex& appMergeLock() {
    if (auto shell = shellServices()) return shell->mergeLock();
    static std::recursive_mutex withoutShell;
    return withoutShell;
}

void mergePendingSaves() {
    if (auto shell = shellServices()) shell->mergePendingSaveNotifications();
}

bool isInternetReachable() {
    const auto reach = appService().internetReach();
    return !reach ||
           reach->currentReachabilityStatus() != platform::Reachability::NetworkStatus::NotReachable;
}

bool isAtLeastOneServiceEnabled() {
    if (auto shell = shellServices()) return shell->isAtLeastOneServiceEnabled();
    return !appService().GetDirectoriesForSearch().empty() || KeychainAppService::isKVACEnabled();
}

FacadeListening::~FacadeListening() {
    // release only lets the adapter go when both flags are down, so this one is cleared by hand
    // before the other is released.
    started_ = false;
    release(waiting_);
}

void FacadeListening::start(std::weak_ptr<ScreenListener> screen) {
    hold(started_, std::move(screen));
}

void FacadeListening::stop() {
    release(started_);
}

void FacadeListening::waitForAnswer(std::weak_ptr<ScreenListener> screen) {
    hold(waiting_, std::move(screen));
}

void FacadeListening::answered() {
    release(waiting_);
}

void FacadeListening::hold(bool& span, std::weak_ptr<ScreenListener> screen) {
    // A screen already gone opens no span, so no adapter is registered for it.
    if (screen.expired()) return;
    span = true;
    // The adapter made for the first span serves the second as well; the screen passed with the
    // second is then not used.
    if (adapter_) return;
    adapter_ = std::make_shared<MainThreadListener>(std::move(screen));
    appService().addDelegate(adapter_);
}

void FacadeListening::release(bool& span) {
    span = false;
    // With started_ and waiting_ both true, stop clears only the first and returns here; the later
    // answered call goes on to deregister.
    if (!adapter_ || started_ || waiting_) return;
    adapter_->stopDelivering();
    // The facade is given the bare pointer to find the adapter by, so our own reference is dropped
    // only afterwards.
    appService().deleteDelegate(adapter_.get());
    adapter_.reset();
}

bool takeOwnAnswer(FacadeListening& listening, bool& out, const platform::ViewController& screen,
                   std::string_view what) {
    if (!listening.isWaitingForAnswer()) return false;
    listening.answered();
    // Past the waiting check the flag is cleared on every path. Work still out on a shown screen
    // gives true; still out on a hidden one closes the box and gives false; work given up earlier
    // is only logged.
    const bool wasOut = std::exchange(out, false);
    if (wasOut && screen.isShown()) return true;
    if (wasOut) {
        auto shell = shellServices();
        if (auto box = shell ? shell->activityIndicator() : nullptr) box->closeFor(screen);
    }
    platform::Log::info(platform::LogCategory::App,
                        std::string(what) + " answered " + screen.className() + ", no longer shown: dropped");
    return false;
}

}  // namespace lumora
