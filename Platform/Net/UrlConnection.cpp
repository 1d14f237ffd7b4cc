/*
 * Runs one HTTP exchange on a run loop and reports it to a delegate: response, data pieces, upload
 * progress, then one final success or failure. start() checks the address, sets up an easy handle
 * and gives it to the loop driver; libcurl's callbacks then feed the delegate until onDone()
 * closes the exchange. The working state lives in a shared Impl, which posted calls reach through
 * weak pointers, so a connection may go away while calls are still queued. Cancelling raises a
 * flag that the callbacks and the final steps check, and the handles are released on the loop's
 * thread, outside libcurl's callbacks.
 */
#include "Platform/Net/UrlConnection.h"

#include <curl/curl.h>

#include <cmath>
#include <string>

#include "Platform/Net/CurlRunLoopDriver.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Net/Url.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform {
namespace {

void ensureCurlInitialised() {
    // A function-local static is initialised once even when several threads arrive together, so
    // curl_global_init runs a single time and before the first handle is made.
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)initialised;
}

Error urlError(int code, std::string description) {
    return Error{UrlConnection::kErrorDomain, code, std::move(description)};
}

// The two flags are tested before the code because libcurl does not know the cause: a refusal by
// the delegate looks like a general TLS failure, and a failed body stream like an abort by a
// callback, which would end in the default branch.
Error errorForResult(CURLcode rc, bool trustRejected, bool streamFailed) {
    if (trustRejected)
        return urlError(UrlConnection::kErrorServerCertificateUntrusted,
                        "The certificate for this server is invalid.");
    if (streamFailed)
        return urlError(UrlConnection::kErrorBodyStreamFailed, "The request body stream failed.");
    switch (rc) {
        case CURLE_OPERATION_TIMEDOUT:
            return urlError(UrlConnection::kErrorTimedOut, "The request timed out.");
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return urlError(UrlConnection::kErrorCannotFindHost,
                            "A server with the specified hostname could not be found.");
        case CURLE_COULDNT_CONNECT:
            return urlError(UrlConnection::kErrorCannotConnectToHost, "Could not connect to the server.");
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return urlError(UrlConnection::kErrorNetworkConnectionLost, "The network connection was lost.");
        case CURLE_URL_MALFORMAT:
            return urlError(UrlConnection::kErrorBadUrl, "The address is not a valid URL.");
        case CURLE_UNSUPPORTED_PROTOCOL:
            return urlError(UrlConnection::kErrorUnsupportedUrl, "The URL scheme is not supported.");
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return urlError(UrlConnection::kErrorServerCertificateUntrusted,
                            "The certificate for this server is invalid.");
        case CURLE_SSL_CONNECT_ERROR:
            return urlError(UrlConnection::kErrorSecureConnectionFailed,
                            "A TLS error caused the secure connection to fail.");
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_TOO_MANY_REDIRECTS:
            return urlError(UrlConnection::kErrorBadServerResponse, "The server's reply could not be read.");
        default:
            return urlError(UrlConnection::kErrorUnknown,
                            std::string("The exchange failed: ") + curl_easy_strerror(rc));
    }
}

}  // namespace

// Held by a shared_ptr so that queued calls can test whether it still exists and onDone() can keep
// it alive while the delegate destroys the connection. `owner` may dangle after that, so the final
// steps check cancelRequested, which the destructor sets, before using it.
struct UrlConnection::Impl : std::enable_shared_from_this<Impl> {
    Impl(UrlConnection& o, UrlRequest r, UrlConnectionDelegate* d)
        : owner(o), delegate(d), request(std::move(r)), loop(RunLoop::currentPtr()) {}
    ~Impl() { teardown(); }

    UrlConnection& owner;
    UrlConnectionDelegate* delegate;
    UrlRequest request;
    // Taken from the constructing thread, so that is the thread on which the exchange runs and the
    // delegate is called.
    const std::shared_ptr<RunLoop> loop;  // fixed at construction, read from any thread

    std::unique_ptr<CurlRunLoopDriver> driver;
    std::unique_ptr<TlsTrustHook> trustHook;
    CURL* easy = nullptr;
    // libcurl does not copy this list; it must stay until the easy handle is gone.
    curl_slist* headerList = nullptr;
    bool started = false;
    // Atomic because cancel() may set it from another thread while the loop's thread is inside a
    // callback.
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> finished{false};

