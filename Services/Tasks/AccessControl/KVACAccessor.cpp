#include "Services/Tasks/AccessControl/KVACAccessor.h"

#include "Platform/Net/Url.h"
#include "Platform/Net/UrlRequest.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Helpers/TextCompare.h"

namespace lumora {
namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusNotFound = 404;

bool isSuccessStatus(int status) {
    return status >= 200 && status < 300;
}

std::optional<platform::Data> nonEmpty(const std::optional<platform::Data>& bytes) {
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::string> KVACAccessor::requestAddress(const std::string& server, const std::string& path,
                                                        std::optional<platform::Error>& refusal) {
    refusal.reset();
    std::string address = server + path;
    const std::string scheme = platform::schemeOf(address);
    if (scheme.empty()) {
        address.insert(0, "https://");
    } else if (scheme != "https") {
        refusal = platform::Error{kAddressDomain, kInsecureAddressCode, kInsecureAddressDescription};
        return std::nullopt;
    }
    // Read as the transfer will read it, so that what is sent is an https
    // request to a host, or nothing. The transfer's parser would take the
    // first path segment of "https:///dpr/..." for a host: an address must
    // name its host itself.
    const std::size_t authority = address.find("://") + 3;
    auto url = platform::Url::parse(address);
    if (!url || url->host().empty() || !url->isSecure() || authority >= address.size() ||
        address[authority] == '/') {
        refusal = platform::Error{kAddressDomain, kInvalidAddressCode, kInvalidAddressDescription};
        return std::nullopt;
    }
    return address;
}

std::string KVACAccessor::authorizationValue(const std::string& username, const std::string& password) {
    // The bytes as given: a name or password outside ASCII goes as UTF-8,
    // the form servers that take Basic authorization with a charset expect.
    return "Basic " + StringHelper::base64StringFromData(username + ":" + password);
}

std::string KVACAccessor::releaseBody(const std::string& printerIp, const std::string& fileGuid,
                                      bool deleteAfterPrinting) {
    return "ipaddress=" + StringHelper::stringUrlEncoded(printerIp) +
           "&guid=" + StringHelper::stringUrlEncoded(fileGuid) +
           "&delete=" + (deleteAfterPrinting ? "1" : "0");
}

platform::Error KVACAccessor::errorForStatus(int status) {
    if (status == kStatusNotFound)
        return platform::Error{kInvalidServerDomain, status, kInvalidServerDescription};
    return platform::Error{kBadDataDomain, status, kBadDataDescription};
}

void KVACAccessor::CallHttpConfigDelegates() {
    if (!http_) return;
    http_->configHTTPMethods("POST");
    http_->configTimeoutInterval(kIdleTimeout);
    http_->configHttpBody({});
    http_->configCachePolicy(platform::UrlRequest::CachePolicy::ReloadIgnoringLocalCacheData);
}

std::optional<platform::Error> KVACAccessor::prepare(const std::string& server, const std::string& path,
                                                     const std::string& username, const std::string& password,
                                                     HttpRequestHeaders::HeaderDictionary extraHeaders) {
    username_ = username;
    password_ = password;
    xmlData_.reset();
    std::optional<platform::Error> refusal;
    const auto address = requestAddress(server, path, refusal);
    if (!address) return refusal;

    http_ = HttpConnectionBase::createConnectionWithDirectoryType(std::nullopt);
    http_->configWithURL(*address);
    CallHttpConfigDelegates();

    // None of the cloud service's headers: the user tag and the device's
    // location are no business of this server.
    httpHeaders_.emplace(false);
    HttpRequestHeaders::HeaderDictionary headers = std::move(extraHeaders);
    headers["Authorization"] = authorizationValue(username_, password_);
    httpHeaders_->setHeaders(std::move(headers));
    http_->addHttpHeadersFromDictionary(httpHeaders_->headers());
    return std::nullopt;
}

std::optional<platform::Error> KVACAccessor::send() {
    std::optional<platform::Error> error;
    xmlData_ = http_->executeRequestIsFirstTry(error, false);
    return error;
}

void KVACAccessor::authenticateUsernamePasswordAuthenticationComplete(
    const std::string& server, const std::string& username, const std::string& password,
    const KVACCompletionHandler& completion) {
    if (auto refusal = prepare(server, kFileListPath, username, password, {})) {
        if (completion) completion(std::nullopt, refusal);
        return;
    }
    const auto error = send();
    const int status = http_->getStatusCode();
    if (!completion) return;
    if (error) {
        completion(std::nullopt, error);
        return;
    }
    const auto reply = nonEmpty(xmlData_);
    if (reply) {
        completion(reply, status == kStatusOk ? std::nullopt : std::optional(errorForStatus(status)));
        return;
    }
    // An empty reply to a refused sign-in is still a refusal.
    completion(std::nullopt, isSuccessStatus(status) ? std::nullopt : std::optional(errorForStatus(status)));
}

void KVACAccessor::printUsernamePasswordPrinterIpFileGuidDeleteAuthenticationComplete(
    const std::string& server, const std::string& username, const std::string& password,
    const std::string& printerIp, const std::string& fileGuid, bool deleteAfterPrinting,
    const KVACCompletionHandler& completion) {
    const std::string body = releaseBody(printerIp, fileGuid, deleteAfterPrinting);
    HttpRequestHeaders::HeaderDictionary headers{
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Content-Length", std::to_string(body.size())},
    };
    if (auto refusal = prepare(server, kReleasePath, username, password, std::move(headers))) {
        if (completion) completion(std::nullopt, refusal);
        return;
    }
    http_->configHttpBody(platform::dataFromString(body));
    const auto error = send();
    const int status = http_->getStatusCode();
    if (!completion) return;
    const auto reply = nonEmpty(xmlData_);
    if (error) {
        completion(reply, error);
        return;
    }
    // Only a success status means the server took the release: a refusal or
    // a server fault must never pass for a printed file.
    completion(reply, isSuccessStatus(status) ? std::nullopt : std::optional(errorForStatus(status)));
}

}  // namespace lumora
