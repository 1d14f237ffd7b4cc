#include "Platform/Print/IppPrintBackend.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// One Print-Job over an open connection; nothing when the printer took it.
std::optional<Error> printOne(http_t* http, const ResolvedPrinter& printer, const PrintJobRequest& request,
                              const Data& document) {
    ipp_t* job = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer.uri.c_str());
    ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, request.jobName.c_str());
    const std::string format = printer_address::documentFormat(document);
    ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format.c_str());
    if (request.pageRange) {
        ippAddRange(job, IPP_TAG_JOB, "page-ranges", request.pageRange->first, request.pageRange->last);
    }
    const std::string resource = "/" + printer.resource;
    // The length is the whole body's: the request's attributes and the document.
    http_status_t status = cupsSendRequest(http, job, resource.c_str(), ippLength(job) + document.size());
    for (std::size_t sent = 0; status == HTTP_STATUS_CONTINUE && sent < document.size();) {
        const std::size_t piece = std::min(kWriteChunk, document.size() - sent);
        status = cupsWriteRequestData(http, reinterpret_cast<const char*>(document.data() + sent), piece);
        sent += piece;
    }
    std::unique_ptr<ipp_t, IppDeleter> response(cupsGetResponse(http, resource.c_str()));
    ippDelete(job);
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

void IppPrintBackend::submit(PrintJobRequest request, Completion completion) {
    std::lock_guard lock(mutex_);
    auto networkNamespace = networkNamespace_;
    threads_.push_back(Runtime::startThread(
        "ipp-print", [request = std::move(request), completion = std::move(completion), networkNamespace] {
            auto outcome = run(request, networkNamespace);
            if (outcome.error) {
                Log::warning(LogCategory::Print, "the print job for " + request.printerID +
                                                     " failed: " + describeError(*outcome.error));
            }
            dispatchAsyncMain([completion, outcome] { completion(outcome); });
        }));
}

PrintJobOutcome IppPrintBackend::run(const PrintJobRequest& request,
                                     const std::optional<std::filesystem::path>& networkNamespace) {
    Error error;
    if (networkNamespace && !joinNetworkNamespace(*networkNamespace, error)) return {false, error};
    auto printer = resolve(request.printerID, error);
    if (!printer) return {false, error};
    return sendJobs(*printer, request);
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

PrintJobOutcome IppPrintBackend::sendJobs(const ResolvedPrinter& printer, const PrintJobRequest& request) {
    std::unique_ptr<http_t, HttpCloser> http(httpConnect2(printer.host.c_str(), printer.port, nullptr,
                                                          AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                                          kExchangeTimeoutMs, nullptr));
    if (!http) {
        return {false, printError(kConnectCode, "cannot reach the printer at " + printer.uri + ": " +
                                                    (cupsLastErrorString() ? cupsLastErrorString() : ""))};
    }
    for (const auto& document : request.documents) {
        // A printer that takes one job at a time answers "busy" until the
        // one before is done: the document waits its turn, for a while.
        for (int attempt = 0;; ++attempt) {
            auto failure = printOne(http.get(), printer, request, document);
            if (!failure) break;
            if (failure->code != IPP_STATUS_ERROR_BUSY || attempt >= kBusyRetries) return {false, failure};
            Runtime::sleepFor(kBusyPause);
        }
    }
    return {true, std::nullopt};
}

}  // namespace platform
