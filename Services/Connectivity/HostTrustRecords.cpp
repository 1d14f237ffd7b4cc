/*
 * Reads and clears the trust stored for a host under a scheme. Both operations find their row
 * through rowFor, which lowers the scheme first, so "HTTPS" and "https" reach the same row. A
 * missing row and a row without trust stay distinct for readers, but withdrawal treats them alike.
 */
#include "Services/Connectivity/HostTrustRecords.h"

#include "Platform/Net/Url.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/Helpers/TextCompare.h"

namespace lumora {
namespace {

std::shared_ptr<HostSecurity> rowFor(const std::shared_ptr<LMManagedObjectContext>& context,
                                     const std::string& host, const std::string& scheme) {
    if (!context || host.empty()) return nullptr;
    // The store's error is dropped here, so callers see only a row or null.
    platform::StoreError ignored;
    return DataAccessHelper::getSecurityForHostWithSchemeOnContext(host, lowercasedAscii(scheme), context,
                                                                   &ignored);
}

}  // namespace

std::optional<HostTrustRecords::HostAndScheme> HostTrustRecords::keyOf(const std::string& address) {
    auto url = platform::Url::parse(address);
    if (!url || url->host().empty()) return std::nullopt;
    return HostAndScheme{url->host(), lowercasedAscii(url->scheme())};
}

std::optional<StoredHostTrust> HostTrustRecords::storedTrust(const std::string& host,
                                                             const std::string& scheme) {
    auto row = rowFor(DataModelService::sharedDataModelService().newPrivateContext(), host, scheme);
    if (!row) return std::nullopt;
    // An unset flag counts as not trusted and an unset fingerprint becomes "".
    return StoredHostTrust{row->isTrusted().value_or(false), row->certificateFingerprint().value_or("")};
}

bool HostTrustRecords::withdrawTrust(const std::string& host, const std::string& scheme) {
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    auto row = rowFor(context, host, scheme);
    // A repeated withdrawal stops here and returns false without saving.
    if (!row || !row->isTrusted().value_or(false)) return false;
    row->setIsTrusted(false);
    // The row came from this context, so saving it writes the cleared flag; a failed save also
    // answers false.
    return context->save();
}

}  // namespace lumora
