#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Services/Connectivity/ConnectivityEnvironment.h"

namespace lumora {

// The standard headers of one attempt of a cloud request: client
// identification, device location, the user's credential and, in the PIN
// migration, the migration pair. Made anew for every attempt.
class HttpRequestHeaders {
public:
    using HeaderDictionary = std::map<std::string, std::string>;

    static constexpr const char* kUserAgent = "User-Agent";
    static constexpr const char* kLocation = "X-Lumora-Location";
    static constexpr const char* kUserTag = "X-Lumora-UserTag";
    static constexpr const char* kAcceptLanguage = "Accept-Language";
    static constexpr const char* kNewPin = "X-Lumora-NewPIN";
    static constexpr const char* kPinTag = "X-Lumora-PINTag";
    static constexpr const char* kApiVersion = "X-Lumora-ApiVersion";
    static constexpr const char* kCookie = "Cookie";
    static constexpr const char* kFrom = "From";
    // The user default that keeps the device identifier.
    static constexpr const char* kIdentifierForVendorKey = "identifierForVendor";

    // initWithPinMigrated: "User-Agent", and "X-Lumora-Location" when the
    // location services are on and the facade has a location.
    explicit HttpRequestHeaders(bool pinMigrated,
                                std::shared_ptr<ConnectivityEnvironment> environment = nullptr);

    const HeaderDictionary& headers() const { return headers_; }
    void setHeaders(HeaderDictionary headers) { headers_ = std::move(headers); }
    bool pinMigrated() const { return pinMigrated_; }

    // Nothing sets "".
    void userTag(const std::optional<std::string>& tag);
    std::optional<std::string> userTag() const { return valueOf(kUserTag); }
    void acceptLanguage(const std::string& language);
    std::optional<std::string> acceptLanguage() const { return valueOf(kAcceptLanguage); }
    void location(const std::string& value);
    std::optional<std::string> location() const { return valueOf(kLocation); }
    void locationLatitudeLongitudeAccuracy(double latitude, double longitude, std::optional<double> accuracy);
    void setPinMigration(const std::string& pinTag);
    void setApiVersion(const std::string& version);
    // Only a non-empty value is set.
    void setCookie(const std::string& cookie);
    void setFrom(const std::string& from);
    std::optional<std::string> userAgent() const { return valueOf(kUserAgent); }

    std::string createUserAgentString() const;
    std::string createProfileString() const;
    // The device identifier: a UUID made once and kept in the user defaults.
    static std::string getNewPin();

    // "%f/%f[/%d]" of a location, exposed for tests.
    static std::string formatLocation(double latitude, double longitude, std::optional<double> accuracy);

private:
    std::optional<std::string> valueOf(const char* name) const;

    std::shared_ptr<ConnectivityEnvironment> environment_;
    HeaderDictionary headers_;
    bool pinMigrated_;
};

}  // namespace lumora
