#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Threads/ListenerEvents.h"

namespace lumora {

// The questions a person answers before the application talks to a server
// it cannot vouch for: a certificate the system does not trust (shown with
// its subject, issuer, SHA-256 fingerprint and end date), or a server
// reached without encryption.
class ServerTrustPrompt {
public:
    enum class Kind {
        None,         // trusted by the system: nothing to ask
        Certificate,  // level 1: accept this certificate?
        Unencrypted,  // plain http: go on without encryption?
        Refused,      // rejected, or a secure address that ran no check
    };

    static Kind kindFor(const ProbedHost& host);

    static std::string certificateTitle();
    static std::string certificateMessage(const ProbedHost& host);
    static std::string unencryptedTitle();
    static std::string unencryptedMessage(const ProbedHost& host);
    static std::string cancelButton();
    // The popup of a server that is refused: its certificate was rejected,
    // or nothing vouches for it. Its one button only closes it.
    static void showRefusal();
    static std::string trustButton();
    static std::string continueButton();

    // 64 hex digits as 32 upper-case pairs joined by ":"; other text as it is.
    static std::string formatFingerprint(const std::string& hex);
    // The same in lines of eight pairs, so that an alert breaks the
    // fingerprint only between bytes (a run of pairs and colons is one word
    // to the text layout, which would break it anywhere).
    static std::string fingerprintLines(const std::string& hex);
    // "2027-03-01 14:05 UTC".
    static std::string formatDate(std::chrono::system_clock::time_point date);
};

}  // namespace lumora
