#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Net/InputStream.h"
#include "Platform/Net/UrlRequest.h"
#include "Platform/Runtime/Clock.h"

namespace lumora {

class HttpConnectionProtocol;
class LMDirectory;
class Service;

// The connection interface of the service layer, and the class operations
// that turn a directory or a service into a network address. The instance
// operations do nothing here; HttpConnection implements them.
class HttpConnectionBase {
public:
    // Header name to value; names are exact keys.
    using HeaderDictionary = std::map<std::string, std::string>;

    // ConnectionSecurityLevel values.
    static constexpr int kSecurityNotChecked = 0;
    static constexpr int kSecurityAcceptedByApplication = 1;
    static constexpr int kSecurityTrustedBySystem = 2;
    static constexpr int kSecurityRejected = 4;

    virtual ~HttpConnectionBase() = default;

    // Not owned; must outlive the exchange.
    HttpConnectionProtocol* delegate() const { return delegate_; }
    void setDelegate(HttpConnectionProtocol* delegate) { delegate_ = delegate; }
    const std::optional<std::string>& directoryType() const { return directoryType_; }
    void setDirectoryType(std::optional<std::string> type) { directoryType_ = std::move(type); }
    // Any thread.
    bool isFinished() const { return isFinished_.load(); }
    int connectionSecurity() const { return connectionSecurity_.load(); }
    void setConnectionSecurity(int level) { connectionSecurity_.store(level); }
    std::optional<platform::WallTime> certificateExpirationDate() const;
    void setCertificateExpirationDate(std::optional<platform::WallTime> date);

    virtual void configWithURL(const std::string& /*url*/) {}
    virtual void configHTTPMethods(const std::string& /*method*/) {}
    virtual void addHttpHeadersFromDictionary(const HeaderDictionary& /*headers*/) {}
    virtual void configHttpBody(platform::Data /*body*/) {}
    virtual void configBodyStream(std::shared_ptr<platform::InputStream> /*stream*/) {}
    virtual void configTimeoutInterval(double /*seconds*/) {}
    virtual void configCachePolicy(platform::UrlRequest::CachePolicy /*policy*/) {}
    // Sends the request on the calling thread and waits. Answers the body
    // bytes (possibly empty, also after an error), or nothing at once when
    // no request was made (the error is then left untouched).
    virtual std::optional<platform::Data> executeRequestIsFirstTry(std::optional<platform::Error>& /*error*/,
                                                                   bool /*isFirstTry*/) {
        return std::nullopt;
    }
    virtual int getStatusCode() const { return 0; }
    // Any thread.
    virtual void cancel() {}

    // A new HttpConnection serving a directory of that type.
    static std::shared_ptr<HttpConnectionBase> createConnectionWithDirectoryType(
        std::optional<std::string> type);
    // The base address of a directory ("" for none); a partner directory
    // uses the address of its public directory.
    static std::string getDirectoryUrlString(const std::shared_ptr<LMDirectory>& directory);
    // The service's network host when it has a safe one (a bare host takes
    // the directory's scheme), else the directory's address; an enterprise
    // address then gains "/gd".
    static std::string getNetworkAddressFromServiceAndDirectory(
        const std::shared_ptr<Service>& service, const std::shared_ptr<LMDirectory>& directory);
    // An enterprise address gains "/gd" once, unless it already contains it.
    static void checkEnterpriseAddressDirectory(std::string& address,
                                                const std::shared_ptr<LMDirectory>& directory);
    static void checkEnterpriseAddress(std::string& address, bool isEnterpriseDirectory);
    // The host of an address; one that does not begin with "http" is read
    // with "http://" in front. "" when there is none.
    static std::string getHostFromURL(const std::string& address);

protected:
    std::atomic<bool> isFinished_{false};

private:
    HttpConnectionProtocol* delegate_ = nullptr;
    std::optional<std::string> directoryType_;
    std::atomic<int> connectionSecurity_{kSecurityNotChecked};
    mutable std::mutex expirationMutex_;
    std::optional<platform::WallTime> certificateExpirationDate_;
};

}  // namespace lumora
