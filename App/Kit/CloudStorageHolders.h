#pragma once

#include <string>

namespace platform {
class ViewController;
}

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

    static std::string value(const char* key);
    // Both halves of a service's key are set.
    static bool dropboxConfigured();
    static bool boxConfigured();
};

// The Dropbox holder is DropboxManager (App/Kit/DropboxManager.h).

// The Box sign-in holder; the Box source is built later.
class BoxManager {
public:
    void start();
    bool isStarted() const { return started_; }
    bool isActive() const;
    // Presents the Box sign-in from the screen; false when it is not
    // available (it arrives with the Box source).
    bool login(platform::ViewController&) { return false; }
    // The stored Box token is invalidated.
    void logoutFromBox();
    int logoutCount() const { return logoutCount_; }
    // The scheme of the Box client's sign-in answers for this application
    // ("boxsdk-" and the client identifier); empty while Box is not set up.
    std::string callbackScheme() const;
    // Completes the sign-in with the authorisation code of the answer.
    void completeSignIn(const std::string& url);
    int signInAnswers() const { return signInAnswers_; }

private:
    int signInAnswers_ = 0;
    bool started_ = false;
    int logoutCount_ = 0;
};

}  // namespace lumora
