// The runner's `pin` over a screen with a map: a pin named by its title is
// selected (its callout shows), then tapped; a title no pin has is refused
// with the titles there are, as is a screen without a map or under an alert.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/AlertView.h"
#include "Platform/UI/MapView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {
namespace {

// Drives the `pin` command through an AppSession and checks its answer together with the state it
// leaves on the map. SetUp builds one screen holding a map with two titled pins, and the test
// keeps that map, so it can read selection and taps directly after each command. The steps of the
// test share state and build on one another, so their order matters.
class RunnerPinTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<platform::ViewController>();
        app().keyWindow()->setRootViewController(screen);
        map = std::make_shared<platform::MapView>(platform::Rect::make(0, 20, 320, 400));
        map->setRegion(platform::coordinateRegionMakeWithDistance({41.8781, -87.6298}, 8000, 8000), false);
        for (const char* title : {"Front desk", "Copy corner"}) {
            // Only a title starting with 'C' is moved: "Front desk" sits at the region's centre
            // and "Copy corner" at latitude 41.8881, about 1.1 km north, well inside the 8 km
            // region.
            auto annotation = std::make_shared<platform::PointAnnotation>(
                platform::LocationCoordinate2D{41.8781 + (title[0] == 'C' ? 0.01 : 0), -87.6298});
            annotation->setTitle(std::string(title));
            map->addAnnotation(annotation);
        }
        screen->view()->addSubview(map);
        map->layoutIfNeeded();
    }
    // std::nullopt means the command was taken; a string is the refusal.
    app::CommandAnswer run(app::CommandWords words) { return session.commands().run(session, words); }
    std::shared_ptr<platform::AnnotationView> pinTitled(const std::string& title) const {
        for (const auto& annotation : map->annotations())
            if (annotation->title() == title) return map->viewForAnnotation(*annotation);
        return nullptr;
    }

    app::AppSession session{[](const std::string&) {}};
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::MapView> map;
};

TEST_F(RunnerPinTest, APinIsSelectedThenTappedOrTheRefusalSaysWhichPinsThereAre) {
    const auto desk = pinTitled("Front desk");
    ASSERT_TRUE(desk);
    int taps = 0;
    desk->setTapHandler([&taps] { ++taps; });

    EXPECT_EQ(run({"pin", "\"Front desk\""}), std::nullopt);
    EXPECT_TRUE(desk->isSelected());
    EXPECT_EQ(taps, 0) << "the first tap selects";
    // The same words now meet a pin already selected, so its tap handler runs and taps goes from 0
    // to 1.
    EXPECT_EQ(run({"pin", "\"Front desk\""}), std::nullopt);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(desk->isSelected());

    EXPECT_EQ(
        run({"pin", "\"Back office\""}),
        app::CommandAnswer("no pin \"Back office\" on the map (pins: \"Front desk\", \"Copy corner\")"));
    EXPECT_TRUE(desk->isSelected()) << "a refusal changes nothing";

    auto alert = std::make_shared<platform::AlertView>(
        "Wait", "", std::weak_ptr<platform::AlertViewDelegate>{}, "OK", std::vector<std::string>{});
    alert->show();
    EXPECT_NE(run({"pin", "\"Copy corner\""}), std::nullopt) << "the alert takes every finger";
    EXPECT_FALSE(pinTitled("Copy corner")->isSelected());
    // The alert has to go first, or the next refusal could come from it and not from the missing
    // map.
    alert->dismissWithClickedButtonIndex(0, false);

    map->removeFromSuperview();
    EXPECT_EQ(run({"pin", "\"Front desk\""}), app::CommandAnswer("no map on screen"));
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace lumora::test
