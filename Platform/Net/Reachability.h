#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class RunLoop;

// Stand-in for the platform's network reachability monitor. There is no
// route watching on this platform: the status is the process-wide simulated
// one (reachable over Wi-Fi until a test or the runner says otherwise), and
// a change of it is posted as "NetworkReachabilityChangedNotification" on
// the default NotificationCenter, on the run loop of every monitor whose
// notifier was started, with that monitor (a std::shared_ptr<Reachability>)
// as the notification's object.
class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

    static constexpr const char* kChangedNotification = "NetworkReachabilityChangedNotification";

    // A monitor of the general Internet route.
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();

    NetworkStatus currentReachabilityStatus() const;
    bool connectionRequired() const;

    // Change notifications arrive on the run loop of the calling thread
    // from now on. Answers true.
    bool startNotifier();
    void stopNotifier();

    // Test controls: set the simulated status (and announce the change when
    // it is one); reset to reachable over Wi-Fi without announcing, and
    // forget every started notifier.
    static void setSimulatedStatus(NetworkStatus status, bool connectionRequired = false);
    static void resetSimulation();

    ~Reachability();

private:
    Reachability() = default;
    void announce();

    std::mutex mutex_;
    std::shared_ptr<RunLoop> notifierLoop_;
};

}  // namespace platform
