// Controls: target-actions, states, text entry and the small widgets.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Button.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/ResizableImage.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;

class ControlsTest : public UiTest {};

// Records every event a control reports, by name.
void record(Control& c, std::vector<std::string>& log) {
    // Seven events, each with its own action, so an event that should stay silent shows up in the
    // log as an extra entry.
    const std::vector<std::pair<ControlEvents, std::string>> names = {
        {ControlEventTouchDown, "down"},           {ControlEventTouchUpInside, "up"},
        {ControlEventValueChanged, "value"},       {ControlEventEditingDidBegin, "begin"},
        {ControlEventEditingChanged, "changed"},   {ControlEventEditingDidEnd, "end"},
        {ControlEventEditingDidEndOnExit, "exit"},
    };
    for (const auto& [event, name] : names) {
        // The log is held by reference and has to outlive the control's actions. The name is
        // copied, since the table it comes from is gone once this function returns; the explicit
        // capture is also needed because C++17 lambdas cannot capture a structured binding
        // directly.
        c.addAction(event, [&log, name = name](Control&) { log.push_back(name); });
    }
}

TEST_F(ControlsTest, ATapReportsWhatTheControlDoes) {
    struct Case {
        const char* name;
        // A factory, so that every row gets a fresh control with no state or actions from another
        // row.
        std::function<std::shared_ptr<Control>()> make;
        bool handled;
        std::vector<std::string> events;
    };
    // A button reports the press and the release, a switch only its new value, and a text field
    // the start of editing. A disabled control reports nothing and says it did not handle the tap.
    const std::vector<Case> cases = {
        {"button", [] { return std::make_shared<Button>(); }, true, {"down", "up"}},
        {"disabled button",
         [] {
             auto b = std::make_shared<Button>();
             b->setEnabled(false);
             return b;
         },
         false,
         {}},
        {"switch", [] { return std::make_shared<Switch>(); }, true, {"value"}},
        {"disabled switch",
         [] {
             auto s = std::make_shared<Switch>();
             s->setEnabled(false);
             return s;
         },
         false,
         {}},
        {"text field takes the focus", [] { return std::make_shared<TextField>(); }, true, {"begin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the control, so that it is still there while the control's actions can
        // refer to it.
        std::vector<std::string> log;
        auto control = c.make();
        record(*control, log);
        EXPECT_EQ(control->handleTap(), c.handled);
        EXPECT_EQ(log, c.events);
        // A tap is a whole press and release, so no control may be left looking pressed.
        EXPECT_FALSE(control->isHighlighted());
    }
}

TEST_F(ControlsTest, ProgramSentEventsReachActionsOfThatEventOnly) {
    auto b = std::make_shared<Button>();
    std::vector<std::string> log;
    record(*b, log);
    b->setEnabled(false);  // the program may send whatever the state
    // One call with two events joined by OR runs the actions of both; the other five recorded
    // events stay out of the log. Being disabled stops taps but not events sent by the program.
    b->sendActionsForControlEvents(ControlEventTouchUpInside | ControlEventValueChanged);
    EXPECT_EQ(log, (std::vector<std::string>{"up", "value"}));
}

TEST_F(ControlsTest, AnActionMayChangeTheActionsWhileTheyRun) {
    auto b = std::make_shared<Button>();
    int first = 0;
    int second = 0;
    // Removes itself and the second action while both are being dispatched, which would break a
    // loop that walked the live list.
    b->addAction(ControlEventTouchUpInside, [&](Control& c) {
        ++first;
        c.removeAllActions();
    });
    b->addAction(ControlEventTouchUpInside, [&](Control&) { ++second; });
    b->sendActionsForControlEvents(ControlEventTouchUpInside);
    // By now the list is empty, so this call adds nothing and both counters stay at the 1 they got
    // from the first call.
    b->sendActionsForControlEvents(ControlEventTouchUpInside);
    // The running dispatch finishes with the actions it started with.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(ControlsTest, ButtonShowsTheValuesOfItsState) {
    Button b;
    b.setTitleForState("normal", ControlStateNormal);
    b.setTitleForState("pressed", ControlStateHighlighted);
    b.setTitleForState("chosen", ControlStateSelected);
    struct Case {
        bool enabled, selected, highlighted;
        std::string title;
    };
    const std::vector<Case> cases = {
        {true, false, false, "normal"}, {true, false, true, "pressed"}, {true, true, false, "chosen"},
        {true, true, true, "chosen"},   // no selected+highlighted title: the selected one
        {false, true, true, "normal"},  // disabled wins; none set: the normal one
    };
    // One button serves all the rows, so each row sets all three flags; otherwise a flag from the
    // row before would choose the title.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        b.setEnabled(c.enabled);
        b.setSelected(c.selected);
        b.setHighlighted(c.highlighted);
        EXPECT_EQ(b.currentTitle(), c.title);
        // The spoken name follows the title of the current state, not the normal title.
        EXPECT_EQ(b.accessibilityLabel(), c.title);
    }
    // The last row left the button selected and highlighted, so "off" also shows that a disabled
    // title wins over both. Setting it to nullopt takes the title away, and the lookup falls back
    // to the normal one.
    b.setEnabled(false);
    b.setTitleForState("off", ControlStateDisabled);
    EXPECT_EQ(b.currentTitle(), "off");
    b.setTitleForState(std::nullopt, ControlStateDisabled);
    EXPECT_EQ(b.currentTitle(), "normal");
}

TEST_F(ControlsTest, ButtonWithOnlyAnImageIsNamedByIt) {
    Button b;
    b.setImageForState(ResizableImage::named("btn_top_back_"), ControlStateNormal);
    // With no title set, the image's resource name is what is left to identify the button.
    EXPECT_EQ(b.accessibilityLabel(), "btn_top_back_");
    EXPECT_EQ(b.currentImage().name(), "btn_top_back_");
    // The image and the background image are separate slots; setting one does not fill the other.
    EXPECT_TRUE(b.currentBackgroundImage().isEmpty());
}

TEST_F(ControlsTest, StretchableImageKeepsOneColumnStretching) {
    // 20 by 10 pixels at scale 2 measure 10 by 5 points, with four bytes for each pixel. The sizes
    // and caps below are in points.
    auto pixels = std::make_shared<Image>(20, 10, 2.0, std::vector<std::uint8_t>(20 * 10 * 4, 255));
    auto img = ResizableImage::fromImage(pixels);
    EXPECT_EQ(img.size(), (Size{10, 5}));
    // Insets run top, left, bottom, right. A left cap of 4 leaves 10 - 4 - 1 = 5 for the right, so
    // one column stretches; a top cap of 0 means no vertical caps at all, not a bottom cap of 4.
    EXPECT_EQ(img.stretchableImage(4, 0).capInsets(), (EdgeInsets{0, 4, 0, 5}));
    // The same sum vertically: 5 - 2 - 1 = 2 for the bottom, which leaves one row to stretch.
    EXPECT_EQ(img.stretchableImage(4, 2).capInsets(), (EdgeInsets{2, 4, 2, 5}));
    // A resource that is not there keeps its name and measures nothing.
    auto missing = ResizableImage::named("no_such_image_");
    EXPECT_FALSE(missing.isEmpty());
    EXPECT_EQ(missing.size(), (Size{0, 0}));
}

TEST_F(ControlsTest, ProgressStaysWithinZeroAndOne) {
    struct Case {
        double in, out;
    };
    // NaN fails every comparison, so a clamp built from plain less-than tests could let it
    // through; it has to come out as 0. Infinity is clamped to 1 like any other large value.
    const std::vector<Case> cases = {{-0.5, 0},
                                     {0, 0},
                                     {0.25, 0.25},
                                     {1, 1},
                                     {7, 1},
                                     {std::numeric_limits<double>::quiet_NaN(), 0},
                                     {std::numeric_limits<double>::infinity(), 1}};
    for (const auto& c : cases) {
        ProgressView p;
        p.setProgress(c.in);
        EXPECT_EQ(p.progress(), c.out) << c.in;
    }
}

// A delegate that records what the field tells it and refuses what it is
// told to refuse.
class FieldDelegate : public TextFieldDelegate {
public:
    std::vector<std::string> log;
    bool allowBegin = true;
    std::string refuseText;
    bool allowReturn = true;
    bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
    void textFieldDidBeginEditing(TextField&) override { log.push_back("didBegin"); }
    bool textFieldShouldChangeText(TextField&, const std::string& proposed) override {
        // An empty string is found at position 0 of any text, so without the second test a
        // delegate with nothing to refuse would refuse everything.
        return proposed.find(refuseText) == std::string::npos || refuseText.empty();
    }
    // Logs the text the field holds at the time of the call, which shows that the change is
    // already in place when the delegate hears of it.
    void textFieldDidChange(TextField& f) override { log.push_back("changed:" + f.text()); }
    bool textFieldShouldReturn(TextField& f) override {
        log.push_back("return");
        // Giving up the focus is done here, inside the callback, so "didEnd" is logged after
        // "return". A refusal leaves the focus alone.
        if (allowReturn) f.resignFirstResponder();
        return allowReturn;
    }
    void textFieldDidEndEditing(TextField&) override { log.push_back("didEnd"); }
};

TEST_F(ControlsTest, TypingGoesThroughTheDelegateOnlyWhileEditing) {
    auto field = std::make_shared<TextField>();
    auto delegate = std::make_shared<FieldDelegate>();
    delegate->refuseText = " ";
    field->setDelegate(delegate);

    EXPECT_FALSE(field->insertText("a"));  // not focused: keys go nowhere
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->insertText("ab"));
    EXPECT_FALSE(field->insertText(" c"));  // refused: text unchanged
    EXPECT_TRUE(field->insertText("\xC3\xA9"));
    EXPECT_TRUE(field->deleteBackward());  // one character, both bytes
    EXPECT_EQ(field->text(), "ab");
    EXPECT_TRUE(field->pressReturn());
    EXPECT_FALSE(field->isFirstResponder());
    // The two refused inserts, "a" and " c", leave no entry. Deleting reports a change just as
    // typing does, so "changed:ab" is there twice: once for the typing and once after the two-byte
    // character is gone.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"didBegin", "changed:ab", "changed:ab\xC3\xA9",
                                                       "changed:ab", "return", "didEnd"}));
}

