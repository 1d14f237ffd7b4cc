// From a printer's Bonjour name to its IPP address and a document's format:
// nothing a printer announces can move the address off the resolved host.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Print/PrinterAddress.h"

namespace lumora::test {
namespace {

namespace address = platform::printer_address;

// Only the suffix is cut off, so dots inside the name survive. The match ignores case and accepts
// the fully qualified form with a closing dot. An empty name, a missing suffix or the _ipps
// service type gives no name at all.
TEST(PrinterAddressTest, InstanceNameIsTheIdentifierLessTheIppSuffix) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Lab Printer._ipp._tcp.local", "Lab Printer"},
        {"Lab.Printer 2._ipp._tcp.local.", "Lab.Printer 2"},
        {"Desk._IPP._TCP.LOCAL", "Desk"},
        {"._ipp._tcp.local", std::nullopt},
        {"Lab Printer._ipps._tcp.local", std::nullopt},
        {"Lab Printer", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [id, expected] : cases) EXPECT_EQ(address::instanceName(id), expected) << id;
}

// An address with colons goes in brackets, so that its own colons cannot be read as the start of
// the port. The resource is always joined by a single slash, however many it brings. Characters
// that could end or redirect the path are dropped, not escaped: "@evil.example:80/x?y#z" loses its
// @, colon, ? and # and stays a path on 10.0.0.2. The percent sign goes too, so "%2F" becomes
// plain "2F" and cannot turn into a slash later.
TEST(PrinterAddressTest, TheUriIsBuiltFromTheResolvedHostPortAndAPathOnlyResource) {
    struct Case {
        std::string address;
        int port;
        std::string rp;
        std::string uri;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", 8631, "ipp/print", "ipp://127.0.0.1:8631/ipp/print"},
        {"::1", 631, "ipp/print", "ipp://[::1]:631/ipp/print"},
        {"fe80::1", 631, "", "ipp://[fe80::1]:631/"},
        {"10.0.0.2", 631, "//printers/a_b-c.~d", "ipp://10.0.0.2:631/printers/a_b-c.~d"},
        {"10.0.0.2", 631, "@evil.example:80/x?y#z", "ipp://10.0.0.2:631/evil.example80/xyz"},
        {"10.0.0.2", 631, "a b%2F\r\nHost: x", "ipp://10.0.0.2:631/ab2FHostx"},
    };
    for (const auto& c : cases) EXPECT_EQ(address::printerUri(c.address, c.port, c.rp), c.uri) << c.rp;
}

// Each known signature is paired with one cut short, which must fall back to the generic type, as
// must empty data. "%PDF" without its dash is not yet a PDF.
TEST(PrinterAddressTest, TheDocumentFormatComesFromTheFirstBytes) {
    auto data = [](std::string text) { return platform::Data(text.begin(), text.end()); };
    const std::vector<std::pair<platform::Data, std::string>> cases = {
        {data("%PDF-1.7 ..."), "application/pdf"},     {data("%PDF"), "application/octet-stream"},
        {data("\xFF\xD8\xFF\xE0 jfif"), "image/jpeg"}, {data("\xFF\xD8"), "application/octet-stream"},
        {data("\x89PNG\r\n\x1A\n...."), "image/png"},  {data("\x89PNG\n"), "application/octet-stream"},
        {data("GIF89a"), "application/octet-stream"},  {{}, "application/octet-stream"},
    };
    for (const auto& [bytes, format] : cases) EXPECT_EQ(address::documentFormat(bytes), format) << format;
}

}  // namespace
}  // namespace lumora::test
