// FindServices and the avahi browser against a real avahi-daemon on a
// private network, with printers announced by avahi-publish-service and a
// real IPP printer (ippeveprinter).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "Platform/Runtime/RunLoop.h"
#include "tests/discovery/DiscoveryTestDoubles.h"
#include "tests/support/AvahiPeerFixture.h"
#include "tests/support/RealTimeTicker.h"

namespace lumora::test {
namespace {

using namespace std::chrono_literals;
using platform::seconds;

constexpr auto kPeerWait = 30s;  // real time a daemon may take under a loaded test run
constexpr int kIppPort = 8631;

// The first line of an HTTP answer from address:port, or "" (inside the
// test's network namespace: the address is one of the private network).
std::string httpStatusLine(const std::string& address, int port) {
    int fd = -1;
    if (address.find(':') == std::string::npos) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return "";
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) fd = (::close(fd), -1);
    } else {
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        sa.sin6_port = htons(static_cast<uint16_t>(port));
        if (::inet_pton(AF_INET6, address.c_str(), &sa.sin6_addr) != 1) return "";
        fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) fd = (::close(fd), -1);
    }
    if (fd < 0) return "";
    std::string request = "GET / HTTP/1.1\r\nHost: " + address + "\r\nConnection: close\r\n\r\n";
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    pollfd p{fd, POLLIN, 0};
    char buf[512];
    while (answer.find("\r\n") == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer.substr(0, answer.find("\r\n"));
}

class DiscoveryPeerTest : public AvahiPeerFixture {
protected:
    void startBrowse() {
        find_ = std::make_unique<FindServices>("_ipp._tcp.", "");
        find_->setDelegate(&delegate_);
        find_->start();
    }
    bool isResolving(const std::string& name) const {
        for (const auto& s : find_->resolving()) {
            if (s->name() == name) return true;
        }
        return false;
    }
    void TearDown() override {
        find_.reset();
        AvahiPeerFixture::TearDown();
    }

    RecordingFindServicesDelegate delegate_;
    std::unique_ptr<FindServices> find_;
};

TEST_F(DiscoveryPeerTest, FindsPublishedPrintersAndARealIppPrinterEachOnce) {
    network().publishService("Lab Printer", "_ipp._tcp", 631,
                             {"rp=ipp/print", "ty=Lab Model", "note=Room 2"});
    network().publishService("Office Printer", "_ipp._tcp", 632, {"rp=ipp/faxout", "flag"});
    auto ipp = network().startIppPrinter("Peer IPP", kIppPort);
    startBrowse();

    ASSERT_TRUE(pumpUntil(
        [&] {
            return delegate_.find("Lab Printer") && delegate_.find("Office Printer") &&
                   delegate_.find("Peer IPP");
        },
        kPeerWait))
        << "found: " << delegate_.found.size() << "\ndaemon: " << network().daemonLog()
        << "\nippeveprinter: " << network().printerLog(kIppPort);

    const std::string host = network().hostName();
    const auto& lab = *delegate_.find("Lab Printer")->service;
    EXPECT_EQ(lab.type(), "_ipp._tcp.");
    EXPECT_EQ(lab.domain(), "local.");
    EXPECT_EQ(lab.hostName(), host);
    EXPECT_EQ(lab.port(), 631);
    ASSERT_FALSE(lab.addresses().empty());
    EXPECT_TRUE(lab.addresses()[0] == "127.0.0.1" || lab.addresses()[0] == "::1") << lab.addresses()[0];
    EXPECT_EQ(lab.txtRecord(), (platform::NetService::TxtRecord{
                                   {"rp", "ipp/print"}, {"ty", "Lab Model"}, {"note", "Room 2"}}));

    const auto& office = *delegate_.find("Office Printer")->service;
    EXPECT_EQ(office.port(), 632);
    EXPECT_EQ(office.txtRecord(), (platform::NetService::TxtRecord{{"rp", "ipp/faxout"}, {"flag", ""}}));

    const auto& printer = *delegate_.find("Peer IPP")->service;
    EXPECT_EQ(printer.hostName(), host);
    EXPECT_EQ(printer.port(), kIppPort);
    EXPECT_EQ(printer.txtRecord().count("rp") ? printer.txtRecord().at("rp") : "", "ipp/print");
    EXPECT_TRUE(printer.txtRecord().count("pdl")) << "an IPP printer states its document formats";
    // The resolved address reaches the printer itself.
    EXPECT_EQ(httpStatusLine(printer.addresses().at(0), printer.port()).rfind("HTTP/1.1", 0), 0u);

    // More turns of the loop bring nothing twice.
    pumpUntil([] { return false; }, 500ms);
    for (const char* name : {"Lab Printer", "Office Printer", "Peer IPP"}) {
        EXPECT_EQ(delegate_.timesFound(name), 1) << name;
    }
    EXPECT_EQ(find_->services().size(), 3u);
    EXPECT_TRUE(delegate_.sawFinalReport());
}

