#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace lumora {

class HostSecurity;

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
    static std::string trustButton();
    static std::string continueButton();

    // 64 hex digits as 32 upper-case pairs joined by ":"; other text as it is.
    static std::string formatFingerprint(const std::string& hex);
    // "2027-03-01 14:05 UTC".
    static std::string formatDate(std::chrono::system_clock::time_point date);
};

}  // namespace lumora
