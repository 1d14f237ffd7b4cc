// The printer selection's Map tab against the simulated cloud service: the
// map gets the fully supported printers of the nearby search only, with the
// content, and pins the partner's desk where the service places it.
#include <gtest/gtest.h>

#include "Destinations/Map/MapSearchResultViewController.h"
#include "Destinations/Map/ServiceAnnotation.h"
#include "tests/selectprinter/SelectPrinterFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

TEST_F(SelectPrinterScreenTest, TheMapGetsTheFullySupportedPrintersAndTheContent) {
    activateAndSync();
    open("phone480", {item("a.jpg")});
    ASSERT_EQ(ScreenInput::tap("Nearby"), InputResult::Done);
    ASSERT_TRUE(searchesSettled());
    // The photo suits the desk only; the other two partners take PDF or text.
    ASSERT_EQ(names(screen_->resultListArray()), (std::vector<std::string>{"Front desk printer"}));
    ASSERT_EQ(screen_->resultListArrayExcluded().size(), 2u);

    ASSERT_EQ(ScreenInput::tap("Map"), InputResult::Done);
    step(1);
    auto map = std::dynamic_pointer_cast<MapSearchResultViewController>(
        platform::Application::sharedApplication().topViewController());
    ASSERT_TRUE(map);
    ASSERT_EQ(map->serviceArray().size(), 1u);
    EXPECT_EQ(map->serviceArray()[0].service, screen_->resultListArray()[0]);
    ASSERT_TRUE(map->printContent());
    EXPECT_EQ(*map->printContent(), screen_->printContent());

    std::vector<std::shared_ptr<ServiceAnnotation>> pins;
    for (const auto& annotation : map->mapView()->annotations())
        if (auto pin = std::dynamic_pointer_cast<ServiceAnnotation>(annotation)) pins.push_back(pin);
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0]->title(), "Front desk printer");
    EXPECT_EQ(pins[0]->coordinate(), (platform::LocationCoordinate2D{41.8781, -87.6298}));
    ASSERT_TRUE(settleQueues());
}

}  // namespace
}  // namespace lumora::test
