#pragma once

#include <optional>
#include <string>

#include "Services/Connectivity/ServerTrustEvaluator.h"

namespace lumora {

// The HTTP connection's view of the stored "HostSecurity" rows: the trust the
// user gave a host's certificate, read before an exchange, and withdrawn when
// the host shows another certificate. Each call uses a private data context
// of its own on the calling thread (the exchange's), so it never touches a
// task's context. Without a data store nothing is trusted and nothing is
// written.
class HostTrustRecords {
public:
    struct HostAndScheme {
        std::string host;
        std::string scheme;  // lower case
    };
    // The key of an address's row: its host and lower-cased scheme; nothing
    // for text that is not an absolute address.
    static std::optional<HostAndScheme> keyOf(const std::string& address);

    // Nothing when no row exists for host and scheme (scheme compared in
    // lower case).
    static std::optional<StoredHostTrust> storedTrust(const std::string& host, const std::string& scheme);
    // Clears isTrusted of the row and saves; answers whether a row changed.
    static bool withdrawTrust(const std::string& host, const std::string& scheme);
};

}  // namespace lumora
