// The runner's `seg` and `switch` over a screen with segmented controls and
// a switch: a control named by its label (else by a segment's title), a
// segment by its index, a switch tapped only when it is not yet as asked,
// and a refusal that says why for everything a finger could not do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/AlertView.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/runner/RunnerRefusal.h"
#include "tests/ui/UiTestFixture.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {
namespace {

using platform::Rect;

class RunnerSegmentsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<platform::ViewController>();
        app().keyWindow()->setRootViewController(screen);
        units = std::make_shared<platform::SegmentedControl>(std::vector<std::string>{"Kilometers", "Miles"});
        units->setFrame(Rect::make(10, 80, 300, 29));
        units->setAccessibilityLabel("Distance unit");
        units->setSelectedSegmentIndex(0);
        units->addAction(platform::ControlEventValueChanged, [this](platform::Control& c) {
            chosen.push_back(
                "units " +
                std::to_string(static_cast<platform::SegmentedControl&>(c).selectedSegmentIndex()));
        });
        copies = std::make_shared<platform::SegmentedControl>(std::vector<std::string>{"-", "+"});
        copies->setFrame(Rect::make(200, 130, 90, 29));
        copies->setAccessibilityLabel("Copies");
        copies->setMomentary(true);
        copies->setEnabledForSegmentAtIndex(false, 0);
        copies->addAction(platform::ControlEventValueChanged, [this](platform::Control& c) {
            chosen.push_back(
                "copies " +
                std::to_string(static_cast<platform::SegmentedControl&>(c).selectedSegmentIndex()));
        });
        duplex = std::make_shared<platform::Switch>(Rect::make(250, 180, 51, 31));
        duplex->setAccessibilityLabel("Duplex");
        duplex->addAction(platform::ControlEventValueChanged,
                          [this](platform::Control&) { chosen.push_back(duplex->isOn() ? "on" : "off"); });
        for (const auto& view : std::vector<std::shared_ptr<platform::View>>{units, copies, duplex})
            screen->view()->addSubview(view);
    }

    static std::shared_ptr<platform::AlertView> shownAlert() {
        auto alert = std::make_shared<platform::AlertView>(
            "Wait", "", std::weak_ptr<platform::AlertViewDelegate>{}, "OK", std::vector<std::string>{});
        alert->show();
        return alert;
    }
    // What one command printed first: its refusal, or the description.
    std::string firstLineOf(const std::string& command) {
        printed.clear();
        session.execute(command);
        return printed.empty() ? std::string() : printed.front().substr(0, printed.front().find('\n'));
    }

    std::vector<std::string> printed;
    app::AppSession session{[this](const std::string& line) { printed.push_back(line); }};
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::SegmentedControl> units;
    std::shared_ptr<platform::SegmentedControl> copies;
    std::shared_ptr<platform::Switch> duplex;
    std::vector<std::string> chosen;
};

TEST_F(RunnerSegmentsTest, SegChoosesBySegmentIndexAndSwitchTapsOnlyWhenTheStateDiffers) {
    session.execute("seg \"Distance unit\" 1");
    session.execute("seg Kilometers 0");  // no control of that label: the one with that segment
    session.execute("seg \"Copies\" 1");
    session.execute("seg \"Copies\" 1");  // momentary: each press counts
    EXPECT_EQ(units->selectedSegmentIndex(), 0);
    EXPECT_NE(session.describe().find("SegmentedControl [\"-\" (disabled)|\"+\"] [Copies]"),
              std::string::npos)
        << session.describe();

    session.execute("switch \"Duplex\" on");
    session.execute("switch Duplex on");  // already on: no tap
    session.execute("switch \"Duplex\" off");
    EXPECT_FALSE(duplex->isOn());
    EXPECT_FALSE(session.failed()) << "no step failed";
    EXPECT_EQ(chosen, (std::vector<std::string>{"units 1", "units 0", "copies 1", "copies 1", "on", "off"}));
}

TEST_F(RunnerSegmentsTest, SegAndSwitchSayWhyAFingerCouldNotDoIt) {
    using Case = RunnerRefusal;
    std::shared_ptr<platform::AlertView> alert;
    const std::vector<Case> cases = {
        {"a disabled segment", [] {}, "seg \"Copies\" 0", "! segment 0 of \"Copies\" is disabled"},
        {"no such segment", [] {}, "seg \"Copies\" 2", "! no segment 2 on \"Copies\" (0 \"-\", 1 \"+\")"},
        {"not an index", [] {}, "seg \"Copies\" -1", "! a segment is a number from 0"},
        {"no such control", [] {}, "seg \"Paper\" 0", "! no segmented control \"Paper\" on screen"},
        {"a hidden control", [&] { units->setHidden(true); }, "seg \"Distance unit\" 1",
         "! no segmented control \"Distance unit\" on screen"},
        {"a disabled control", [&] { units->setEnabled(false); }, "seg \"Distance unit\" 1",
         "! does not take touches"},
        {"a screen that takes no touches", [&] { screen->view()->setUserInteractionEnabled(false); },
         "seg Miles 1", "! does not take touches"},
        {"no such state", [] {}, "switch \"Duplex\" half", "! a switch is set on or off"},
        {"no such switch", [] {}, "switch \"Wi-Fi\" on", "! no switch \"Wi-Fi\" on screen"},
        {"a disabled switch", [&] { duplex->setEnabled(false); }, "switch \"Duplex\" on",
         "! does not take touches"},
        {"under an alert", [&] { alert = shownAlert(); }, "seg \"Distance unit\" 1",
         "! an alert, popup or action sheet is open: answer it first"},
        {"a switch under an alert", [&] { alert = shownAlert(); }, "switch \"Duplex\" on",
         "! an alert, popup or action sheet is open: answer it first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        EXPECT_EQ(firstLineOf(c.command), c.refusal);
        EXPECT_TRUE(chosen.empty());
        EXPECT_EQ(units->selectedSegmentIndex(), 0);
        EXPECT_FALSE(duplex->isOn());
        if (alert) alert->dismissWithClickedButtonIndex(0, false);
        alert.reset();
        units->setHidden(false);
        units->setEnabled(true);
        duplex->setEnabled(true);
        screen->view()->setUserInteractionEnabled(true);
    }
}

}  // namespace
}  // namespace lumora::test
