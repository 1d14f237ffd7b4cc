/*
 * Receives service notifications on whichever thread reports them and passes them on to one
 * screen. A handler reads what it needs from the arguments at once, builds an event, and gives
 * deliver a closure that holds that event by value. deliver posts the closure through delivery_
 * and looks the screen up only when the closure runs. Null arguments usually end a handler early,
 * but a null reachability or host record still produces a call to the screen.
 */
#include "App/Kit/Threads/MainThreadListener.h"

#include "Services/DataModel/HostSecurity.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Listener/AuthorizationDelegateArguments.h"
#include "Services/Listener/DirectoryDisableArguments.h"
#include "Services/Listener/DirectoryFetchDelegateArguments.h"
#include "Services/Listener/DirectorySyncDelegateArguments.h"
#include "Services/Listener/JobSettingsDelegateArguments.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "Services/Listener/ServiceFetchDelegateArguments.h"
#include "Services/Listener/ServiceSearchDelegateArguments.h"
#include "Services/Parsers/PPLResponseHeader.h"

namespace lumora {

namespace {

// Fills the three directory fields shared by the sync, authorization and disable events. Callers
// set the status afterwards. A null directory yields the event as constructed, so the status still
// reaches the screen.
template <class Event>
Event directoryEvent(const std::shared_ptr<LMDirectory>& directory) {
    Event event;
    if (!directory) return event;
    // An absent identifier becomes an empty string, so the screen cannot tell a missing one from
    // an empty one.
    event.directoryId = directory->DirectoryId().value_or("");
    event.directoryType = directory->Type().value_or("");
    // The event stores objectId() and not the shared pointer to the model object.
    event.directory = directory->objectId();
    return event;
}

}  // namespace

// Flattens the record's optional values into plain ones on the calling thread. A null record gives
// a ProbedHost as constructed, which onCheckSSLComplete still delivers.
ProbedHost ProbedHost::from(const std::shared_ptr<HostSecurity>& record) {
    ProbedHost out;
    if (!record) return out;
    out.securityLevel = record->securityLevel().value_or(0);
    out.host = record->host().value_or("");
    out.scheme = record->scheme().value_or("");
    out.fingerprint = record->certificateFingerprint().value_or("");
    // A record without a trust answer counts as not trusted.
    out.trusted = record->isTrusted().value_or(false);
    // These three are taken as the record gives them, with no fallback applied here, unlike the
    // fields above.
    out.subject = record->certificateSubject();
    out.issuer = record->certificateIssuer();
    out.expiry = record->expirationDate();
    // The record itself goes along here, where the other events pass on an objectId().
    out.record = record;
    return out;
}

MainThreadListener::MainThreadListener(std::weak_ptr<ScreenListener> screen) : screen_(std::move(screen)) {}

// The posted closure captures a copy of the weak pointer and not this, so running it does not
// depend on the listener still existing.
void MainThreadListener::deliver(std::function<void(ScreenListener&)> call) const {
    delivery_.post([screen = screen_, call = std::move(call)] {
        // Locking at run time, not at posting time, lets a screen disappear in between. The locked
        // pointer also keeps the screen alive until the call returns.
        if (auto listener = screen.lock()) call(*listener);
    });
}

// A status that comes without a service is still delivered, with the service fields left as
// constructed.
void MainThreadListener::serviceFetchStatusChange(
    const std::shared_ptr<ServiceFetchDelegateArguments>& arguments) {
    if (!arguments) return;
    ServiceFetchEvent event;
    event.status = arguments->status();
    if (const auto& service = arguments->service()) {
        event.serviceId = service->ServiceId().value_or("");
        event.service = service->objectId();
    }
    deliver([event](ScreenListener& s) { s.serviceFetched(event); });
}

// Builds two parallel lists: serviceIds[i] and services[i] belong to the same result.
void MainThreadListener::serviceSearchStatusChange(
    const std::shared_ptr<ServiceSearchDelegateArguments>& arguments) {
    if (!arguments) return;
    ServiceSearchEvent event;
    event.status = arguments->status();
    for (const auto& service : arguments->results()) {
        // A null result is skipped in both lists. With results A, null, B, each list gets two
        // entries and B sits at index 1 in both.
        if (!service) continue;
        // A service without an identifier adds an empty string instead of being left out, which
        // keeps the two lists aligned.
        event.serviceIds.push_back(service->ServiceId().value_or(""));
        event.services.push_back(service->objectId());
    }
    if (const auto& directory = arguments->directory())
        event.directoryId = directory->DirectoryId().value_or("");
    event.tag = arguments->tag();
    // The lists are moved into the closure, so event must not be read after this line.
    deliver([event = std::move(event)](ScreenListener& s) { s.serviceSearchChanged(event); });
}

// Takes a snapshot of the job's progress. The counters are copied here, so progress made before
// the main thread runs the closure does not alter this event.
void MainThreadListener::printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& arguments) {
    if (!arguments) return;
    PrintJobEvent event;
    event.status = arguments->status();
    if (const auto& job = arguments->job()) {
        event.jobId = job->JobId().value_or("");
        event.job = job->objectId();
    }
    event.numberOfFiles = arguments->numberOfFiles();
    event.numberOfFilesCompleted = arguments->numberOfFilesCompleted();
    event.totalBytes = arguments->totalBytes();
    event.uploadedBytes = arguments->uploadedBytes();
    event.estimatedTimeRemaining = arguments->estimatedTimeRemaining();
    event.requestToken = arguments->requestToken();
    deliver([event](ScreenListener& s) { s.printJobChanged(event); });
}

