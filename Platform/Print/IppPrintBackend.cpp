#include "Platform/Print/IppPrintBackend.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Platform/Discovery/AvahiConnection.h"
#include "Platform/Discovery/AvahiNetService.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Print/PrinterAddress.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"

namespace platform {

namespace {

constexpr const char* kIppPrintErrorDomain = "IppPrintErrorDomain";
// Our own codes; an IPP status is reported with its own number.
constexpr int kUnknownPrinterCode = -1;
constexpr int kNotResolvedCode = -2;
constexpr int kConnectCode = -3;
constexpr int kNamespaceCode = -4;
// The body goes out in pieces of this size.
constexpr std::size_t kWriteChunk = 64 * 1024;

Error printError(int code, std::string description) {
    return Error{kIppPrintErrorDomain, code, std::move(description)};
}

// Hears the one answer of a resolution.
class ResolveWaiter : public NetServiceDelegate {
public:
    void netServiceDidResolveAddress(NetService&) override { done = true; }
    void netServiceDidNotResolve(NetService&, const NetServiceError& error) override {
        failure = error;
        done = true;
    }
    bool done = false;
    std::optional<NetServiceError> failure;
};

bool joinNetworkNamespace(const std::filesystem::path& path, Error& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        error = printError(kNamespaceCode,
                           "cannot enter the printer's network: " + std::string(std::strerror(err)));
        return false;
    }
    ::close(fd);
    return true;
}

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

// libcups asks this when a wait of the connection ran out its time: the
// exchange gives up at once (libcups would otherwise wait again).
int giveUpWaiting(http_t*, void*) {
    return 0;
}

// The failure of an exchange whose wait ran out, else nothing.
std::optional<Error> silence(http_t* http, const ResolvedPrinter& printer, int exchangeTimeoutMs) {
    if (httpError(http) != ETIMEDOUT) return std::nullopt;
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g s", exchangeTimeoutMs / 1000.0);
    return printError(IppPrintBackend::kSilentPrinterCode,
                      "the printer at " + printer.uri + " did not answer within " + limit);
}

// One Print-Job over an open connection; nothing when the printer took it.
std::optional<Error> printOne(http_t* http, const ResolvedPrinter& printer, const PrintJobRequest& request,
                              const Data& document, int exchangeTimeoutMs) {
    std::unique_ptr<ipp_t, IppDeleter> job(ippNewRequest(IPP_OP_PRINT_JOB));
    ippAddString(job.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer.uri.c_str());
    ippAddString(job.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(job.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, request.jobName.c_str());
    const std::string format = printer_address::documentFormat(document);
    ippAddString(job.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format.c_str());
    if (request.pageRange) {
        ippAddRange(job.get(), IPP_TAG_JOB, "page-ranges", request.pageRange->first, request.pageRange->last);
    }
    const std::string resource = "/" + printer.resource;
    // The length is the whole body's: the request's attributes and the document.
    http_status_t status =
        cupsSendRequest(http, job.get(), resource.c_str(), ippLength(job.get()) + document.size());
    for (std::size_t sent = 0; status == HTTP_STATUS_CONTINUE && sent < document.size();) {
        const std::size_t piece = std::min(kWriteChunk, document.size() - sent);
        status = cupsWriteRequestData(http, reinterpret_cast<const char*>(document.data() + sent), piece);
        sent += piece;
    }
    // A printer that stopped taking the body will not answer either.
    if (auto silent = silence(http, printer, exchangeTimeoutMs)) return silent;
    std::unique_ptr<ipp_t, IppDeleter> response(cupsGetResponse(http, resource.c_str()));
    if (auto silent = silence(http, printer, exchangeTimeoutMs)) return silent;
    const ipp_status_t answer = response ? ippGetStatusCode(response.get()) : cupsLastError();
    if (response && answer <= IPP_STATUS_OK_EVENTS_COMPLETE) return std::nullopt;
    return printError(static_cast<int>(answer),
                      cupsLastErrorString() ? cupsLastErrorString() : "print failed");
}

}  // namespace

IppPrintBackend::~IppPrintBackend() {
    std::vector<Thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (auto& thread : threads) thread.join();
}

void IppPrintBackend::setNetworkNamespace(std::optional<std::filesystem::path> path) {
    std::lock_guard lock(mutex_);
    networkNamespace_ = std::move(path);
}

void IppPrintBackend::setExchangeTimeoutMs(int milliseconds) {
    std::lock_guard lock(mutex_);
    exchangeTimeoutMs_ = milliseconds;
}

void IppPrintBackend::submit(PrintJobRequest request, Completion completion) {
    std::lock_guard lock(mutex_);
    auto networkNamespace = networkNamespace_;
    const int exchangeTimeoutMs = exchangeTimeoutMs_;
    threads_.push_back(
        Runtime::startThread("ipp-print", [request = std::move(request), completion = std::move(completion),
                                           networkNamespace, exchangeTimeoutMs] {
            auto outcome = run(request, networkNamespace, exchangeTimeoutMs);
            if (outcome.error) {
                Log::warning(LogCategory::Print, "the print job for " + request.printerID +
                                                     " failed: " + describeError(*outcome.error));
            }
            dispatchAsyncMain([completion, outcome] { completion(outcome); });
        }));
}

PrintJobOutcome IppPrintBackend::run(const PrintJobRequest& request,
                                     const std::optional<std::filesystem::path>& networkNamespace,
                                     int exchangeTimeoutMs) {
    Error error;
    if (networkNamespace && !joinNetworkNamespace(*networkNamespace, error)) return {false, error};
    auto printer = resolve(request.printerID, error);
    if (!printer) return {false, error};
    return sendJobs(*printer, request, exchangeTimeoutMs);
}

std::optional<ResolvedPrinter> IppPrintBackend::resolve(const std::string& printerID, Error& error) {
    const auto instance = printer_address::instanceName(printerID);
    if (!instance) {
        error = printError(kUnknownPrinterCode, "not a printer of the local network: " + printerID);
        return std::nullopt;
    }
    NetServiceError netError;
    auto connection = AvahiConnection::open(netError);
    if (!connection) {
        error = printError(kNotResolvedCode, "no printer discovery: " + netError.description);
        return std::nullopt;
    }
    auto service = std::make_shared<AvahiNetService>(connection, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                     *instance, "_ipp._tcp.", "local.");
    ResolveWaiter waiter;
    service->setDelegate(&waiter);
    service->resolveWithTimeout(kResolveTimeout);
    // The resolution's own time-out ends it; the limit only guards the loop.
    RunLoop::current().runUntil([&waiter] { return waiter.done; }, kResolveTimeout + seconds(1.0));
    service->setDelegate(nullptr);
    service->stop();
    if (!waiter.done || waiter.failure || service->addresses().empty() || service->port() <= 0) {
        error = printError(kNotResolvedCode, "the printer did not answer: " +
                                                 (waiter.failure ? waiter.failure->description : *instance));
        return std::nullopt;
    }
    const auto& txt = service->txtRecord();
    const auto rp = txt.find("rp");
    ResolvedPrinter printer;
    printer.host = service->addresses().front();
    printer.port = service->port();
    printer.resource = printer_address::resourcePath(rp != txt.end() ? rp->second : "");
    printer.uri = printer_address::printerUri(printer.host, printer.port, printer.resource);
    return printer;
}

PrintJobOutcome IppPrintBackend::sendJobs(const ResolvedPrinter& printer, const PrintJobRequest& request,
                                          int exchangeTimeoutMs) {
    std::unique_ptr<http_t, HttpCloser> http(httpConnect2(printer.host.c_str(), printer.port, nullptr,
                                                          AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                                          exchangeTimeoutMs, nullptr));
    if (!http) {
        return {false, printError(kConnectCode, "cannot reach the printer at " + printer.uri + ": " +
                                                    (cupsLastErrorString() ? cupsLastErrorString() : ""))};
    }
    // Without it libcups waits for a silent printer for good: a blocking
    // connection's reads wait 60 s at a time, its writes until the socket
    // takes them. With it every wait (and the socket's own send and receive
    // time-outs) ends after the limit, and the callback gives up.
    httpSetTimeout(http.get(), exchangeTimeoutMs / 1000.0, &giveUpWaiting, nullptr);
    for (const auto& document : request.documents) {
        // A printer that takes one job at a time answers "busy" until the
        // one before is done: the document waits its turn, for a while.
        for (int attempt = 0;; ++attempt) {
            auto failure = printOne(http.get(), printer, request, document, exchangeTimeoutMs);
            if (!failure) break;
            if (failure->code != IPP_STATUS_ERROR_BUSY || attempt >= kBusyRetries) return {false, failure};
            Runtime::sleepFor(kBusyPause);
        }
    }
    return {true, std::nullopt};
}

}  // namespace platform
