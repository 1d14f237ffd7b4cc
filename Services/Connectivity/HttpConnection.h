#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Net/UrlConnection.h"
#include "Platform/Net/UrlConnectionDelegate.h"
#include "Platform/Net/UrlRequest.h"
#include "Platform/Net/UrlResponse.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Security/Certificate.h"
#include "Services/Connectivity/ConnectivityEnvironment.h"
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/Connectivity/ServerTrustEvaluator.h"

namespace lumora {

// The one connection of the service layer: a synchronous exchange on the
// calling thread. executeRequestIsFirstTry turns the thread's run loop in
// one-second slices until the exchange ends or has been idle (nothing sent,
// nothing received) a second past the idle time-out on the Runtime clock,
// which ends it with "Domain" / -1001 / "Connection timeout."; the platform
// connection under it has no time-out of its own. Cookies travel through
// the process-wide cookie store; nothing is cached.
//
// Threads: everything on the thread that executes the request, except
// cancel(), isFinished(), currentTimeout() and bytesReceived(), which any
// thread may call.
class HttpConnection : public HttpConnectionBase, private platform::UrlConnectionDelegate {
public:
    static constexpr double kDefaultIdleTimeout = 40.0;
    static constexpr const char* kTimeoutDomain = "Domain";
    static constexpr int kTimeoutCode = -1001;
    static constexpr const char* kTimeoutDescription = "Connection timeout.";
    static constexpr const char* kCertificateDomain = "Certificate Exception";
    static constexpr int kCertificateCode = -1205;
    static constexpr const char* kCertificateDescription = "Certificate rejected.";
    // The same rejection of a server that no longer shows the certificate
    // recorded for it, so the user can be told why a trusted server is refused.
    static constexpr const char* kCertificateChangedDescription = "Certificate changed.";

    // The environment defaults to the installed one.
    explicit HttpConnection(std::shared_ptr<ConnectivityEnvironment> environment = nullptr);
    ~HttpConnection() override;

    void configWithURL(const std::string& url) override;
    void configHTTPMethods(const std::string& method) override;
    void addHttpHeadersFromDictionary(const HeaderDictionary& headers) override;
    void configHttpBody(platform::Data body) override;
    void configBodyStream(std::shared_ptr<platform::InputStream> stream) override;
    void configTimeoutInterval(double seconds) override;
    void configCachePolicy(platform::UrlRequest::CachePolicy policy) override;
    std::optional<platform::Data> executeRequestIsFirstTry(std::optional<platform::Error>& error,
                                                           bool isFirstTry) override;
    int getStatusCode() const override;
    void cancel() override;

    double connTimeout() const { return connTimeout_; }
    // Seconds of the idle time-out left at the end of the running
    // exchange's last slice (below 0 once it ran out); any thread.
    double currentTimeout() const { return currentTimeout_.load(); }
    bool isCancelled() const { return isCancelled_.load(); }
    // The request being built, nothing before configWithURL.
    const std::optional<platform::UrlRequest>& httpRequest() const { return httpRequest_; }
    const std::optional<platform::UrlResponse>& httpResponse() const { return httpResponse_; }
    const std::optional<platform::Error>& httpError() const { return httpError_; }
    // Body bytes received so far by the running exchange (any thread).
    std::size_t bytesReceived() const { return bytesReceived_.load(); }

    // The certificate decision for a server whose certificates the
    // application judges itself (enterprise directories, no directory type):
    // ServerTrustEvaluator with the stored trust of the request's host and
    // scheme. Sets connectionSecurity, certificateExpirationDate (of the
    // server's own certificate) and certificateFingerprint; a host that shows
    // another certificate than the one the user trusted loses that trust in
    // the store at once.
    virtual bool shouldTrustProtectionSpace(const platform::ServerTrust& trust);

    // Pieces of the decision, for callers that hold single certificates.
    // The host match takes each name as presented by a certificate (RFC 6125:
    // exact, or a whole left-most "*" label); an empty list or a missing host
    // matches nothing. The decision itself matches the server's own
    // certificate only, its alternative names before its common name.
    static bool checkHostTrustForHost(const std::vector<std::string>& commonNames,
                                      const std::optional<std::string>& host);
    static std::optional<std::string> CertificateGetCommonName(const platform::Certificate& certificate);
    static std::optional<platform::WallTime> CertificateGetExpiryDate(
        const platform::Certificate& certificate);

    // A probe (CheckSSLTask) lets an untrusted certificate (level 1) complete
    // the handshake so the user can be asked; such a connection also sends
    // and keeps no cookies. Every other exchange is ServerTrustPurpose::Exchange.
    void setServerTrustPurpose(ServerTrustPurpose purpose) { purpose_ = purpose; }
    ServerTrustPurpose serverTrustPurpose() const { return purpose_; }
    // SHA-256 (hex) of the server certificate the last check judged; "" when
    // no check ran.
    const std::string& certificateFingerprint() const { return certificateFingerprint_; }
    // The subject and issuer names of that certificate.
    const std::optional<std::string>& certificateSubject() const { return certificateSubject_; }
    const std::optional<std::string>& certificateIssuer() const { return certificateIssuer_; }

private:
    // Delegate events of the platform connection.
    void connectionDidReceiveResponse(platform::UrlConnection&,
                                      const platform::UrlResponse& response) override;
    void connectionDidReceiveData(platform::UrlConnection&, const std::uint8_t* bytes,
                                  std::size_t size) override;
    void connectionDidSendBodyData(platform::UrlConnection&, std::int64_t bytesWritten,
                                   std::int64_t totalBytesWritten, std::int64_t totalBytesExpected) override;
    void connectionDidFinishLoading(platform::UrlConnection&) override;
    void connectionDidFailWithError(platform::UrlConnection&, const platform::Error& error) override;
    bool connectionCanAuthenticateServerTrust(platform::UrlConnection&) override;
    bool connectionShouldTrustServer(platform::UrlConnection&, const platform::ServerTrust& trust) override;

    void moveCookiesOut();
    void moveCookiesIn();
    void restartCountdown();
    void reportUploadPercent(std::int64_t written, std::int64_t expected);
    void dropConnection();

    std::shared_ptr<ConnectivityEnvironment> environment_;
    double connTimeout_ = 0;
    std::atomic<double> currentTimeout_{0};
    platform::MonoTime lastActivity_{};
    std::optional<platform::UrlRequest> httpRequest_;
    std::optional<platform::UrlResponse> httpResponse_;
    platform::Data tempData_;
    std::optional<platform::Error> httpError_;
    std::atomic<bool> isCancelled_{false};
    std::atomic<std::size_t> bytesReceived_{0};
    bool timedOut_ = false;
    bool certificateRejected_ = false;
    bool certificateChanged_ = false;

    bool judgesServerTrust() const;
    ServerTrustPurpose purpose_ = ServerTrustPurpose::Exchange;
    std::string certificateFingerprint_;
    std::optional<std::string> certificateSubject_;
    std::optional<std::string> certificateIssuer_;

    // Guards the pointer against a cancel from another thread while the
    // exchange thread makes or drops the connection.
    mutable std::mutex connectionMutex_;
    std::unique_ptr<platform::UrlConnection> connection_;
};

}  // namespace lumora