void MainThreadListener::connectionError(const platform::Error& error) {
    // The error is captured by value because the caller's reference may be gone when the closure
    // runs.
    deliver([error](ScreenListener& s) { s.connectionFailed(error); });
}

void MainThreadListener::connectionTimeout(const platform::Error& error) {
    deliver([error](ScreenListener& s) { s.connectionTimedOut(error); });
}

void MainThreadListener::directorySyncStatusChange(
    const std::shared_ptr<DirectorySyncDelegateArguments>& arguments) {
    if (!arguments) return;
    auto event = directoryEvent<DirectorySyncEvent>(arguments->directory());
    // Set after directoryEvent, which fills only the directory fields.
    event.status = arguments->status();
    deliver([event](ScreenListener& s) { s.directorySyncChanged(event); });
}

// Uses the same pairing as the service search: null directories are skipped, and the two lists
// stay equal in length and order.
void MainThreadListener::directoryFetchStatusChange(
    const std::shared_ptr<DirectoryFetchDelegateArguments>& arguments) {
    if (!arguments) return;
    DirectoryFetchEvent event;
    event.status = arguments->status();
    for (const auto& directory : arguments->directories()) {
        if (!directory) continue;
        event.directoryIds.push_back(directory->DirectoryId().value_or(""));
        event.directories.push_back(directory->objectId());
    }
    deliver([event = std::move(event)](ScreenListener& s) { s.directoriesFetched(event); });
}

void MainThreadListener::showNotificationMessage(const std::shared_ptr<PPLResponseHeader>& header) {
    if (!header) return;
    CloudMessageEvent event;
    event.statusCode = header->statusCode();
    event.severity = header->statusSeverity();
    event.message = header->statusMessage();
    event.optionalMessage = header->statusOptionalMessage();
    deliver([event = std::move(event)](ScreenListener& s) { s.cloudMessage(event); });
}

void MainThreadListener::directoryAuthenticationStatusChange(
    const std::shared_ptr<AuthorizationDelegateArguments>& arguments) {
    if (!arguments) return;
    auto event = directoryEvent<AuthorizationEvent>(arguments->directory());
    event.status = arguments->status();
    deliver([event](ScreenListener& s) { s.authorizationChanged(event); });
}

// As with sync and authorization, a missing directory does not hold the notification back; the
// screen then gets the status with blank directory fields.
void MainThreadListener::directoryDisableStatusChange(
    const std::shared_ptr<DirectoryDisableArguments>& arguments) {
    if (!arguments) return;
    auto event = directoryEvent<DirectoryDisableEvent>(arguments->directory());
    event.status = arguments->status();
    deliver([event](ScreenListener& s) { s.directoryDisabled(event); });
}

// A null reachability is reported as NotReachable rather than dropped. The status is read on the
// calling thread, so the screen sees the state at the time of the notification.
void MainThreadListener::connectionStatusChange(const std::shared_ptr<platform::Reachability>& reachability) {
    const auto status = reachability ? reachability->currentReachabilityStatus()
                                     : platform::Reachability::NetworkStatus::NotReachable;
    deliver([status](ScreenListener& s) { s.reachabilityChanged(status); });
}

void MainThreadListener::finishedLoadingImages(const LoadedImageInfo& image) {
    ImagesLoadedEvent event;
    event.imageType = image.imageType;
    // Without a directory the identifier stays as constructed, and the image type and success flag
    // are still delivered.
    if (image.directory) event.directoryId = image.directory->DirectoryId().value_or("");
    event.success = image.success;
    deliver([event](ScreenListener& s) { s.imagesLoaded(event); });
}

void MainThreadListener::didRecommendService(const std::string& serviceId) {
    deliver([serviceId](ScreenListener& s) { s.serviceRecommended(serviceId); });
}

void MainThreadListener::onCheckSSLComplete(const std::shared_ptr<HostSecurity>& hostSecurity) {
    // The capture initialiser runs ProbedHost::from here, before the post, so the record is read
    // on the calling thread and not on the main one.
    deliver([probed = ProbedHost::from(hostSecurity)](ScreenListener& s) { s.hostChecked(probed); });
}

void MainThreadListener::onCheckSSLError() {
    deliver([](ScreenListener& s) { s.hostCheckFailed(); });
}

void MainThreadListener::jobSettingsRequestStatusChange(
    const std::shared_ptr<JobSettingsDelegateArguments>& arguments) {
    if (!arguments) return;
    JobSettingsEvent event;
    // Only the status is passed on; nothing else is read from the arguments.
    event.status = arguments->status();
    deliver([event](ScreenListener& s) { s.jobSettingsChanged(event); });
}

}  // namespace lumora
