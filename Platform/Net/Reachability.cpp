/*
 * Holds one process-wide network status and tells registered monitors when it changes. A change
 * travels in two steps: the setter collects the live monitors under the registry lock, then each
 * monitor posts a notification to the run loop it remembered when its notifier was started. The
 * registry lock and a monitor's own lock are taken one after the other, never nested, so they
 * cannot deadlock against each other.
 */
#include "Platform/Net/Reachability.h"

#include <algorithm>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform {
namespace {

// The mutex guards the other three fields. Monitors are held weakly, so a started notifier does
// not keep its monitor alive.
struct Registry {
    std::mutex mutex;
    Reachability::NetworkStatus status = Reachability::NetworkStatus::ReachableViaWiFi;
    bool connectionRequired = false;
    std::vector<std::weak_ptr<Reachability>> notifying;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

// The constructor is private, which rules out std::make_shared. The object must still be owned by
// a shared_ptr, because startNotifier() and announce() call weak_from_this().
std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return std::shared_ptr<Reachability>(new Reachability());
}

Reachability::~Reachability() = default;

Reachability::NetworkStatus Reachability::currentReachabilityStatus() const {
    std::lock_guard lock(registry().mutex);
    return registry().status;
}

bool Reachability::connectionRequired() const {
    std::lock_guard lock(registry().mutex);
    return registry().connectionRequired;
}

// The loop is stored before the monitor is registered, so a change that finds the monitor in the
// list also finds a loop to post to.
bool Reachability::startNotifier() {
    {
        std::lock_guard lock(mutex_);
        notifierLoop_ = RunLoop::currentPtr();
    }
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.notifying.push_back(weak_from_this());
    return true;
}

void Reachability::stopNotifier() {
    {
        std::lock_guard lock(mutex_);
        notifierLoop_.reset();
    }
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto self = this;
    // Entries whose monitor has died are swept out in the same pass.
    r.notifying.erase(std::remove_if(r.notifying.begin(), r.notifying.end(),
                                     [self](const std::weak_ptr<Reachability>& w) {
                                         auto s = w.lock();
                                         return !s || s.get() == self;
                                     }),
                      r.notifying.end());
}

void Reachability::setSimulatedStatus(NetworkStatus status, bool connectionRequired) {
    std::vector<std::shared_ptr<Reachability>> toNotify;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        bool changed = r.status != status || r.connectionRequired != connectionRequired;
        r.status = status;
        r.connectionRequired = connectionRequired;
        // Setting the values already held announces nothing: from Wi-Fi with no connection
        // required, the same pair again returns here, while NotReachable goes on.
        if (!changed) return;
        for (auto& w : r.notifying) {
            if (auto s = w.lock()) toNotify.push_back(std::move(s));
        }
    }
    // Runs after the registry lock is released, on strong references, so no monitor can vanish
    // between being collected and being told.
    for (auto& monitor : toNotify) monitor->announce();
}

void Reachability::resetSimulation() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.status = NetworkStatus::ReachableViaWiFi;
    r.connectionRequired = false;
    r.notifying.clear();
}

void Reachability::announce() {
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(mutex_);
        loop = notifierLoop_;
    }
    if (!loop) return;
    // A weak pointer, so that a monitor destroyed before the loop turns gets no notification and
    // is not kept alive by the queue.
    std::weak_ptr<Reachability> weak = weak_from_this();
    loop->post([weak] {
        if (auto sender = weak.lock()) {
            NotificationCenter::defaultCenter().postNotificationName(kChangedNotification, sender);
        }
    });
}

}  // namespace platform
