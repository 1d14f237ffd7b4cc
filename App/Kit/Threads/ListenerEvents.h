#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Store/ObjectId.h"
#include "Services/Helpers/LumoraTypes.h"

namespace lumora {

class HostSecurity;

// The facade's notifications as plain values. The main-thread listener
// adapter makes them on the posting thread, where the payload's stored
// objects belong to that thread's data context, so that nothing of a
// context crosses to the main thread: stored objects travel as their
// identifiers (texts, and the row's ObjectId to fetch it again in the main
// context), statuses as their enumerations.

struct PrintJobEvent {
    PrintJobNotificationStatus status = PrintJobNotificationStatus::ReadyWaitEnded;
    std::string jobId;
    platform::ObjectId job;
    std::int32_t numberOfFiles = 0;
    std::int32_t numberOfFilesCompleted = 0;
    double totalBytes = 0;
    double uploadedBytes = 0;
    std::int32_t estimatedTimeRemaining = 0;
    // PrintArguments::requestToken of the submission; 0 for other jobs'
    // retries and for upload progress.
    std::uint64_t requestToken = 0;
};

struct ServiceFetchEvent {
    ServiceFetchStatus status = ServiceFetchStatus::Failed;
    std::string serviceId;
    platform::ObjectId service;
};

struct ServiceSearchEvent {
    ServiceSearchStatus status = ServiceSearchStatus::Failed;
    std::vector<std::string> serviceIds;
    std::vector<platform::ObjectId> services;
    std::string directoryId;
    std::optional<std::string> tag;
};

// A directory's synchronisation, authorisation or sign-out.
struct DirectoryEvent {
    std::string directoryId;
    std::string directoryType;
    platform::ObjectId directory;
};
struct DirectorySyncEvent : DirectoryEvent {
    DirectorySyncStatus status = DirectorySyncStatus::Failed;
};
struct AuthorizationEvent : DirectoryEvent {
    PPLAuthorizationStatus status = PPLAuthorizationStatus::ErrorRequestingUserTag;
};
struct DirectoryDisableEvent : DirectoryEvent {
    DirectoryDisableStatus status = DirectoryDisableStatus::Failed;
};

struct DirectoryFetchEvent {
    DirectoryFetchStatus status = DirectoryFetchStatus::Failed;
    std::vector<std::string> directoryIds;
    std::vector<platform::ObjectId> directories;
};

struct JobSettingsEvent {
    JobSettingsRequestStatus status = JobSettingsRequestStatus::Failed;
};

// A message of the cloud service's reply header for the user.
struct CloudMessageEvent {
    PPLResponseStatus statusCode = PPLResponseStatus::Ok;
    PPLResponseSeverity severity = PPLResponseSeverity::NotRelevant;
    std::optional<std::string> message;
    std::optional<std::string> optionalMessage;
};

struct ImagesLoadedEvent {
    std::int32_t imageType = 0;
    std::string directoryId;
    bool success = false;
};

// What a certificate probe learned about a server, copied off the probe's
// record on the thread that reported it, so the screen reads plain values.
// `record` is kept only to hand the user's decision back to the store.
struct ProbedHost {
    std::int64_t securityLevel = 0;
    std::string host;
    std::string scheme;
    std::string fingerprint;
    // The user's trust, kept only while the server shows the same
    // certificate (the record loses it when the certificate changes).
    bool trusted = false;
    std::optional<std::string> subject;
    std::optional<std::string> issuer;
    std::optional<std::chrono::system_clock::time_point> expiry;
    std::shared_ptr<HostSecurity> record;

    static ProbedHost from(const std::shared_ptr<HostSecurity>& record);
};

}  // namespace lumora