    UrlResponse head;
    bool responseDelivered = false;
    std::int64_t uploaded = 0;
    // -1 stands for an unknown length, both towards libcurl and in the delegate's progress call.
    std::int64_t uploadExpected = -1;
    bool streamFailed = false;

    void start();
    bool configure(const Url& url);
    void onDone(CURLcode rc);
    void failSoon(Error error);
    void deliverResponseIfNeeded();
    void reportUpload(std::int64_t total);
    void abort();
    void teardown();

    static size_t writeCallback(char* ptr, size_t size, size_t n, void* self);
    static size_t headerCallback(char* ptr, size_t size, size_t n, void* self);
    static size_t readCallback(char* ptr, size_t size, size_t n, void* self);
    static int progressCallback(void* self, curl_off_t, curl_off_t, curl_off_t ulTotal, curl_off_t ulNow);
};

UrlConnection::UrlConnection(UrlRequest request, UrlConnectionDelegate* delegate)
    : impl_(std::make_shared<Impl>(*this, std::move(request), delegate)) {}

// Tears down at once instead of posting, so the connection has to be destroyed on its loop's
// thread and outside libcurl's callbacks. The flag goes first, for an onDone() that may still be
// running further up the stack.
UrlConnection::~UrlConnection() {
    impl_->cancelRequested = true;
    impl_->teardown();
}

void UrlConnection::start() {
    impl_->start();
}

bool UrlConnection::isFinished() const {
    return impl_->finished.load();
}

const UrlRequest& UrlConnection::request() const {
    return impl_->request;
}

void UrlConnection::cancel() {
    impl_->cancelRequested = true;
    // Set here, not when the teardown runs, so that isFinished() answers true as soon as cancel()
    // has returned, on whichever thread asks.
    impl_->finished = true;
    // libcurl is not to be touched from another thread, nor from inside one
    // of its own callbacks; the loop's thread does the stopping at its next
    // turn (and the callbacks refuse to go on meanwhile).
    if (impl_->loop->isCurrent() && !(impl_->driver && impl_->driver->insideLibcurl())) {
        impl_->abort();
        return;
    }
    std::weak_ptr<Impl> weak = impl_;
    impl_->loop->post([weak] {
        if (auto self = weak.lock()) self->abort();
    });
}

// Works once per connection; a second call, or one after cancel(), does nothing. Failures go
// through failSoon(), so the delegate is not called back while its own call to start() is still
// running.
void UrlConnection::Impl::start() {
    if (started || cancelRequested) return;
    started = true;
    ensureCurlInitialised();
    auto url = Url::parse(request.url);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
        failSoon(url ? urlError(kErrorUnsupportedUrl, "The URL scheme is not supported.")
                     : urlError(kErrorBadUrl, "The address is not a valid URL."));
        return;
    }
    driver = std::make_unique<CurlRunLoopDriver>(loop);
    easy = curl_easy_init();
    if (!driver->valid() || easy == nullptr || !configure(*url)) {
        failSoon(urlError(kErrorUnknown, "The exchange could not be set up."));
        return;
    }
    // The driver is owned by this object and stores the handler; a strong pointer here would form
    // a cycle that keeps both alive.
    std::weak_ptr<Impl> weak = shared_from_this();
    if (!driver->add(easy, [weak](CURL*, CURLcode rc) {
            if (auto self = weak.lock()) self->onDone(rc);
        })) {
        failSoon(urlError(kErrorUnknown, "The exchange could not be started."));
    }
}

