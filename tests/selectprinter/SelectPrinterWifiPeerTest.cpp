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
#include "tests/selectprinter/WifiPeerFixture.h"

namespace lumora::test {
namespace {

using namespace std::chrono_literals;
using platform::InputResult;
using platform::ScreenInput;

using SelectPrinterWifiPeerTest = WifiPeerTest;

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