TEST_F(ControlsTest, FocusMovesFromFieldToField) {
    auto a = std::make_shared<TextField>();
    auto b = std::make_shared<TextField>();
    auto delegate = std::make_shared<FieldDelegate>();
    a->setDelegate(delegate);
    ASSERT_TRUE(a->becomeFirstResponder());
    // The second field takes the focus without the first being told to give it up by the test; the
    // first one's delegate must still hear that its editing ended.
    ASSERT_TRUE(b->becomeFirstResponder());
    EXPECT_FALSE(a->isFirstResponder());
    EXPECT_TRUE(b->isFirstResponder());
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"didBegin", "didEnd"}));

    auto refusing = std::make_shared<FieldDelegate>();
    // A refused request must not disturb the current holder: the second field keeps the focus, so
    // it may not be dropped before the delegate has agreed.
    refusing->allowBegin = false;
    a->setDelegate(refusing);
    EXPECT_FALSE(a->becomeFirstResponder());
    EXPECT_TRUE(b->isFirstResponder());
}

TEST_F(ControlsTest, ReturnRefusedByTheDelegateKeepsEditing) {
    auto field = std::make_shared<TextField>();
    std::vector<std::string> log;
    // This log holds the control's events, not the delegate's calls, so an "end" or "exit" sent
    // despite the refusal would be seen here.
    record(*field, log);
    auto delegate = std::make_shared<FieldDelegate>();
    delegate->allowReturn = false;
    field->setDelegate(delegate);
    field->becomeFirstResponder();
    field->pressReturn();
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));  // no "ended on exit"
}

