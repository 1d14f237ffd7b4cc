#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "Platform/Foundation/Error.h"
#include "Platform/Net/UrlConnectionDelegate.h"
#include "Platform/Net/UrlRequest.h"

namespace platform {

class RunLoop;

// One HTTP/HTTPS exchange on libcurl, in delegate form: start() schedules
// it on the calling thread's run loop, and it advances only while that
// thread turns the loop (RunLoop::runFor / runUntil), delivering its events
// to the delegate there. Nothing is cached; libcurl's own cookie engine is
// off (cookies are the caller's, see CookieStore). Redirects are followed.
//
// Thread rules: construct, start and destroy on one thread (the loop's);
// cancel() and isFinished() from any thread.
class UrlConnection {
public:
    // The platform's error domain and codes of a failed exchange.
    static constexpr const char* kErrorDomain = "URLErrorDomain";
    static constexpr int kErrorUnknown = -1;
    static constexpr int kErrorCancelled = -999;
    static constexpr int kErrorBadUrl = -1000;
    static constexpr int kErrorTimedOut = -1001;
    static constexpr int kErrorUnsupportedUrl = -1002;
    static constexpr int kErrorCannotFindHost = -1003;
    static constexpr int kErrorCannotConnectToHost = -1004;
    static constexpr int kErrorNetworkConnectionLost = -1005;
    static constexpr int kErrorBadServerResponse = -1011;
    static constexpr int kErrorBodyStreamFailed = -1021;
    static constexpr int kErrorSecureConnectionFailed = -1200;
    static constexpr int kErrorServerCertificateUntrusted = -1202;

    // The delegate is not owned and must outlive the connection.
    UrlConnection(UrlRequest request, UrlConnectionDelegate* delegate);
    ~UrlConnection();
    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    // Schedules the exchange on the calling thread's run loop. A request
    // that cannot be sent at all (bad address) fails through the delegate at
    // the loop's next turn, like any other failure.
    void start();
    // Any thread. Stops the exchange; the delegate hears nothing more. A
    // running loop wait is woken so its caller can look at isFinished().
    void cancel();
    // The exchange ended: finished, failed or cancelled. Any thread.
    bool isFinished() const;

    const UrlRequest& request() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
