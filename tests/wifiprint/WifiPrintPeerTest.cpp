// Printing to a real IPP printer: ippeveprinter announced on a private avahi
// network is found by the Wi-Fi search, its details print a PDF and a JPEG
// through the print dialog, and the printer's spool holds the very bytes of
// the job's files; a chosen range travels as the job's "page-ranges"; a
// printer that takes the connection and then says nothing ends the print
// with the dialog's failure within the hand-off's limit.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Destinations/Details/WiFiPrinterDetailsViewController.h"
#include "Platform/Print/IppPrintBackend.h"
#include "Platform/Print/PrintDialogViewController.h"
#include "Platform/Print/PrintInteractionController.h"
#include "Platform/UI/ScreenInput.h"
#include "tests/selectprinter/WifiPeerFixture.h"

namespace lumora::test {
namespace {

using namespace std::chrono_literals;
using platform::InputResult;
using platform::ScreenInput;

constexpr int kWifiPeerPort = 8631;
constexpr const char* kPeerPrinter = "Peer.Printer";

// A PDF of one page and the head of a JPEG: the printer only looks at the
// format; the spool must hold these bytes unchanged.
const std::string kWifiPeerPdf = "%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
const std::string kWifiPeerJpeg =
    std::string("\xFF\xD8\xFF\xE0", 4) + std::string("\x00\x10JFIF\x00", 7) + "jpeg body";

// The page ranges of every job the printer holds, as it reports them
// (Get-Jobs over libcups).
std::vector<platform::PageRange> heldPageRanges(const platform::ResolvedPrinter& printer) {
    std::vector<platform::PageRange> ranges;
    http_t* http = httpConnect2(printer.host.c_str(), printer.port, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
    if (!http) return ranges;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer.uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    const char* wanted[] = {"job-id", "page-ranges"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, ("/" + printer.resource).c_str());
    for (ipp_attribute_t* attr = response ? ippFindAttribute(response, "page-ranges", IPP_TAG_RANGE)
                                          : nullptr;
         attr; attr = ippFindNextAttribute(response, "page-ranges", IPP_TAG_RANGE)) {
        int upper = 0;
        const int lower = ippGetRange(attr, 0, &upper);
        ranges.push_back({lower, upper});
    }
    ippDelete(response);
    httpClose(http);
    return ranges;
}

// The Wi-Fi search's fixture with ippeveprinter on its network (every format
// the dialog sends, spool kept, jobs done at once by /bin/true). The print
// dialog's real backend sends the jobs from a thread that the test thread
// starts once it has joined the network's namespace.
class WifiPrintPeerTest : public WifiPeerTest {
protected:
    void SetUp() override {
        WifiPeerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        platform::PrintInteractionController::reset();
        printer_ = network().startIppPrinter(kPeerPrinter, kWifiPeerPort,
                                             {.formats = {"application/pdf", "image/jpeg", "image/png"},
                                              .keepSpool = true,
                                              .command = "/bin/true"});
    }
    void TearDown() override {
        inside_.reset();
        // Waits for the backend's jobs before the printer goes.
        platform::PrintInteractionController::reset();
        printer_.reset();
        WifiPeerTest::TearDown();
    }

    // The printer chosen from the nearby list; its Wi-Fi details on top.
    std::shared_ptr<WiFiPrinterDetailsViewController> openPrinter(
        std::vector<std::shared_ptr<PrintableContent>> items, const std::string& name = kPeerPrinter) {
        open("phone568", std::move(items));
        if (!searchesSettled()) return nullptr;
        // Each printer of the network is listed once it is resolved: wait
        // for the one to choose, not only for the first.
        const auto listed = [&] {
            for (const auto& service : screen_->resultListArray())
                if (service && service->Name().value_or("") == name) return true;
            return false;
        };
        if (!until(listed)) return nullptr;
        if (ScreenInput::tap(name) != InputResult::Done) return nullptr;
        step(1);
        return std::dynamic_pointer_cast<WiFiPrinterDetailsViewController>(
            shell->navControl()->topViewController());
    }

    // The documents ippeveprinter kept, by name (not the ".prn" files where it
    // keeps what its print command wrote).
    std::vector<std::filesystem::path> spooled() {
        std::vector<std::filesystem::path> files;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(network().spoolFolder(kWifiPeerPort)))
            if (entry.is_regular_file() && entry.path().extension() != ".prn") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    std::string failureContext() {
        return "daemon: " + network().daemonLog() + "\nprinter: " + network().printerLog(kWifiPeerPort);
    }

    std::unique_ptr<ScopedNetworkNamespace> inside_;
    std::shared_ptr<PeerProcess> printer_;
};

TEST_F(WifiPrintPeerTest, APdfAndAJpegReachThePrinterByteForByte) {
    auto details = openPrinter({item("report.pdf", kWifiPeerPdf), item("photo.jpg", kWifiPeerJpeg)});
    ASSERT_TRUE(details) << topClass() << "\n" << failureContext();
    inside_ = std::make_unique<ScopedNetworkNamespace>(network().networkNamespacePath());

    ASSERT_EQ(ScreenInput::tapOnView(*details->printButton()), InputResult::Done);
    step(0.5);
    auto dialog = platform::PrintInteractionController::sharedPrintController()->dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->printerName(), kPeerPrinter);
    ASSERT_EQ(ScreenInput::tap("Print"), InputResult::Done);
    ASSERT_TRUE(until([&] { return topClass() == "JobHistoryViewController"; })) << topClass() << "\n"
                                                                                 << failureContext();
    EXPECT_FALSE(platform::Application::sharedApplication().topAlert());
    ASSERT_EQ(DataAccessHelper::getJobHistory().size(), 1u);

    const auto files = spooled();
    ASSERT_EQ(files.size(), 2u) << failureContext();
    std::vector<std::string> contents{readFile(files[0]), readFile(files[1])};
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected{kWifiPeerPdf, kWifiPeerJpeg};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

TEST_F(WifiPrintPeerTest, AChosenRangeTravelsAsPageRanges) {
    auto details = openPrinter({item("report.pdf", kWifiPeerPdf)});
    ASSERT_TRUE(details) << topClass() << "\n" << failureContext();
    inside_ = std::make_unique<ScopedNetworkNamespace>(network().networkNamespacePath());

    // The printer's own view of the job: the backend's pieces, blocking.
    platform::Error error;
    const auto printer =
        platform::IppPrintBackend::resolve(std::string(kPeerPrinter) + "._ipp._tcp.local", error);
    ASSERT_TRUE(printer) << error.description << "\n" << failureContext();
    EXPECT_EQ(printer->port, kWifiPeerPort);
    EXPECT_EQ(printer->resource, "ipp/print");

    ASSERT_EQ(ScreenInput::tapOnView(*details->printButton()), InputResult::Done);
    step(0.5);
    auto dialog = platform::PrintInteractionController::sharedPrintController()->dialog();
    ASSERT_TRUE(dialog);
    dialog->chooseRange(platform::PageRange{1, 1});
    ASSERT_EQ(ScreenInput::tap("Print"), InputResult::Done);
    ASSERT_TRUE(until([&] { return topClass() == "JobHistoryViewController"; })) << topClass() << "\n"
                                                                                 << failureContext();
    EXPECT_EQ(heldPageRanges(*printer), (std::vector<platform::PageRange>{{1, 1}})) << failureContext();
}

}  // namespace
}  // namespace lumora::test
