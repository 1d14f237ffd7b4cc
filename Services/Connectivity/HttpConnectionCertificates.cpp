// The certificate pieces of HttpConnection's decision.
#include "Platform/Security/HostNameMatcher.h"
#include "Services/Connectivity/HttpConnection.h"

namespace lumora {

bool HttpConnection::checkHostTrustForHost(const std::vector<std::string>& commonNames,
                                           const std::optional<std::string>& host) {
    // A host that is not known cannot be vouched for by any name.
    if (!host || host->empty()) return false;
    for (const auto& name : commonNames) {
        if (platform::HostNameMatcher::matchesDnsName(name, *host)) return true;
    }
    return false;
}

std::optional<std::string> HttpConnection::CertificateGetCommonName(
    const platform::Certificate& certificate) {
    return certificate.subjectCommonName();
}

std::optional<platform::WallTime> HttpConnection::CertificateGetExpiryDate(
    const platform::Certificate& certificate) {
    return certificate.notAfter();
}

}  // namespace lumora
