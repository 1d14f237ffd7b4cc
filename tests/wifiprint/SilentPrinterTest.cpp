// The hand-off to a printer that takes the connection and then says
// nothing: whether the request fits in the socket's buffers (the wait is for
// the answer) or the printer never takes the body (the wait is the write),
// the exchange ends within its limit with the silence reported, and lets go
// of the connection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "Platform/Print/IppPrintBackend.h"
#include "tests/wifiprint/SilentPrinter.h"

namespace lumora::test {
namespace {

// Short, so that the suite does not wait the real limit; the real one is
// thirty seconds, far beyond what the checks below allow.
constexpr int kShortLimitMs = 400;

platform::ResolvedPrinter standIn(const SilentPrinter& silent) {
    platform::ResolvedPrinter printer;
    printer.host = "127.0.0.1";
    printer.port = silent.port();
    printer.resource = "ipp/print";
    printer.uri = "ipp://127.0.0.1:" + std::to_string(silent.port()) + "/ipp/print";
    return printer;
}

struct SilenceCase {
    const char* what;
    std::size_t documentBytes;
};

TEST(SilentPrinterTest, EveryWaitOfTheHandOffEndsWithinItsLimit) {
    const SilenceCase cases[] = {
        {"a page the socket takes whole: the wait is for the answer", 64},
        {"a document far larger than the socket's buffers: the wait is the write", 16u * 1024 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SilentPrinter silent;
        platform::PrintJobRequest request;
        request.printerID = "Silent._ipp._tcp.local";
        request.jobName = "silence";
        platform::Data document(c.documentBytes, ' ');
        const std::string head = "%PDF-1.4\n";
        std::copy(head.begin(), head.end(), document.begin());
        request.documents = {document, document};

        const auto start = std::chrono::steady_clock::now();
        const auto outcome = platform::IppPrintBackend::sendJobs(standIn(silent), request, kShortLimitMs);
        const auto took = std::chrono::steady_clock::now() - start;

        EXPECT_FALSE(outcome.completed);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, "IppPrintErrorDomain");
        EXPECT_EQ(outcome.error->code, platform::IppPrintBackend::kSilentPrinterCode);
        EXPECT_EQ(outcome.error->description,
                  "the printer at " + standIn(silent).uri + " did not answer within 0.4 s");
        // One wait ran out, the second document never started: well under
        // the default limit even on a loaded machine.
        EXPECT_LT(took, std::chrono::seconds(10));
        EXPECT_EQ(silent.accepted(), 1);
        EXPECT_TRUE(silent.waitForClosed(1, std::chrono::seconds(10))) << "the hand-off kept its connection";
    }
}

}  // namespace
}  // namespace lumora::test
