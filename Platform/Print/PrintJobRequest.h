#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"

namespace platform {

// Pages first to last, counted from 1, both included.
struct PageRange {
    int first = 1;
    int last = 1;
    bool operator==(const PageRange&) const = default;
};

// What the print dialog hands to a printer: one job per document, each
// named `jobName`, all to the printer `printerID` (a Bonjour service name,
// "<instance>._ipp._tcp.local"), with the page range the user chose.
struct PrintJobRequest {
    std::string printerID;
    std::string jobName;
    std::vector<Data> documents;
    std::optional<PageRange> pageRange{};
};

// The end of a request: completed when the printer accepted every
// document, else the error that stopped it.
struct PrintJobOutcome {
    bool completed = false;
    std::optional<Error> error{};
};

// Sends a request to its printer. Implementations report exactly once, on
// the main thread, and never block the caller.
class PrintBackend {
public:
    using Completion = std::function<void(const PrintJobOutcome&)>;
    virtual ~PrintBackend() = default;
    virtual void submit(PrintJobRequest request, Completion completion) = 0;
};

}  // namespace platform
