#pragma once

#include <functional>
#include <memory>

#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Services/Listener/KVLumoraServiceProtocol.h"

namespace lumora {

// The facade's listener on a screen's behalf. On the posting thread each
// notification becomes plain values (ListenerEvents.h); then one post to the
// main thread (through the adapter's BackgroundAction) calls the screen, if
// the screen is still alive and still listening then. The screen is held weakly and no pointer to it crosses
// a thread, so a screen that goes away or stops listening while a notification is on its way simply misses
// it.
class MainThreadListener final : public KVLumoraServiceProtocol {
public:
    explicit MainThreadListener(std::weak_ptr<ScreenListener> screen);

    // Main thread: notifications already posted are dropped from now on.
    void stopDelivering() { delivery_.cancel(); }
    bool isDelivering() const { return !delivery_.isCancelled(); }

    void serviceFetchStatusChange(const std::shared_ptr<ServiceFetchDelegateArguments>& arguments) override;
    void serviceSearchStatusChange(const std::shared_ptr<ServiceSearchDelegateArguments>& arguments) override;
    void printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& arguments) override;
    void connectionError(const platform::Error& error) override;
    void connectionTimeout(const platform::Error& error) override;
    void directorySyncStatusChange(const std::shared_ptr<DirectorySyncDelegateArguments>& arguments) override;
    void directoryFetchStatusChange(
        const std::shared_ptr<DirectoryFetchDelegateArguments>& arguments) override;
    void showNotificationMessage(const std::shared_ptr<PPLResponseHeader>& header) override;
    void directoryAuthenticationStatusChange(
        const std::shared_ptr<AuthorizationDelegateArguments>& arguments) override;
    void directoryDisableStatusChange(const std::shared_ptr<DirectoryDisableArguments>& arguments) override;
    void connectionStatusChange(const std::shared_ptr<platform::Reachability>& reachability) override;
    void finishedLoadingImages(const LoadedImageInfo& image) override;
    void didRecommendService(const std::string& serviceId) override;
    void onCheckSSLComplete(const std::shared_ptr<HostSecurity>& hostSecurity) override;
    void onCheckSSLError() override;
    void jobSettingsRequestStatusChange(
        const std::shared_ptr<JobSettingsDelegateArguments>& arguments) override;

private:
    // Posts `call` for the screen to the main thread.
    void deliver(std::function<void(ScreenListener&)> call) const;

    std::weak_ptr<ScreenListener> screen_;
    BackgroundAction delivery_;
};

}  // namespace lumora
