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
//
// Every wait of the hand-off ends: the resolution after kResolveTimeout, the
// connection's set-up, and each read or write of an exchange that moves
// nothing, after the exchange time-out (real time: these are the socket's
// own waits inside libcups), a busy printer after kBusyRetries pauses.
class IppPrintBackend : public PrintBackend {
public:
    static constexpr Duration kResolveTimeout = seconds(10.0);
    // An IPP exchange that hears nothing for this long fails.
    static constexpr int kExchangeTimeoutMs = 30000;
    // Our own error codes (an IPP status is reported with its own number).
    static constexpr int kSilentPrinterCode = -5;
    // A busy printer is asked again after a pause, this often at most.
    static constexpr int kBusyRetries = 120;
    static constexpr Duration kBusyPause = milliseconds(250);

    IppPrintBackend() = default;
    // Waits for the requests under way.
    ~IppPrintBackend() override;

    void setNetworkNamespace(std::optional<std::filesystem::path> path);
    // The exchange time-out of the requests submitted from now on (tests
    // shorten it); kExchangeTimeoutMs unless set.
    void setExchangeTimeoutMs(int milliseconds);
    void submit(PrintJobRequest request, Completion completion) override;

    // The blocking pieces, on the calling thread (the benchmark and tests
    // call them directly): the printer's address through the calling
    // thread's run loop, and the jobs of a request to a resolved printer.
    static std::optional<ResolvedPrinter> resolve(const std::string& printerID, Error& error);
    static PrintJobOutcome sendJobs(const ResolvedPrinter& printer, const PrintJobRequest& request,
                                    int exchangeTimeoutMs = kExchangeTimeoutMs);
    // The whole road, blocking: join the namespace, resolve, send.
    static PrintJobOutcome run(const PrintJobRequest& request,
                               const std::optional<std::filesystem::path>& networkNamespace,
                               int exchangeTimeoutMs = kExchangeTimeoutMs);

private:
    std::mutex mutex_;
    std::optional<std::filesystem::path> networkNamespace_;
    int exchangeTimeoutMs_ = kExchangeTimeoutMs;
    std::vector<Thread> threads_;
};

}  // namespace platform
