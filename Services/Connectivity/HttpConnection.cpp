#include "Services/Connectivity/HttpConnection.h"

#include <cmath>
#include <limits>

#include "Platform/Net/CookieStore.h"
#include "Platform/Net/Url.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/Connectivity/HostTrustRecords.h"
#include "Services/Connectivity/HttpConnectionProtocol.h"
#include "Services/Helpers/PPLConfigurationConstants.h"

namespace lumora {
namespace {

// written * 100 / expected in whole percent, the fraction dropped, for any
// sizes: the product is only formed when it cannot overflow.
int wholePercent(std::int64_t written, std::int64_t expected) {
    const auto w = static_cast<std::uint64_t>(written);
    const auto e = static_cast<std::uint64_t>(expected);
    if (w >= e) return 100;
    if (e <= std::numeric_limits<std::uint64_t>::max() / 100) return static_cast<int>(w * 100 / e);
    return static_cast<int>(std::floor(static_cast<long double>(w) * 100.0L / static_cast<long double>(e)));
}

}  // namespace

HttpConnection::HttpConnection(std::shared_ptr<ConnectivityEnvironment> environment)
    : environment_(environment ? std::move(environment) : ConnectivityEnvironment::installed()) {}

HttpConnection::~HttpConnection() {
    dropConnection();
}

void HttpConnection::configWithURL(const std::string& url) {
    httpRequest_ = platform::UrlRequest{};
    httpRequest_->url = url;
    // The idle countdown of executeRequestIsFirstTry is the exchange's one
    // time-out, on the Runtime clock. A limit of the platform connection's
    // own would run on the real clock beside it and, being no longer, end
    // the exchange first with the platform's error instead of this one's.
    httpRequest_->timeoutInterval = 0;
}

void HttpConnection::configHTTPMethods(const std::string& method) {
    if (httpRequest_) httpRequest_->method = method;
}

void HttpConnection::addHttpHeadersFromDictionary(const HeaderDictionary& headers) {
    if (!httpRequest_) return;
    for (const auto& [name, value] : headers) httpRequest_->headers.set(name, value);
}

void HttpConnection::configHttpBody(platform::Data body) {
    if (httpRequest_) httpRequest_->body = std::move(body);
}

void HttpConnection::configBodyStream(std::shared_ptr<platform::InputStream> stream) {
    if (httpRequest_) httpRequest_->bodyStream = std::move(stream);
}

void HttpConnection::configTimeoutInterval(double seconds) {
    connTimeout_ = seconds;
}

void HttpConnection::configCachePolicy(platform::UrlRequest::CachePolicy policy) {
    if (httpRequest_) httpRequest_->cachePolicy = policy;
}

int HttpConnection::getStatusCode() const {
    return httpResponse_ ? httpResponse_->statusCode : 0;
}

std::optional<platform::Data> HttpConnection::executeRequestIsFirstTry(std::optional<platform::Error>& error,
                                                                       bool isFirstTry) {
    isFinished_ = false;
    isCancelled_ = false;
    if (!httpRequest_) return std::nullopt;

    environment_->activateNetworkActivityIndicator();
    if (purpose_ == ServerTrustPurpose::Exchange) moveCookiesOut();
    error.reset();
    httpError_.reset();
    httpResponse_.reset();
    tempData_.clear();
    bytesReceived_ = 0;
    timedOut_ = false;
    certificateRejected_ = false;
    certificateChanged_ = false;
    certificateFingerprint_.clear();
    certificateSubject_.reset();
    certificateIssuer_.reset();

    if (connTimeout_ <= 0) connTimeout_ = kDefaultIdleTimeout;
    currentTimeout_ = connTimeout_;
    lastActivity_ = platform::Runtime::now();

    {
        std::lock_guard lock(connectionMutex_);
        platform::UrlConnectionDelegate* events = this;
        connection_ = std::make_unique<platform::UrlConnection>(*httpRequest_, events);
    }
    connection_->start();

    auto& loop = platform::RunLoop::current();
    while (!isFinished_) {
        // A slice ends early when the exchange ends, so a finished or
        // cancelled exchange does not wait for the rest of its second.
        loop.runUntil([this] { return isFinished_.load(); }, platform::seconds(1.0));
        // The countdown is read off the clock rather than lowered by one a
        // slice: a slice that ends late (its thread kept from running, a
        // long callback, time moved on by more than a second at once) would
        // otherwise count as one second however long it took. It times out
        // in the slice after it reached 0, a whole second past the limit.
        const std::chrono::duration<double> idle = platform::Runtime::now() - lastActivity_;
        currentTimeout_ = connTimeout_ - idle.count();
        if (currentTimeout_.load() <= -1 && !isFinished_) {
            timedOut_ = true;
            cancel();
        }
    }
    dropConnection();

    // Only an exchange that the countdown itself ended has timed out; one
    // that finished in the same slice keeps its own outcome.
    if (timedOut_) {
        error = platform::Error{kTimeoutDomain, kTimeoutCode, kTimeoutDescription};
    } else {
        error = httpError_;
    }
    if (error && !isFirstTry) {
        if (error->code == kTimeoutCode) {
            environment_->postConnectionTimeout(*error);
        } else {
            environment_->postConnectionError(*error);
        }
    }
    environment_->deactivateNetworkActivityIndicator();
    if (purpose_ == ServerTrustPurpose::Exchange) moveCookiesIn();
    return tempData_;
}

void HttpConnection::cancel() {
    isCancelled_ = true;
    {
        std::lock_guard lock(connectionMutex_);
        if (connection_) connection_->cancel();
    }
    isFinished_ = true;
}

void HttpConnection::dropConnection() {
    std::unique_ptr<platform::UrlConnection> gone;
    {
        std::lock_guard lock(connectionMutex_);
        gone = std::move(connection_);
    }
    // Destroyed outside the lock: a cancel from another thread never waits
    // for libcurl's clean-up.
}

void HttpConnection::moveCookiesOut() {
    auto url = platform::Url::parse(httpRequest_->url);
    if (!url) return;
    auto fields = platform::CookieStore::requestHeaderFieldsWithCookies(
        platform::CookieStore::shared().cookiesForUrl(*url));
    for (const auto& [name, value] : fields.entries()) httpRequest_->headers.set(name, value);
}

void HttpConnection::moveCookiesIn() {
    if (!httpResponse_) return;
    auto url = platform::Url::parse(httpResponse_->url.empty() ? httpRequest_->url : httpResponse_->url);
    if (url) platform::CookieStore::shared().setCookiesFromResponseHeaders(httpResponse_->headers, *url);
}

void HttpConnection::connectionDidReceiveResponse(platform::UrlConnection&,
                                                  const platform::UrlResponse& response) {
    httpResponse_ = response;
}

void HttpConnection::connectionDidReceiveData(platform::UrlConnection&, const std::uint8_t* bytes,
                                              std::size_t size) {
    restartCountdown();
    tempData_.insert(tempData_.end(), bytes, bytes + size);
    bytesReceived_ = tempData_.size();
}

void HttpConnection::connectionDidSendBodyData(platform::UrlConnection&, std::int64_t,
                                               std::int64_t totalBytesWritten,
                                               std::int64_t totalBytesExpected) {
    restartCountdown();
    reportUploadPercent(totalBytesWritten, totalBytesExpected);
}

void HttpConnection::restartCountdown() {
    lastActivity_ = platform::Runtime::now();
    currentTimeout_ = connTimeout_;
}

void HttpConnection::reportUploadPercent(std::int64_t written, std::int64_t expected) {
    // A streamed body of unknown length has no percentage to give.
    if (delegate() == nullptr || expected <= 0 || written < 0) return;
    delegate()->percentUploaded(wholePercent(written, expected));
}

void HttpConnection::connectionDidFinishLoading(platform::UrlConnection&) {
    isFinished_ = true;
    if (delegate()) delegate()->percentUploaded(100);
}

void HttpConnection::connectionDidFailWithError(platform::UrlConnection&, const platform::Error& error) {
    httpError_ = certificateRejected_ ? platform::Error{kCertificateDomain, kCertificateCode,
                                                        certificateChanged_ ? kCertificateChangedDescription
                                                                            : kCertificateDescription}
                                      : error;
    isFinished_ = true;
}

bool HttpConnection::judgesServerTrust() const {
    return PPLConfigurationConstants::DirectoryType(directoryType()) == DirectoryTypeCode::ENTERPRISE;
}

bool HttpConnection::connectionCanAuthenticateServerTrust(platform::UrlConnection&) {
    return judgesServerTrust();
}

bool HttpConnection::connectionShouldTrustServer(platform::UrlConnection&,
                                                 const platform::ServerTrust& trust) {
    const bool accepted = shouldTrustProtectionSpace(trust);
    if (!accepted) {
        setConnectionSecurity(kSecurityRejected);
        certificateRejected_ = true;
    }
    environment_->setConnectionSecurityForHost(trust.host, connectionSecurity());
    return accepted;
}

bool HttpConnection::shouldTrustProtectionSpace(const platform::ServerTrust& trust) {
    // The row of the host this handshake reached (after a redirect not the
    // request's), read now: the user may have trusted it since the
    // connection was made.
    const auto stored = HostTrustRecords::storedTrust(trust.host, "https");
    const ServerTrustDecision decision =
        ServerTrustEvaluator::evaluate(trust, stored, purpose_, platform::Runtime::wallNow());
    certificateFingerprint_ = decision.certificateFingerprint;
    certificateSubject_ = decision.subjectName;
    certificateIssuer_ = decision.issuerName;
    setCertificateExpirationDate(decision.certificateExpirationDate);
    if (decision.clearStoredTrust) HostTrustRecords::withdrawTrust(trust.host, "https");
    certificateChanged_ = decision.certificateChanged && !decision.accepted;
    setConnectionSecurity(decision.accepted ? toInt(decision.level) : kSecurityRejected);
    return decision.accepted;
}

}  // namespace lumora
