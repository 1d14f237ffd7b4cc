// Locations set on other threads reach a location manager's delegate on the
// main thread, in order; a manager may go away while they arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Location/LocationManager.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;

// Keeps each new latitude and the one before it at the same index. The vectors have no lock, since
// deliveries are expected on the main thread, where the test reads them.
struct Recorder : LocationManagerDelegate {
    std::vector<double> latitudes;
    std::vector<double> previous;
    // Once false it stays false, so a single delivery on another thread is enough to fail the
    // check at the end.
    bool allOnMain = true;
    void locationManagerDidUpdateToLocation(LocationManager&, const Location& n,
                                            const std::optional<Location>& old) override {
        allOnMain = allOnMain && Runtime::isMainThread();
        latitudes.push_back(n.latitude);
        // -1 stands for no earlier location, which works because the tests set positive latitudes
        // only.
        previous.push_back(old ? old->latitude : -1);
    }
};

class LocationThreadingTest : public UiTest {
protected:
    // The location state is static, so it is cleared before and after each test.
    void SetUp() override {
        UiTest::SetUp();
        LocationServices::reset();
        LocationManager::reset();
    }
    void TearDown() override {
        LocationServices::reset();
        LocationManager::reset();
        UiTest::TearDown();
    }
};

TEST_F(LocationThreadingTest, LocationsFromAWorkerArriveOnTheMainThreadInOrder) {
    auto manager = std::make_shared<LocationManager>();
    auto recorder = std::make_shared<Recorder>();
    manager->setDelegate(recorder);
    manager->startUpdatingLocation();
    auto worker = Runtime::startThread("locations", [] {
        for (int i = 1; i <= 50; ++i)
            LocationServices::setCurrentLocation(Location{static_cast<double>(i), 0, 5.0});
    });
    // Joined first, so all fifty locations are set before the test looks; the empty list then
    // proves they were queued, not delivered on the worker.
    worker.join();
    EXPECT_TRUE(recorder->latitudes.empty());  // nothing before the main loop turns
    RunLoop::main().runFor(std::chrono::seconds(0));
    ASSERT_EQ(recorder->latitudes.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(recorder->latitudes[i], static_cast<double>(i + 1));
        // At index 0 the latitude is 1 and the previous -1; at index 1 they are 2 and 1.
        EXPECT_EQ(recorder->previous[i], i == 0 ? -1.0 : static_cast<double>(i));
    }
    EXPECT_TRUE(recorder->allOnMain);
}

TEST_F(LocationThreadingTest, AManagerMayGoAwayWhileLocationsArrive) {
    auto recorder = std::make_shared<Recorder>();
    auto manager = std::make_shared<LocationManager>();
    manager->setDelegate(recorder);
    manager->startUpdatingLocation();
    auto worker = Runtime::startThread("locations", [] {
        for (int i = 1; i <= 500; ++i)
            LocationServices::setCurrentLocation(Location{static_cast<double>(i), 0, 5.0});
    });
    // Runs alongside the worker, so anything from none to all 500 locations may arrive here.
    RunLoop::main().runFor(std::chrono::seconds(0));
    manager.reset();  // its observer goes; queued deliveries find nothing
    worker.join();
    RunLoop::main().runFor(std::chrono::seconds(0));
    std::size_t seen = recorder->latitudes.size();
    // A delivery to the destroyed manager's delegate would raise the count above seen.
    LocationServices::setCurrentLocation(Location{1000, 0, 5.0});
    RunLoop::main().runFor(std::chrono::seconds(0));
    EXPECT_EQ(recorder->latitudes.size(), seen);
    EXPECT_LE(seen, 500u);
}

}  // namespace