// Translates the request into options of the easy handle. libcurl copies most strings, but not the
// POST data or the header list, so `request` and `headerList` must stay unchanged until
// teardown().
bool UrlConnection::Impl::configure(const Url& url) {
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Keeps libcurl from using signals for its time-outs, which would not suit a process with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure exchange stays secure: its headers (a user tag among them)
    // and body never follow a redirect into the clear.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, url.isSecure() ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::progressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    if (request.timeoutInterval > 0) {
        // The platform's own time-out: connection set-up, and a transfer
        // that moves nothing for that long.
        auto ms = static_cast<long>(std::ceil(request.timeoutInterval * 1000.0));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ms);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Whole seconds, rounded up: 2.5 s gives 2500 ms and (2500 + 999) / 1000 = 3. With the
        // limit of 1 byte per second above, a transfer slower than that for 3 seconds ends as
        // timed out.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, (ms + 999) / 1000));
    }

    const bool hasStream = request.bodyStream != nullptr;
    // A method that carries a body says so even when it is empty
    // ("Content-Length: 0"): without it a server waits for the connection
    // to close to learn where the body ends.
    const bool bodyMethod = request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
    const bool hasBody = hasStream || !request.body.empty() || bodyMethod;
    HeaderFields fields = request.headers;
    if (!fields.contains("Expect")) fields.set("Expect", "");  // no 100-continue round trip
    if (hasBody) {
        // Chosen for every method with a body, since it turns on sending one; for methods other
        // than POST the name is replaced further down.
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        if (hasStream) {
            auto length = request.bodyStream->length();
            uploadExpected = length ? static_cast<std::int64_t>(*length) : -1;
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Impl::readCallback);
            curl_easy_setopt(easy, CURLOPT_READDATA, this);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(uploadExpected));
            // Without a length the end of the body has to be marked in the stream itself, unless
            // the caller has already chosen a transfer coding.
            if (!length && !fields.contains("Transfer-Encoding")) fields.set("Transfer-Encoding", "chunked");
        } else {
            uploadExpected = static_cast<std::int64_t>(request.body.size());
            // The bytes are not copied. An empty body is passed as "" because a null pointer would
            // make libcurl ask the read callback for the data.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                             request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
        // Changes only the word in the request line. A PUT is thus sent the way a POST is, and a
        // GET that has a body still says GET.
        if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    for (const auto& [name, value] : fields.entries()) {
        // "Name;" is libcurl's way of sending a field with an empty value,
        // "Name:" removes one it would add itself.
        std::string line = value.empty() && name != "Expect" ? name + ";" : name + ": " + value;
        headerList = curl_slist_append(headerList, line.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);

    TlsTrustHook::Decision decide;
    // Asked once, before the transfer starts. An http request that is redirected to https has no
    // decision function, so libcurl's own certificate checks apply there.
    if (delegate && url.isSecure() && delegate->connectionCanAuthenticateServerTrust(owner)) {
        decide = [this](const ServerTrust& trust) {
            return delegate->connectionShouldTrustServer(owner, trust);
        };
    }
    // Given the host and port of the first address; the hook works out the current server again
    // for each connection. Impl owns the hook, so the captured `this` stays valid while the hook
    // can be called.
    trustHook = std::make_unique<TlsTrustHook>(url.host(), url.port(), std::move(decide));
    trustHook->install(easy);
    return true;
}

// Reports at a later turn of the loop. The queued call does nothing when the connection has gone
// or was cancelled meanwhile, and it releases the handles before telling the delegate.
void UrlConnection::Impl::failSoon(Error error) {
    std::weak_ptr<Impl> weak = shared_from_this();
    loop->post([weak, error] {
        auto self = weak.lock();
        if (!self || self->cancelRequested) return;
        self->teardown();
        self->finished = true;
        if (self->delegate) self->delegate->connectionDidFailWithError(self->owner, error);
    });
}

// The order is fixed: last upload count, response if still owed, teardown, then the final call.
// With the handles gone first, the delegate is free to destroy the connection in that call.
void UrlConnection::Impl::onDone(CURLcode rc) {
    // A delegate call below may destroy the connection and drop its reference to this object.
    auto keep = shared_from_this();
    if (cancelRequested) {
        teardown();
        finished = true;
        return;
    }
    const bool rejected = trustHook && trustHook->rejected();
    if (rc == CURLE_OK) {
        curl_off_t sent = 0;
        // The last progress callback may have come before the final bytes were counted;
        // reportUpload() ignores a total it has already announced.
        if (curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK) reportUpload(sent);
        deliverResponseIfNeeded();
    }
    const bool failedStream = streamFailed;
    teardown();
    finished = true;
    // Tested again because the delegate may have cancelled during the upload or response call
    // above.
    if (!delegate || cancelRequested) return;
    if (rc == CURLE_OK) {
        delegate->connectionDidFinishLoading(owner);
    } else {
        delegate->connectionDidFailWithError(owner, errorForResult(rc, rejected, failedStream));
    }
}

void UrlConnection::Impl::deliverResponseIfNeeded() {
    // The handle is null when the delegate cancelled in the upload report just before, as that
    // runs the teardown at once. Otherwise this is reached from the first body bytes, or from
    // onDone() for a reply without a body.
    if (responseDelivered || easy == nullptr) return;
    responseDelivered = true;
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    head.statusCode = static_cast<int>(code);
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        head.url = effective;
    if (delegate) delegate->connectionDidReceiveResponse(owner, head);
}

void UrlConnection::Impl::reportUpload(std::int64_t total) {
    // Turns libcurl's running total into steps: totals 4096, 4096, 10000 give deltas 4096, none,
    // 5904. A total that falls back, as when a redirect starts a new request, is ignored until it
    // passes the old mark.
    if (total <= uploaded) return;
    std::int64_t delta = total - uploaded;
    uploaded = total;
    if (delegate && !cancelRequested)
        delegate->connectionDidSendBodyData(owner, delta, uploaded, uploadExpected);
}

void UrlConnection::Impl::abort() {
    teardown();
}

// May run more than once, since each pointer is cleared after its release. The easy handle leaves
// the driver before it is cleaned up, as libcurl requires, and the header list goes last because
// the handle still refers to it.
void UrlConnection::Impl::teardown() {
    if (driver && easy) driver->remove(easy);
    driver.reset();
    if (easy) curl_easy_cleanup(easy);
    easy = nullptr;
    if (headerList) curl_slist_free_all(headerList);
    headerList = nullptr;
}

size_t UrlConnection::Impl::writeCallback(char* ptr, size_t size, size_t n, void* p) {
    auto* self = static_cast<Impl*>(p);
    if (self->cancelRequested) return 0;  // ends the transfer with a write error
    self->deliverResponseIfNeeded();
    // The flag is read again because the delegate may have cancelled while it was being given the
    // response.
    if (self->delegate && !self->cancelRequested) {
        self->delegate->connectionDidReceiveData(self->owner, reinterpret_cast<const std::uint8_t*>(ptr),
                                                 size * n);
    }
    // libcurl takes a return value other than the number of bytes offered as a failure, so the
    // whole piece counts as consumed.
    return size * n;
}

// libcurl passes one complete header line per call, not null-terminated. "Content-Type: text/html"
// is stored as "Content-Type" and "text/html"; the blank line that ends the head has no colon and
// is skipped.
size_t UrlConnection::Impl::headerCallback(char* ptr, size_t size, size_t n, void* p) {
    auto* self = static_cast<Impl*>(p);
    std::string line(ptr, size * n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new head (after a redirect or a 100 Continue) replaces the last.
        self->head.headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string::npos && colon > 0) {
        auto value = line.substr(colon + 1);
        auto b = value.find_first_not_of(" \t");
        // add() and not set(), so that repeated fields such as Set-Cookie are kept. A value of
        // nothing but blanks is stored as an empty string.
        self->head.headers.add(line.substr(0, colon),
                               b == std::string::npos ? std::string{} : value.substr(b));
    }
    return size * n;
}

// Fills libcurl's buffer from the body stream; 0 ends the body. The stream is read on the loop's
// thread, so a slow source holds up everything else on that loop.
size_t UrlConnection::Impl::readCallback(char* ptr, size_t size, size_t n, void* p) {
    auto* self = static_cast<Impl*>(p);
    if (self->cancelRequested) return CURL_READFUNC_ABORT;
    auto got = self->request.bodyStream->read(reinterpret_cast<std::uint8_t*>(ptr), size * n);
    if (!got) {
        // The abort code alone does not say why; errorForResult() uses this flag to name the body
        // stream as the cause.
        self->streamFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return *got;
}

int UrlConnection::Impl::progressCallback(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulNow) {
    auto* self = static_cast<Impl*>(p);
    // Any value but 0 ends the transfer. libcurl calls this also when no bytes move, so a
    // cancelled exchange can stop without waiting for data.
    if (self->cancelRequested) return 1;
    self->reportUpload(ulNow);
    return 0;
}

}  // namespace platform
