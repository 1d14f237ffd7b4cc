#pragma once

// The enumerations of the system. Their numbers travel as small integers in
// replies, stored attributes and listener payloads, so every enumerator has
// its number written out and code converting from a wire integer must cope
// with numbers outside the list (the name tables answer "Unknown" for them).

#include <cstdint>
#include <string_view>

namespace lumora {

// A directory's type (its `Type` text through PPLConfigurationConstants::DirectoryType).
enum class DirectoryTypeCode : int {
    ENTERPRISE = 0,
    PPL = 1,
    PARTNER = 2,
    LUMORA = 3,
    OTHER = 4,  // any text that names no type
    WIFI = 5,
};

// Bits of a directory's `Premium`.
enum class DirectoryPremiumBit : int {
    Accelerator = 2,
    FirstInSearch = 4,
    SecondInSearch = 8,
    ThirdInSearch = 16,
    UseOnSearchFilter = 32,
    DisplayIcon = 64,
    DisplayBrand = 128,
};

// The cloud reply's status. The enumerators carry the spelling of the
// protocol's name table; the two misspelt names have correctly spelt aliases.
enum class PPLResponseStatus : int {
    Ok = 0,
    Unauthorized = 1,
    NotAvailable = 2,
    ServerError = 3,
    ServiceSuspended = 4,
    Discontinued = 5,
    ServerTimeout = 6,
    ReuquestInvalid = 7,
    RequestInvalid = 7,
    RedirectionRequested = 8,
    ServiceReset = 9,
    UserTagNeedsActivation = 10,
    AppIdNotAuthorized = 11,
    OperationNotAllowed = 12,
    PasswordMissmatch = 13,
    PasswordMismatch = 13,
    AuthenticationReset = 14,
};

enum class PPLResponseSeverity : int {
    NotRelevant = 0,
    Information = 1,
    Warning = 2,
    Fatal = 3,
};

// The `infoType` of an info tag of a reply header.
enum class InfoTagType : int {
    NewServerAddress = 4,
    NewUserTagActivated = 10,
    NewUserTagNeedsActivation = 11,  // also a renewed tag
    RecommendationBudget = 13,       // current and total joined by "/"
    RecommendationResetDays = 14,
    UserTagExpired = 15,
};

// A job's `StatusCode`.
enum class PPLPrintJobStatus : int {
    Created = 1,
    InProgress = 2,
    Processing = 3,
    Ready = 4,
    Cancelled = 10,
    Denied = 11,
    Aborted = 12,
    NotSupported = 13,
};

// The progress steps a print task reports.
enum class PrintJobNotificationStatus : int {
    ReadyWaitEnded = 0,
    JobCreated = 1,
    FilesUploaded = 2,
    JobClosed = 3,
    JobReady = 4,
    CreateFailed = 5,
    UploadFailed = 6,
    CloseFailed = 7,
    UploadProgress = 8,
    JobCancelled = 9,
};

// The number the facade gives an account request (a user tag, the
// activation mail, an activation): the statuses that request posts carry
// it, so that a listener tells which request a status ends. Numbers start
// at 1 and are not used twice in a run; kNoAccountRequest marks a status
// that ends no request (a reset the service announced, a tag that needs
// activation found by other work).
using AccountRequest = std::uint64_t;
inline constexpr AccountRequest kNoAccountRequest = 0;

enum class PPLAuthorizationStatus : int {
    ErrorRequestingUserTag = 0,
    UserTagActivated = 1,
    UserTagNotActivated = 2,
    UserTagActivationRequested = 3,
    UserTagActivationUnauthorized = 4,
    UserTagNotValid = 5,
    UserTagAlreadyActivated = 6,
    UserTagReset = 7,
    EnterpriseUserTagReset = 8,
    NoUserTag = 9,
    ServiceNotAvailable = 10,
    ErrorRequestingActivation = 11,
    ErrorActivating = 12,
};

// The outcome a search reports (serviceSearchStatusChange): one directory's
// results go to the search's aggregation only; the aggregation answers the
// listeners once with every directory's results, or with Failed.
enum class ServiceSearchStatus : int {
    Failed = 0,  // also cancelled
    DirectoryResults = 2,
    AllResults = 3,
};

// The steps of a directory's full synchronisation (directorySyncStatusChange).
enum class DirectorySyncStatus : int {
    Failed = 0,  // also cancelled
    Started = 1,
    Done = 2,
};

// The outcome of a single service's fetch (serviceFetchStatusChange).
enum class ServiceFetchStatus : int {
    Failed = 0,
    Found = 1,
    NotOnServer = 2,  // the server does not have the service
};

// The outcome of a directory-list fetch (directoryFetchStatusChange).
enum class DirectoryFetchStatus : int {
    Failed = 0,
    Done = 2,
};

// The outcome of a directory's sign-out (directoryDisableStatusChange).
enum class DirectoryDisableStatus : int {
    Failed = 0,  // the save failed or the removal was interrupted
    Done = 1,    // local data removed and saved
};

// The steps of a job-settings request (jobSettingsRequestStatusChange).
enum class JobSettingsRequestStatus : int {
    Failed = 0,  // also cancelled
    Started = 1,
    Stored = 2,
};

// The names of the listener statuses, for logs and the screens: every
// enumerator (both spellings share a number, so the table holds one), and
// "Unknown" for a number outside the list.
constexpr std::string_view statusName(PrintJobNotificationStatus status) {
    switch (status) {
        case PrintJobNotificationStatus::ReadyWaitEnded:
            return "ReadyWaitEnded";
        case PrintJobNotificationStatus::JobCreated:
            return "JobCreated";
        case PrintJobNotificationStatus::FilesUploaded:
            return "FilesUploaded";
        case PrintJobNotificationStatus::JobClosed:
            return "JobClosed";
        case PrintJobNotificationStatus::JobReady:
            return "JobReady";
        case PrintJobNotificationStatus::CreateFailed:
            return "CreateFailed";
        case PrintJobNotificationStatus::UploadFailed:
            return "UploadFailed";
        case PrintJobNotificationStatus::CloseFailed:
            return "CloseFailed";
        case PrintJobNotificationStatus::UploadProgress:
            return "UploadProgress";
        case PrintJobNotificationStatus::JobCancelled:
            return "JobCancelled";
    }
    return "Unknown";
}

constexpr std::string_view statusName(PPLAuthorizationStatus status) {
    switch (status) {
        case PPLAuthorizationStatus::ErrorRequestingUserTag:
            return "ErrorRequestingUserTag";
        case PPLAuthorizationStatus::UserTagActivated:
            return "UserTagActivated";
        case PPLAuthorizationStatus::UserTagNotActivated:
            return "UserTagNotActivated";
        case PPLAuthorizationStatus::UserTagActivationRequested:
            return "UserTagActivationRequested";
        case PPLAuthorizationStatus::UserTagActivationUnauthorized:
            return "UserTagActivationUnauthorized";
        case PPLAuthorizationStatus::UserTagNotValid:
            return "UserTagNotValid";
        case PPLAuthorizationStatus::UserTagAlreadyActivated:
            return "UserTagAlreadyActivated";
        case PPLAuthorizationStatus::UserTagReset:
            return "UserTagReset";
        case PPLAuthorizationStatus::EnterpriseUserTagReset:
            return "EnterpriseUserTagReset";
        case PPLAuthorizationStatus::NoUserTag:
            return "NoUserTag";
        case PPLAuthorizationStatus::ServiceNotAvailable:
            return "ServiceNotAvailable";
        case PPLAuthorizationStatus::ErrorRequestingActivation:
            return "ErrorRequestingActivation";
        case PPLAuthorizationStatus::ErrorActivating:
            return "ErrorActivating";
    }
    return "Unknown";
}

constexpr std::string_view statusName(ServiceSearchStatus status) {
    switch (status) {
        case ServiceSearchStatus::Failed:
            return "Failed";
        case ServiceSearchStatus::DirectoryResults:
            return "DirectoryResults";
        case ServiceSearchStatus::AllResults:
            return "AllResults";
    }
    return "Unknown";
}

constexpr std::string_view statusName(DirectorySyncStatus status) {
    switch (status) {
        case DirectorySyncStatus::Failed:
            return "Failed";
        case DirectorySyncStatus::Started:
            return "Started";
        case DirectorySyncStatus::Done:
            return "Done";
    }
    return "Unknown";
}

// What the certificate checks concluded about a host.
enum class ConnectionSecurityLevel : int {
    NotEvaluated = 0,           // no certificate check of the application ran
    AcceptedByApplication = 1,  // accepted by the application's checks only
    TrustedBySystem = 2,        // accepted and trusted by the system
    Rejected = 4,
};

// A job's or service's `ReleaseTypeId`; other numbers show the directory's
// release icon and text.
enum class ReleaseType : int {
    ReleaseCode = 1,
    ReleaseUserAndCode = 5,
    ExternalRelease = 6,  // the checkout web step
};

enum class PrintableContentType : int {
    Image = 0,
    PDF = 1,
    PlainText = 2,
    MicrosoftWord = 3,
    MicrosoftExcel = 4,
    MicrosoftPowerpoint = 5,
    RichText = 6,
    HTML = 7,
    EmailBody = 8,
    Unknown = 9,
};

enum class ContentSupportState : int {
    Supported = 0,
    TypeNotAccepted = 1,  // excluded, or not accepted by the directory
    TooLarge = 2,         // above the directory's jobMaximumFileSize
};

// Content-source identifiers: they travel with the job as text.
namespace ContentSourceId {
inline constexpr std::string_view Pictures = "PICTURESAPP";
inline constexpr std::string_view ITunesShared = "ITUNESSHARED";
inline constexpr std::string_view OpenIn = "OPENIN";
inline constexpr std::string_view Box = "BOX";
inline constexpr std::string_view Dropbox = "DROPBOX";
inline constexpr std::string_view Clipboard = "CLIPBOARD";
inline constexpr std::string_view Browser = "BROWSER";
inline constexpr std::string_view EmailApp = "EMAILAPP";
}  // namespace ContentSourceId

enum class NotificationViewType : int {
    Information = 0,
    Success = 1,
    Working = 2,
    Alert = 3,
    Error = 4,
    Progress = 5,
};

enum class JobColorMode : int { NotSet = 0, BlackAndWhite = 1, Color = 2 };
enum class JobDuplexMode : int { NotSet = 0, Off = 1, On = 2 };
enum class JobMediaSize : int { NotSet = 0, Letter = 1, A4 = 2 };

// Bits of a service's `Settings` (else its directory's job-settings bitmask).
enum class JobSettingBit : int {
    Copies = 2,
    Color = 4,
    Duplex = 16,
    PaperSize = 32,
};

// `emailProtocol` of a mail account.
enum class EmailProtocol : int { POP3 = 0, IMAP = 1 };

enum class EmailProviderCode : int {
    Gmail = 0,
    Yahoo = 1,
    Hotmail = 2,
    MobileMe = 3,
    Other = 4,
    AOL = 5,
};

// The enumerations' numbers, for payloads and stored attributes.
template <typename E>
constexpr int toInt(E value) {
    return static_cast<int>(value);
}

// True when the bit is set in a mask (`Premium`, `Settings`, a bitmask).
template <typename Bit>
constexpr bool hasBit(long long mask, Bit bit) {
    return (mask & static_cast<long long>(bit)) != 0;
}

constexpr std::string_view statusName(ServiceFetchStatus status) {
    switch (status) {
        case ServiceFetchStatus::Failed:
            return "Failed";
        case ServiceFetchStatus::Found:
            return "Found";
        case ServiceFetchStatus::NotOnServer:
            return "NotOnServer";
    }
    return "Unknown";
}

constexpr std::string_view statusName(DirectoryFetchStatus status) {
    switch (status) {
        case DirectoryFetchStatus::Failed:
            return "Failed";
        case DirectoryFetchStatus::Done:
            return "Done";
    }
    return "Unknown";
}

constexpr std::string_view statusName(DirectoryDisableStatus status) {
    switch (status) {
        case DirectoryDisableStatus::Failed:
            return "Failed";
        case DirectoryDisableStatus::Done:
            return "Done";
    }
    return "Unknown";
}

constexpr std::string_view statusName(JobSettingsRequestStatus status) {
    switch (status) {
        case JobSettingsRequestStatus::Failed:
            return "Failed";
        case JobSettingsRequestStatus::Started:
            return "Started";
        case JobSettingsRequestStatus::Stored:
            return "Stored";
    }
    return "Unknown";
}

}  // namespace lumora
