#pragma once

#include <string>

namespace platform {

// The failure of an exchange (a request, a file write, a parse): a value that
// travels back to the caller instead of an exception. Programming errors are
// exceptions; everything a peer, a disk or a user can cause is an Error.
struct Error {
    std::string domain;
    int code = 0;
    std::string description;

    bool operator==(const Error&) const = default;
};

// The error domains of the platform's own failures, each named once: system
// calls (the code is errno), file-system requests that make no sense, and
// the secure store's keychain file.
inline constexpr const char* kPosixErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* kOSStatusErrorDomain = "NSOSStatusErrorDomain";

// "domain (code): description", for debug prints and test failure messages.
std::string describeError(const Error& error);

}  // namespace platform
