// What the executor and the certificate probe record about a host's
// connection security, and the scheme switch of the probe.
#include "Platform/Runtime/Runtime.h"
#include "Services/Connectivity/HostTrustRecords.h"
#include "Services/Connectivity/HttpConnection.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Tasks/Executor/TaskExecutor.h"

namespace lumora {
namespace {}  // namespace

std::shared_ptr<HostSecurity> TaskExecutor::saveConnectionSecurityUsingContext(
    HttpConnectionBase& connection, LMManagedObjectContext& context) {
    auto* http = dynamic_cast<HttpConnection*>(&connection);
    if (!http || !http->httpRequest()) return nullptr;
    const auto key = HostTrustRecords::keyOf(http->httpRequest()->url);
    if (!key) return nullptr;

    const int level = http->connectionSecurity();
    const std::string& fingerprint = http->certificateFingerprint();
    const auto rows =
        context.fetch<HostSecurity>(DataModelService::fetchSecurityWithHostAndScheme(key->host, key->scheme));
    std::shared_ptr<HostSecurity> row = rows.empty() ? nullptr : rows.front();

    if (!row) {
        row = context.insertNew<HostSecurity>();
        row->setHost(key->host);
        row->setScheme(key->scheme);
        row->setIsTrusted(level == HttpConnectionBase::kSecurityTrustedBySystem);
        row->setSecurityLevel(level);
        if (!fingerprint.empty()) row->setCertificateFingerprint(fingerprint);
    } else if (key->scheme == "https" && level == HttpConnectionBase::kSecurityNotChecked) {
        // A resumed secure session ran no check: the stored verdict stands.
        http->setConnectionSecurity(static_cast<int>(row->securityLevel().value_or(0)));
    } else {
        const bool levelChanged = row->securityLevel().value_or(-1) != level;
        // The user's trust belongs to one certificate; another one (unless
        // the system itself vouches for it) has to be trusted anew.
        const bool certificateChanged =
            !fingerprint.empty() && level != HttpConnectionBase::kSecurityTrustedBySystem &&
            !ServerTrustEvaluator::sameFingerprint(row->certificateFingerprint().value_or(""), fingerprint);
        if (levelChanged || certificateChanged) row->setIsTrusted(false);
        row->setSecurityLevel(level);
        if (!fingerprint.empty()) row->setCertificateFingerprint(fingerprint);
    }
    // The names go with the fingerprint: what the user is shown before
    // trusting this certificate.
    if (!fingerprint.empty()) {
        row->setCertificateSubject(http->certificateSubject());
        row->setCertificateIssuer(http->certificateIssuer());
    }
    row->setExpirationDate(http->certificateExpirationDate());
    row->setUpdatedDate(platform::Runtime::wallNow());
    return row;
}

std::string TaskExecutor::SwitchProtocol(const std::string& address) {
    // Only the scheme changes: a path or query that happens to contain
    // "http" is part of the address, not of its scheme.
    if (startsWithIgnoringCase(address, "https")) return "http" + address.substr(5);
    if (startsWithIgnoringCase(address, "http")) return "https" + address.substr(4);
    return address;
}

}  // namespace lumora
