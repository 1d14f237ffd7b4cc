#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Print/PrintJobRequest.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Thread.h"

namespace platform {

// Where a printer identifier led: the printer's IPP address, or why not.
struct ResolvedPrinter {
    std::string uri;
    std::string host;
    int port = 0;
    std::string resource;
};

// The print dialog's hand-off to a Wi-Fi printer: each request runs on a
// thread of its own, which resolves the printer's Bonjour name through the
// avahi daemon (the address, port and TXT "rp" it announces; the ".local"
// name itself is never looked up) and sends each document as an IPP
// Print-Job through libcups. The outcome comes back on the main thread.
//
// A network namespace, when set, is joined by the request's thread alone
// (the runner's private printer network); nothing else moves.
class IppPrintBackend : public PrintBackend {
public:
    static constexpr Duration kResolveTimeout = seconds(10.0);
    // An IPP exchange that hears nothing for this long fails.
    static constexpr int kExchangeTimeoutMs = 30000;
    // A busy printer is asked again after a pause, this often at most.
    static constexpr int kBusyRetries = 120;
    static constexpr Duration kBusyPause = milliseconds(250);

    IppPrintBackend() = default;
    // Waits for the requests under way.
    ~IppPrintBackend() override;

    void setNetworkNamespace(std::optional<std::filesystem::path> path);
    void submit(PrintJobRequest request, Completion completion) override;

    // The blocking pieces, on the calling thread (the benchmark and tests
    // call them directly): the printer's address through the calling
    // thread's run loop, and the jobs of a request to a resolved printer.
    static std::optional<ResolvedPrinter> resolve(const std::string& printerID, Error& error);
    static PrintJobOutcome sendJobs(const ResolvedPrinter& printer, const PrintJobRequest& request);
    // The whole road, blocking: join the namespace, resolve, send.
    static PrintJobOutcome run(const PrintJobRequest& request,
                               const std::optional<std::filesystem::path>& networkNamespace);

private:
    std::mutex mutex_;
    std::optional<std::filesystem::path> networkNamespace_;
    std::vector<Thread> threads_;
};

}  // namespace platform
