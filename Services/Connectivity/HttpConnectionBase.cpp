/*
 * Holds the parts of the connection base that need no exchange: the locked expiry date, the
 * factory and the address text helpers.
 */
#include "Services/Connectivity/HttpConnectionBase.h"

#include "Platform/Net/Url.h"
#include "Services/Connectivity/HttpConnection.h"

namespace lumora {

std::optional<platform::WallTime> HttpConnectionBase::certificateExpirationDate() const {
    std::lock_guard lock(expirationMutex_);
    // The copy is made before the lock is released, so a concurrent set cannot tear it.
    return certificateExpirationDate_;
}

void HttpConnectionBase::setCertificateExpirationDate(std::optional<platform::WallTime> date) {
    std::lock_guard lock(expirationMutex_);
    certificateExpirationDate_ = date;
}

std::shared_ptr<HttpConnectionBase> HttpConnectionBase::createConnectionWithDirectoryType(
    std::optional<std::string> type) {
    auto connection = std::make_shared<HttpConnection>();
    connection->setDirectoryType(std::move(type));
    return connection;
}

void HttpConnectionBase::checkEnterpriseAddress(std::string& address, bool isEnterpriseDirectory) {
    // An empty address stays empty: "/gd" alone is no address to call.
    if (!isEnterpriseDirectory || address.empty() || address.find("/gd") != std::string::npos) return;
    if (address.back() != '/') address += '/';
    address += "gd";
}

std::string HttpConnectionBase::getHostFromURL(const std::string& address) {
    std::string text = address.rfind("http", 0) == 0 ? address : "http://" + address;
    auto url = platform::Url::parse(text);
    return url ? url->host() : std::string{};
}

}  // namespace lumora