TEST_F(ControlsTest, ScreenTypingReachesTheFocusedSecureFieldButNotTheDescription) {
    auto screen = std::make_shared<ViewController>();
    app().keyWindow()->setRootViewController(screen);
    auto field = std::make_shared<TextField>(Rect::make(0, 0, 200, 30));
    field->setSecureTextEntry(true);
    field->setPlaceholder("Password");
    screen->view()->addSubview(field);

    // Text goes to whichever field has the focus, and being on screen is not enough. The tap that
    // follows finds the field by its placeholder and gives it the focus.
    EXPECT_EQ(ScreenInput::typeText("x"), InputResult::NoFirstResponder);
    EXPECT_EQ(ScreenInput::tap("Password"), InputResult::Done);
    EXPECT_EQ(ScreenInput::typeText("s3cret!"), InputResult::Done);
    EXPECT_EQ(field->text(), "s3cret!");
    std::string shown = app().describeScreen();
    // Searches for the text without its last character, so a description that showed most of it
    // would fail as well. The field's own text() still returns it in full.
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    EXPECT_NE(shown.find("TextField (secure) (editing)"), std::string::npos) << shown;
    EXPECT_EQ(ScreenInput::deleteBackward(), InputResult::Done);
    // Only the "!" is gone, so deleting works on the real text and not on some masked form of it.
    EXPECT_EQ(field->text(), "s3cret");
    EXPECT_EQ(ScreenInput::pressReturn(), InputResult::Done);
}

}  // namespace
