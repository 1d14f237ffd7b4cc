#pragma once

#include <string>

namespace lumora {

// The application keys of the cloud-storage services. They are settings, not
// code: each is read from the user defaults, and without a stored value it
// is empty, which leaves that service's sign-in unavailable. The keys are
// never logged or shown.
class CloudStorageSettings {
public:
    CloudStorageSettings() = delete;
    static constexpr const char* kDropboxAppKey = "DropboxAppKey";
    static constexpr const char* kDropboxAppSecret = "DropboxAppSecret";
    // The Dropbox service's one base address (sign-in page, API and
    // content); empty: the real hosts.
    static constexpr const char* kDropboxBaseAddress = "DropboxBaseAddress";
    static constexpr const char* kBoxClientId = "BoxClientId";
    static constexpr const char* kBoxClientSecret = "BoxClientSecret";
    // The Box service's one base address (sign-in page, API and downloads);
    // empty: the real hosts.
    static constexpr const char* kBoxBaseAddress = "BoxBaseAddress";

    static std::string value(const char* key);
    // Both halves of a service's key are set.
    static bool dropboxConfigured();
    static bool boxConfigured();
};

// The Dropbox holder is DropboxManager (App/Kit/Cloud/DropboxManager.h).
// The Box sign-in holder is BoxManager (App/Kit/Cloud/BoxManager.h).

}  // namespace lumora
