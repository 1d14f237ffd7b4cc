#pragma once

#include <string>

#include "App/Kit/Threads/ListenerEvents.h"

namespace lumora {

// A screen's side of the facade's notifications: each arrives on the main
// thread, as plain values, and only while the screen is alive and
// listening (FacadeListening in ServiceAccess.h registers it through the
// main-thread listener adapter). Every member does nothing unless
// overridden.
class ScreenListener {
public:
    virtual ~ScreenListener() = default;

    virtual void printJobChanged(const PrintJobEvent&) {}
    virtual void serviceFetched(const ServiceFetchEvent&) {}
    virtual void serviceSearchChanged(const ServiceSearchEvent&) {}
    virtual void connectionFailed(const platform::Error&) {}
    virtual void connectionTimedOut(const platform::Error&) {}
    virtual void directorySyncChanged(const DirectorySyncEvent&) {}
    virtual void directoriesFetched(const DirectoryFetchEvent&) {}
    virtual void cloudMessage(const CloudMessageEvent&) {}
    virtual void authorizationChanged(const AuthorizationEvent&) {}
    virtual void directoryDisabled(const DirectoryDisableEvent&) {}
    virtual void reachabilityChanged(platform::Reachability::NetworkStatus) {}
    virtual void imagesLoaded(const ImagesLoadedEvent&) {}
    virtual void serviceRecommended(const std::string& serviceId) {}
    virtual void hostChecked(const ProbedHost&) {}
    virtual void hostCheckFailed() {}
    virtual void jobSettingsChanged(const JobSettingsEvent&) {}
};

}  // namespace lumora
