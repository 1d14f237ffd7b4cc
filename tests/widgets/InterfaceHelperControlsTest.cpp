// The controls and the alert that InterfaceHelper makes or dresses for the
// screens: what they show, and that a tap or an answer reaches the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Control.h"
#include "tests/widgets/WidgetsFixture.h"

namespace lumora::test {
namespace {

using platform::ControlStateHighlighted;
using platform::ControlStateNormal;
using platform::ControlStateSelected;

// The two makers are checked side by side because their looks are opposites: one has an image and
// no title, the other a title and no image. Each handler counts its taps, so a count of 1 shows
// that a tap reached the screen exactly once.
TEST_F(WidgetsTest, BarButtonsCarryTheirLookAndReachTheScreen) {
    int backTaps = 0;
    auto back = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_back_", [&](platform::BarButtonItem&) { ++backTaps; });
    EXPECT_EQ(back->image().name(), "btn_top_back_");
    EXPECT_TRUE(back->title().empty());
    EXPECT_EQ(back->style(), platform::BarButtonItemStyle::Plain);
    EXPECT_EQ(back->tintColor(), InterfaceHelper::mediumGrayColor());
    // The image button carries a background picture for the normal state, while the text button
    // below must have none.
    EXPECT_EQ(back->backgroundImageForState(ControlStateNormal).name(), "1x1");
    EXPECT_TRUE(back->tap());
    EXPECT_EQ(backTaps, 1);

    int doneTaps = 0;
    auto done = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
        "Done", [&](platform::BarButtonItem&) { ++doneTaps; });
    EXPECT_EQ(done->title(), "Done");
    EXPECT_TRUE(done->image().isEmpty());
    EXPECT_EQ(done->style(), platform::BarButtonItemStyle::Plain);
    EXPECT_EQ(done->tintColor(), InterfaceHelper::kvBlueColor());
    EXPECT_TRUE(done->backgroundImageForState(ControlStateNormal).isEmpty());
    EXPECT_TRUE(done->tap());
    EXPECT_EQ(doneTaps, 1);
}

TEST_F(WidgetsTest, ButtonBackgroundsStretchBetweenTheirCapsInEveryPressedState) {
    // One row per way of dressing a button. `configure` is a plain function pointer, so a lambda
    // used here must capture nothing, as the "given" row does with its fixed names "n" and "p".
    struct Case {
        const char* name;
        void (*configure)(platform::Button&);
        std::string normal;
        std::string pressed;
    };
    const std::vector<Case> cases = {
        {"blue", &InterfaceHelper::configureBlueButton, "ServiceDetails_BTN_Print_N_",
         "ServiceDetails_BTN_Print_P_"},
        {"gray", &InterfaceHelper::configureGrayButton, "ServiceDetails_BTN_Gray_N_",
         "ServiceDetails_BTN_Gray_P_"},
        {"given",
         [](platform::Button& b) {
             InterfaceHelper::configureButtonWithNormalBackgroundAndPressed(b, "n", "p");
         },
         "n", "p"},
    };
    // The same insets are expected on the normal and the pressed image. If they differed, the ends
    // of the button would change shape while it is pressed.
    const platform::EdgeInsets caps{0, 20, 0, 20};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Button button;
        c.configure(button);
        const auto normal = button.backgroundImageForState(ControlStateNormal);
        EXPECT_EQ(normal.name(), c.normal);
        EXPECT_EQ(normal.capInsets(), caps);
        // Highlighted and selected are set separately on a button but must share the pressed
        // image. The state is added to the message because both passes compare the same names.
        for (const auto state : {ControlStateHighlighted, ControlStateSelected}) {
            const auto pressed = button.backgroundImageForState(state);
            EXPECT_EQ(pressed.name(), c.pressed) << state;
            EXPECT_EQ(pressed.capInsets(), caps) << state;
        }
    }
}

// Keeps the tag and the index as plain numbers, so the answers can be read after the alert has
// closed. The tag lets one delegate tell the answers of several alerts apart.
class RecordingAlertDelegate : public platform::AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int index) override {
        answers.push_back({alert.tag(), index});
    }
    std::vector<std::pair<int, int>> answers;  // tag, button index
};

TEST_F(WidgetsTest, TheHomeAlertAsksWithYesAsItsCancelButtonAndCarriesItsTag) {
    auto delegate = std::make_shared<RecordingAlertDelegate>();
    const auto alert = InterfaceHelper::showHomeButtonAlertWithTag(delegate, 7);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isShowing());
    EXPECT_EQ(platform::Application::sharedApplication().topAlert(), alert);
    // The texts of the keys, whichever table this process has loaded.
    EXPECT_EQ(alert->title(), platform::localizedString("Warning"));
    EXPECT_EQ(alert->message(), platform::localizedString("hint71"));
    EXPECT_EQ(alert->numberOfButtons(), 2);
    // Yes is both the first button and the cancel button, so agreeing is reported as index 0 and
    // declining as index 1. A screen that reads the cancel index as a refusal would get the answer
    // the wrong way round.
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Yes");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "No");

    EXPECT_TRUE(alert->clickButtonAtIndex(1));
    // Comparing the whole list also shows that the delegate heard one answer only. The 7 given
    // when the alert was shown comes back with index 1, the No button.
    EXPECT_EQ(delegate->answers, (std::vector<std::pair<int, int>>{{7, 1}}));
    EXPECT_FALSE(alert->isShowing());
}

}  // namespace
}  // namespace lumora::test
