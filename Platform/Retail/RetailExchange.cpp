/*
 * Runs one HTTP exchange to its end while the caller waits, by turning the calling thread's run
 * loop. Cookies of the shared store go onto the request, then a Collector gathers response, body
 * and error from the connection's callbacks while the loop counts silent slices. Afterwards the
 * reply's cookies are stored and the collected parts move into the result.
 */
#include "Platform/Retail/RetailExchange.h"

#include <atomic>

#include "Platform/Net/CookieStore.h"
#include "Platform/Net/Url.h"
#include "Platform/Net/UrlConnection.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform {
namespace {

class Collector : public UrlConnectionDelegate {
public:
    explicit Collector(std::function<void(double)> onProgress) : onProgress_(std::move(onProgress)) {}

    void connectionDidReceiveResponse(UrlConnection&, const UrlResponse& response) override {
        response_ = response;
        active = true;
    }
    void connectionDidReceiveData(UrlConnection&, const std::uint8_t* bytes, std::size_t size) override {
        body.insert(body.end(), bytes, bytes + size);
        active = true;
    }
    void connectionDidSendBodyData(UrlConnection&, std::int64_t, std::int64_t total,
                                   std::int64_t expected) override {
        active = true;
        // Without a positive expected size there is no fraction to report, but the sending still
        // counts as traffic.
        if (onProgress_ && expected > 0)
            onProgress_(static_cast<double>(total) / static_cast<double>(expected));
    }
    void connectionDidFinishLoading(UrlConnection&) override { done = true; }
    void connectionDidFailWithError(UrlConnection&, const Error& e) override {
        error = e;
        done = true;
    }

    std::optional<UrlResponse> response_;
    Data body;
    std::optional<Error> error;
    std::atomic<bool> done{false};
    bool active = false;

private:
    std::function<void(double)> onProgress_;
};

}  // namespace

RetailExchangeResult runRetailExchange(UrlRequest request, double idleSeconds,
                                       const std::function<void(double)>& onProgress) {
    const auto url = Url::parse(request.url);
    if (url) {
        auto cookies = CookieStore::requestHeaderFieldsWithCookies(CookieStore::shared().cookiesForUrl(*url));
        if (auto value = cookies.value("Cookie")) request.headers.set("Cookie", *value);
    }
    // Our own countdown ends a silent exchange; the connection's limit is
    // only a backstop.
    request.timeoutInterval = idleSeconds + 1.0;
    // Declared before the connection, so it is destroyed after it: the connection holds a pointer
    // to the collector.
    Collector collector(onProgress);
    UrlConnection connection(request, &collector);
    connection.start();
    auto& loop = RunLoop::current();
    double idle = 0;
    while (!collector.done) {
        // Cleared before each slice, so that afterwards it tells of traffic in that slice alone.
        collector.active = false;
        loop.runUntil([&] { return collector.done.load(); }, seconds(1.0));
        if (collector.done) break;
        // Silent slices must follow one another: with a limit of 120, a callback in the 120th
        // slice sets the count back to 0. A limit of 2.5 ends the exchange after the third.
        idle = collector.active ? 0 : idle + 1;
        if (idle >= idleSeconds) {
            connection.cancel();
            collector.error =
                Error{UrlConnection::kErrorDomain, UrlConnection::kErrorTimedOut, "The request timed out."};
            break;
        }
    }
    RetailExchangeResult result;
    // Error and status can both be set when a failure follows the response headers, so callers
    // test the error first.
    result.error = collector.error;
    if (collector.response_) {
        result.statusCode = collector.response_->statusCode;
        const auto replyUrl =
            Url::parse(collector.response_->url.empty() ? request.url : collector.response_->url);
        if (replyUrl)
            CookieStore::shared().setCookiesFromResponseHeaders(collector.response_->headers, *replyUrl);
    }
    result.body = std::move(collector.body);
    return result;
}

}  // namespace platform