TEST_F(DiscoveryPeerTest, PrinterWhoseHostNeverResolvesDoesNotHoldBackTheOthersPastTheTimeOut) {
    network().publishService("Ghost Printer", "_ipp._tcp", 631, {}, "ghost-nowhere.local");
    network().publishService("Lab Printer", "_ipp._tcp", 631, {"rp=ipp/print"});
    startBrowse();

    ASSERT_TRUE(
        pumpUntil([&] { return delegate_.find("Lab Printer") && isResolving("Ghost Printer"); }, kPeerWait))
        << "daemon: " << network().daemonLog();
    // The daemon gives up on the ghost by itself only after seconds of real
    // time; within the manual clock nothing has passed, so it is still pending
    // and no report has said "nothing more to come".
    EXPECT_FALSE(delegate_.sawFinalReport());

    clock().advance(FindServices::kResolveTimeout);
    ASSERT_TRUE(pumpUntil([&] { return delegate_.sawFinalReport(); }, 2s));
    const auto& last = delegate_.found.back();
    EXPECT_EQ(last.service, nullptr);
    EXPECT_FALSE(last.moreComing);
    EXPECT_EQ(delegate_.timesFound("Lab Printer"), 1);
    EXPECT_EQ(delegate_.timesFound("Ghost Printer"), 0);
    EXPECT_TRUE(find_->resolving().empty());
    ASSERT_EQ(find_->services().size(), 1u);
    EXPECT_EQ(find_->services().begin()->first, "Lab Printer");
}

TEST_F(DiscoveryPeerTest, BrowseEndsAfterItsSlicesWhenNoReportEndsItEarlier) {
    network().publishService("Ghost Printer", "_ipp._tcp", 631, {}, "ghost-nowhere.local");
    startBrowse();
    ASSERT_TRUE(pumpUntil([&] { return isResolving("Ghost Printer"); }, kPeerWait));

    // The loop watches the daemon's socket, which holds the manual clock
    // still; the test moves it in small steps while the slices run. A slice
    // ends at the first step that reaches its end, so under load each may run
    // over by up to one step, never by a whole slice.
    const auto step = seconds(0.05);
    RealTimeTicker ticker(2ms, [&] { clock().advance(step); });
    auto before = clock().elapsed();
    int slices = find_->runSlices(15, seconds(1), [] { return false; });

    EXPECT_EQ(slices, 16);
    EXPECT_FALSE(find_->browser().isSearching());
    auto took = clock().elapsed() - before;
    EXPECT_GE(took, seconds(16));
    EXPECT_LE(took, 16 * (seconds(1) + step));
    // The ghost's own time-out fell inside the browse and ended its wait.
    ASSERT_EQ(delegate_.found.size(), 1u);
    EXPECT_EQ(delegate_.found[0].service, nullptr);
    EXPECT_FALSE(delegate_.found[0].moreComing);
}

TEST_F(DiscoveryPeerTest, PrinterThatStopsAnnouncingIsLost) {
    auto lab = network().publishService("Lab Printer", "_ipp._tcp", 631, {"rp=ipp/print"});
    startBrowse();
    ASSERT_TRUE(pumpUntil([&] { return delegate_.find("Lab Printer") != nullptr; }, kPeerWait));

    lab->stop();
    ASSERT_TRUE(pumpUntil([&] { return !delegate_.lost.empty(); }, kPeerWait));
    EXPECT_EQ(delegate_.lost, std::vector<std::string>{"Lab Printer"});
    EXPECT_TRUE(find_->services().empty());
}

TEST_F(DiscoveryPeerTest, BrowseWithoutADaemonSaysItDidNotSearch) {
    struct Recorder : platform::NetServiceBrowserDelegate {
        void netServiceBrowserDidNotSearch(platform::NetServiceBrowser&,
                                           const platform::NetServiceError& e) override {
            errors.push_back(e);
        }
        void netServiceBrowserDidFindServiceMoreComing(platform::NetServiceBrowser&,
                                                       const std::shared_ptr<platform::NetService>&,
                                                       bool) override {}
        void netServiceBrowserDidRemoveServiceMoreComing(platform::NetServiceBrowser&,
                                                         const std::shared_ptr<platform::NetService>&,
                                                         bool) override {}
        std::vector<platform::NetServiceError> errors;
    } recorder;
    network().stopDaemon();
    auto browser = platform::NetServiceBrowser::makeDefault();
    browser->setDelegate(&recorder);
    browser->searchForServicesOfTypeInDomain("_ipp._tcp.", "");
    EXPECT_FALSE(browser->isSearching());
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_NE(recorder.errors[0].code, 0);
}

}  // namespace
}  // namespace lumora::test
