#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace platform {
class Reachability;
}

namespace lumora {

class AuthorizationDelegateArguments;
class DirectoryDisableArguments;
class DirectoryFetchDelegateArguments;
class DirectorySyncDelegateArguments;
class HostSecurity;
class JobSettingsDelegateArguments;
class LMDirectory;
class PPLResponseHeader;
class PrintJobDelegateArguments;
class ServiceFetchDelegateArguments;
class ServiceSearchDelegateArguments;

// The three values of "finishedLoadingImages": which image, of which
// directory, and whether it arrived.
struct LoadedImageInfo {
    std::int32_t imageType = 0;
    std::shared_ptr<LMDirectory> directory;
    bool success = false;
};

// The one channel from the service layer to the rest of the application.
// Every notification is optional: the members do nothing unless a listener
// overrides them. They run on the thread that posts them (a task's worker
// thread, a request's thread, or the main thread); a listener that touches
// its views moves to the main thread itself.
//
// Posters go through executeDelegate (of the facade, or of the tasks'
// environment) with a member pointer:
//   facade.executeDelegate(&KVLumoraServiceProtocol::printJobStatusChange, args);
class KVLumoraServiceProtocol {
public:
    virtual ~KVLumoraServiceProtocol() = default;

    virtual void serviceFetchStatusChange(const std::shared_ptr<ServiceFetchDelegateArguments>& arguments) {}
    virtual void serviceSearchStatusChange(const std::shared_ptr<ServiceSearchDelegateArguments>& arguments) {
    }
    virtual void printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& arguments) {}
    virtual void connectionError(const platform::Error& error) {}
    virtual void connectionTimeout(const platform::Error& error) {}
    virtual void directorySyncStatusChange(const std::shared_ptr<DirectorySyncDelegateArguments>& arguments) {
    }
    virtual void directoryFetchStatusChange(
        const std::shared_ptr<DirectoryFetchDelegateArguments>& arguments) {}
    virtual void showNotificationMessage(const std::shared_ptr<PPLResponseHeader>& header) {}
    virtual void directoryAuthenticationStatusChange(
        const std::shared_ptr<AuthorizationDelegateArguments>& arguments) {}
    virtual void directoryDisableStatusChange(const std::shared_ptr<DirectoryDisableArguments>& arguments) {}
    // The monitor's current status: 0 no connection, 1 Wi-Fi, 2 cellular.
    virtual void connectionStatusChange(const std::shared_ptr<platform::Reachability>& reachability) {}
    virtual void finishedLoadingImages(const LoadedImageInfo& image) {}
    virtual void didRecommendService(const std::string& serviceId) {}
    virtual void onCheckSSLComplete(const std::shared_ptr<HostSecurity>& hostSecurity) {}
    virtual void onCheckSSLError() {}
    virtual void jobSettingsRequestStatusChange(
        const std::shared_ptr<JobSettingsDelegateArguments>& arguments) {}
};

// Calls the notification on each listener of the list, in list order, on
// this thread; the list is the caller's copy, so a listener may add or
// remove listeners meanwhile.
template <typename... Params, typename... Args>
void notifyEachListener(const std::vector<std::shared_ptr<KVLumoraServiceProtocol>>& listeners,
                        void (KVLumoraServiceProtocol::*notification)(Params...), const Args&... arguments) {
    for (const auto& listener : listeners) {
        ((*listener).*notification)(arguments...);
    }
}

}  // namespace lumora
