// The printer selection with the local printers as the only active
// directory, on a private avahi network: a printer announced there is found
// by the facade's Wi-Fi search on its worker thread and listed as a nearby
// Wi-Fi printer, and choosing it opens the Wi-Fi printer's details.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Destinations/Details/WiFiPrinterDetailsViewController.h"
#include "Destinations/Results/SearchResultCell.h"
#include "tests/selectprinter/SelectPrinterFixture.h"
#include "tests/support/AvahiPeerFixture.h"
#include "tests/support/RealTimeTicker.h"

namespace lumora::test {
namespace {

using namespace std::chrono_literals;
using platform::InputResult;
using platform::ScreenInput;

// The shell's fixture on its one manual clock, with a private avahi network
// whose bus the process's avahi client uses. A browse watches the daemon's
// socket on a worker thread, which holds auto-advance still; a real-time tick
// moves the clock at the pace of real time instead, so the browse's slices
// last what they last for a user and the network has its real say.
class SelectPrinterWifiPeerTest : public SelectPrinterTest {
protected:
    void SetUp() override {
        std::string why;
        if (!AvahiPeerNetwork::namespacesAvailable(why)) GTEST_SKIP() << why;
        network_ = std::make_unique<AvahiPeerNetwork>();
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", network_->busAddress().c_str(), 1);
        SelectPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        activatePublic(false);
        setLocalPrintersActive(true);
        lastTick_ = std::chrono::steady_clock::now();
        ticker_ = std::make_unique<RealTimeTicker>(5ms, [this] {
            const auto now = std::chrono::steady_clock::now();
            clock().advance(now - lastTick_);
            lastTick_ = now;
        });
    }
    void TearDown() override {
        if (!network_) return;  // skipped before anything was set up
        // A browse still under way ends on the ticking clock.
        settleQueues();
        ticker_.reset();
        SelectPrinterTest::TearDown();
        network_.reset();
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    AvahiPeerNetwork& network() { return *network_; }

    std::unique_ptr<AvahiPeerNetwork> network_;
    std::unique_ptr<RealTimeTicker> ticker_;
    std::chrono::steady_clock::time_point lastTick_;
};

TEST_F(SelectPrinterWifiPeerTest, AnnouncedPrinterIsANearbyWifiRowWithoutDistanceThatOpensItsDetails) {
    network().publishService("Lab Printer", "_ipp._tcp", 631, {"rp=ipp/print"});
    open("phone480", {item("photo.jpg")});
    EXPECT_EQ(screen_->selectedTab(), SelectPrinterViewController::kTabNearby)
        << "no public directory active";
    ASSERT_TRUE(searchesSettled());

    ASSERT_EQ(names(screen_->resultListArray()), std::vector<std::string>{"Lab Printer"})
        << "daemon: " << network().daemonLog();
    EXPECT_TRUE(screen_->resultListArrayPartial().empty());
    EXPECT_TRUE(screen_->resultListArrayExcluded().empty());
    const auto printer = screen_->resultListArray()[0];
    ASSERT_TRUE(printer->Directory());
    EXPECT_TRUE(printer->Directory()->isWIFI());
    EXPECT_TRUE(screen_->emptyNearView()->isHidden());
    EXPECT_FALSE(screen_->resultTableView()->isHidden());
    // The row carries a distance of its own; a Wi-Fi row never shows one,
    // even with location use authorised.
    ASSERT_TRUE(printer->GeoDistance());
    EXPECT_GT(*printer->GeoDistance(), 0.0);
    ASSERT_EQ(platform::LocationManager::authorizationStatus(),
              platform::LocationAuthorizationStatus::AuthorizedWhenInUse);

    auto cell = std::dynamic_pointer_cast<SearchResultCell>(
        screen_->resultTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell) << "the row is on screen";
    EXPECT_EQ(cell->serviceName()->text(), "Lab Printer");
    EXPECT_EQ(cell->serviceDescription()->text(), "Wi-Fi Printer");
    EXPECT_TRUE(cell->serviceDistance()->isHidden());
    EXPECT_TRUE(cell->serviceDistance()->text().empty());
    EXPECT_TRUE(cell->serviceDistanceIcon()->isHidden());

    ASSERT_EQ(ScreenInput::tap("Lab Printer"), InputResult::Done);
    step(1);
    auto details =
        std::dynamic_pointer_cast<WiFiPrinterDetailsViewController>(shell->navControl()->topViewController());
    ASSERT_TRUE(details) << topClass();
    EXPECT_EQ(details->currentService(), printer);
    ASSERT_EQ(details->originalPrintContent().size(), 1u);
    EXPECT_EQ(details->originalPrintContent()[0]->fileName(), "photo.jpg");
}

}  // namespace
}  // namespace lumora::test
