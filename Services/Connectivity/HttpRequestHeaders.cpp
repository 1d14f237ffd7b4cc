/*
 * Fills a dictionary with the headers that go with a request and hands it out through headers().
 * Construction sets the user agent and, when a position is available, the location; the setters
 * then write their entries over what is there. The device identifier is the one piece shared
 * between objects: it lives in the user defaults behind a lock, and both the user agent and the
 * migration pair take it from getNewPin().
 */
#include "Services/Connectivity/HttpRequestHeaders.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Helpers/StringHelper.h"

namespace lumora {

HttpRequestHeaders::HttpRequestHeaders(bool pinMigrated, std::shared_ptr<ConnectivityEnvironment> environment)
    : environment_(environment ? std::move(environment) : ConnectivityEnvironment::installed()),
      pinMigrated_(pinMigrated) {
    // Needs environment_ in place, because createUserAgentString() reads the app id, the version
    // and the device from it; the initialiser list has already set it here.
    headers_[kUserAgent] = createUserAgentString();
    if (environment_->locationServicesEnabled()) {
        if (auto here = environment_->currentLocation()) {
            locationLatitudeLongitudeAccuracy(here->latitude, here->longitude, here->horizontalAccuracy);
        }
    }
}

std::optional<std::string> HttpRequestHeaders::valueOf(const char* name) const {
    auto it = headers_.find(name);
    if (it == headers_.end()) return std::nullopt;
    return it->second;
}

void HttpRequestHeaders::userTag(const std::optional<std::string>& tag) {
    // The header stays present with an empty value, so userTag() then returns "" and not nothing.
    headers_[kUserTag] = tag.value_or("");
}

void HttpRequestHeaders::acceptLanguage(const std::string& language) {
    headers_[kAcceptLanguage] = language;
}

void HttpRequestHeaders::location(const std::string& value) {
    headers_[kLocation] = value;
}

void HttpRequestHeaders::locationLatitudeLongitudeAccuracy(double latitude, double longitude,
                                                           std::optional<double> accuracy) {
    location(formatLocation(latitude, longitude, accuracy));
}

std::string HttpRequestHeaders::formatLocation(double latitude, double longitude,
                                               std::optional<double> accuracy) {
    // Each coordinate goes through single precision, as the device sends it.
    char buf[96];
    // Two of the largest floats still fit: 47 characters each, the slash and the terminator make
    // 96.
    std::snprintf(buf, sizeof buf, "%f/%f", static_cast<double>(static_cast<float>(latitude)),
                  static_cast<double>(static_cast<float>(longitude)));
    std::string out(buf);
    // NaN and infinity are left out, since converting them to an integer is undefined; 52.5, 13.25
    // and 12.9 give "52.500000/13.250000/12".
    if (accuracy && std::isfinite(*accuracy)) {
        std::snprintf(buf, sizeof buf, "/%lld", static_cast<long long>(std::trunc(*accuracy)));
        out += buf;
    }
    return out;
}

void HttpRequestHeaders::setPinMigration(const std::string& pinTag) {
    headers_[kNewPin] = getNewPin();
    headers_[kPinTag] = pinTag;
}

void HttpRequestHeaders::setApiVersion(const std::string& version) {
    headers_[kApiVersion] = version;
}

void HttpRequestHeaders::setCookie(const std::string& cookie) {
    // An empty value leaves a cookie set earlier in place; it does not clear it.
    if (!cookie.empty()) headers_[kCookie] = cookie;
}

void HttpRequestHeaders::setFrom(const std::string& from) {
    headers_[kFrom] = from;
}

std::string HttpRequestHeaders::createUserAgentString() const {
    return environment_->pplAppId() + "/" + createProfileString() + "/" + getNewPin() + "/" +
           environment_->appVersion();
}

std::string HttpRequestHeaders::createProfileString() const {
    const DeviceDescription device = environment_->device();
    const std::string model = device.model == "iPod touch" ? "iPod" : device.model;
    char screen[64];
    // Rounds to whole units, so 390.0 by 844.0 ends the profile as "390x844".
    std::snprintf(screen, sizeof screen, "%.0fx%.0f", device.screenWidth, device.screenHeight);
    return model + ";" + device.systemVersion + ";" + screen;
}

std::string HttpRequestHeaders::getNewPin() {
    // One lock around read-or-make, so two first requests at once do not
    // make two identifiers.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // An empty stored string counts as missing and is replaced.
    if (auto stored = defaults.stringForKey(kIdentifierForVendorKey); stored && !stored->empty())
        return *stored;
    std::string made = StringHelper::GetUUID();
    // Unstored, the identifier still serves this request; the next one makes
    // another, which the log explains.
    if (const auto error = defaults.setString(kIdentifierForVendorKey, made)) {
        platform::Log::warning(platform::LogCategory::Network,
                               "cannot store the device identifier: " + platform::describeError(*error));
    }
    return made;
}

}  // namespace lumora
