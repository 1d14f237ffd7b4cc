// The popup manager on the headless screen layer: layout by type and
// device, buttons, one popup on display at a time, the backdrop and the
// launch and dismiss animations on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Widgets/SmartPopup.h"
#include "App/Kit/Widgets/UIRotatingView.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextMeasure.h"
#include "Platform/UI/Window.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using lumora::SmartPopup;
using lumora::SmartPopupButton;
using lumora::SmartPopupPanel;
using platform::Rect;
using platform::RunLoop;
using platform::View;

// Fills the pixels with one colour, four bytes each in red, green, blue, alpha order. Width and
// height are in pixels, so 48 by 48 at scale 2 makes an image of 24 by 24 points.
std::shared_ptr<platform::Image> solid(int w, int h, double scale, platform::Color c) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.red, c.green, c.blue, c.alpha});
    return std::make_shared<platform::Image>(w, h, scale, px);
}

// The popup manager, system version, resources folder and device are all shared by the process.
// The fixture puts them in a known state before each test and gives them back afterwards, so the
// order of the tests does not matter.
class SmartPopupTest : public lumora::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Button backgrounds of two heights, so each button's own height shows.
        writePng("ServiceDetails_BTN_Print_N_", 40, 80);
        // Heights are in pixels. At scale 2 the Print images are 80 / 2 = 40 points high and the
        // Gray ones 88 / 2 = 44, which are the button heights the layout test expects.
        writePng("ServiceDetails_BTN_Print_P_", 40, 80);
        writePng("ServiceDetails_BTN_Gray_N_", 40, 88);
        writePng("ServiceDetails_BTN_Gray_P_", 40, 88);
        platform::MainBundle::setResourcesFolder(resources_.path());
        platform::Image::setMainScreenScale(2.0);
        // The expected positions rest on this size: the middle is (160, 240), and a full-screen
        // snapshot at scale 1 has 320 by 480 pixels.
        app().setScreenBounds(Rect::make(0, 0, 320, 480));
        // The backdrop test recognises this colour in the snapshot by its red value of 0 and blue
        // value of 200.
        app().keyWindow()->setBackgroundColor(platform::Color::fromRgb(0, 90, 200));
        popups().reset();
        // Version 7.0 selects the launch with dynamics, so a dismissed backdrop fades instead of
        // going at once. Tests that look at the fading backdrop depend on it; the launch test sets
        // its own versions.
        platform::DeviceState::setSystemVersion("7.0");
        platform::Device::currentDevice().reset();
    }
    void TearDown() override {
        popups().reset();
        platform::DeviceState::reset();
        // The folder belongs to a member of this fixture, so the global setting must not outlive
        // the test.
        platform::MainBundle::setResourcesFolder(std::nullopt);
        platform::Device::currentDevice().reset();
        UiTest::TearDown();
    }

    void writePng(const std::string& name, int w, int h) {
        auto png = platform::pngRepresentation(*solid(w, h, 2.0, platform::Color::fromRgb(0, 150, 214)));
        // The stream is a temporary that closes at the end of the statement, so the whole image is
        // on disk before anything looks it up.
        std::ofstream(resources_.path() / (name + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }

    static SmartPopup& popups() { return SmartPopup::instance(); }
    // Finds the backdrop by tag. Dismissing the last popup sets that tag to 0, so this answers
    // null at once, even while the old backdrop is still fading in the window.
    View* background() { return app().keyWindow()->viewWithTag(SmartPopup::kBackgroundTag); }
    // Searches below the backdrop by tag, because the panel sits inside a rotating view and is not
    // a direct child. A panel on its way out has tag 0, so during a change of popups this finds
    // the incoming one. Null means no backdrop or no panel with the tag.
    SmartPopupPanel* panel() {
        View* b = background();
        return b ? dynamic_cast<SmartPopupPanel*>(b->viewWithTag(SmartPopup::kPanelTag)) : nullptr;
    }
    // Keeps the manager's own order, which the tests expect to be newest first.
    std::vector<std::string> activeIds() {
        std::vector<std::string> ids;
        for (const auto& d : popups().activePopups()) ids.push_back(d->objectId);
        return ids;
    }
    // Looks at direct children only and keeps their order, so the first label of a panel is its
    // title. The pointers do not own the views and hold good only while the parent keeps them.
    template <class T>
    static std::vector<T*> subviewsOf(View& view) {
        std::vector<T*> out;
        for (const auto& v : view.subviews())
            if (auto* t = dynamic_cast<T*>(v.get())) out.push_back(t);
        return out;
    }
    // One second of the manual clock is longer than any launch or fade timed in these tests.
    // Calling it between cases keeps a leaving panel or backdrop out of the next one.
    void settle() { RunLoop::main().runFor(platform::seconds(1)); }

    // Makes buttons titled from "Button 0" upwards. With a log, a tap appends the title and the
    // popup's identifier, such as "Button 0 " followed by the id. The block keeps the pointer, so
    // the log must live as long as the buttons can be tapped.
    std::vector<std::shared_ptr<SmartPopupButton>> buttons(int n, std::vector<std::string>* log = nullptr) {
        std::vector<std::shared_ptr<SmartPopupButton>> out;
        for (int i = 0; i < n; ++i) {
            const std::string title = "Button " + std::to_string(i);
            out.push_back(
                SmartPopupButton::buttonWithTextAndBlock(title, [log, title](const std::string& id) {
                    if (log) log->push_back(title + " " + id);
                }));
        }
        return out;
    }

    lumora::test::TempDir resources_{"popup"};
};

// Checks how the head decides where the title goes. An icon from 10 to 34 puts the title at 34 +
// 10 = 44, and a spinner from 10 to 30 puts it at 40. Both titles end at 260. Without a head the
// title runs from 10 to 270 in the 280-point panel.
TEST_F(SmartPopupTest, HeadTitleAndMessageFollowTheType) {
    struct Case {
        const char* name;
        int type;
        const char* message;
        Rect title;
        platform::TextAlignment alignment;
        // The bottom of the title plus a margin of 10, so 34 + 10 = 44 for the icon alone. A
        // message adds its own line height, a gap of 10 above it and another 10 below.
        double panelHeight;  // phone, no buttons
    };
    // A 24-point icon; the spinner is 20 points; no head gives a 30-point title.
    // The message is one line of the 12-point font.
    const double line = platform::TextMeasure::sizeOfText("Check the server.", 12, 216).height;
    // The expected heights count on a message of exactly one line at a width of 216. If the text
    // wrapped, this stops the test before the layout checks fail in a confusing way.
    ASSERT_EQ(line, platform::TextMeasure::lineHeight(12));
    const std::vector<Case> cases = {
        {"image head", 0, "", Rect::make(44, 10, 216, 24), platform::TextAlignment::Left, 34 + 10},
        {"image head with message", 0, "Check the server.", Rect::make(44, 10, 216, 24),
         platform::TextAlignment::Left, 34 + 10 + line + 10 + 10},
        {"centred title", 1, "", Rect::make(10, 10, 260, 30), platform::TextAlignment::Center, 40 + 10},
        {"spinner head", 2, "", Rect::make(40, 10, 220, 20), platform::TextAlignment::Left, 30 + 10},
        {"unknown type: title without centring", 7, "", Rect::make(10, 10, 260, 30),
         platform::TextAlignment::Left, 40 + 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same image is passed for all types, so the image counts below also prove that only
        // type 0 makes use of it.
        const std::string id = popups().showWithTypeImageTitleMessageAndButtonBlocks(
            c.type, solid(48, 48, 2.0, platform::Color::fromRgb(200, 0, 0)), "Untrusted server", c.message,
            {});
        SmartPopupPanel* shown = panel();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->frame().width(), 280);
        EXPECT_EQ(shown->frame().height(), c.panelHeight);
        EXPECT_EQ(shown->center(), (platform::Point{160, 240}));
        EXPECT_EQ(shown->backgroundColor(), platform::Color::fromRgb(255, 255, 255));
        auto labels = subviewsOf<platform::Label>(*shown);
        // An empty message must produce no label at all, not an empty one that would still take up
        // space.
        ASSERT_EQ(labels.size(), std::string(c.message).empty() ? 1u : 2u);
        const auto* title = labels[0];
        EXPECT_EQ(title->frame(), c.title);
        EXPECT_EQ(title->text(), "Untrusted server");
        EXPECT_TRUE(title->isBold());
        EXPECT_EQ(title->fontSize(), 16);
        EXPECT_TRUE(title->adjustsFontSizeToFitWidth());
        EXPECT_EQ(title->textAlignment(), c.alignment);
        EXPECT_EQ(title->textColor(), platform::Color::fromRgb(75, 75, 75));
        if (labels.size() == 2) {
            const auto* message = labels[1];
            // The message lines up with the title, not with the panel. Under the icon head it
            // starts at x 44 and y 34 + 10 = 44, and is 216 wide.
            EXPECT_EQ(message->frame(),
                      Rect::make(c.title.minX(), c.title.maxY() + 10, c.title.width(), line));
            EXPECT_EQ(message->numberOfLines(), 0u);
            EXPECT_EQ(message->fontSize(), 12);
        }
        const auto images = subviewsOf<platform::ImageView>(*shown);
        const auto spinners = subviewsOf<platform::ActivityIndicatorView>(*shown);
        EXPECT_EQ(images.size(), c.type == 0 ? 1u : 0u);
        EXPECT_EQ(spinners.size(), c.type == 2 ? 1u : 0u);
        if (!images.empty()) {
            EXPECT_EQ(images[0]->frame(), Rect::make(10, 10, 24, 24));
        }
        if (!spinners.empty()) {
            EXPECT_EQ(spinners[0]->frame(), Rect::make(10, 10, 20, 20));
            EXPECT_TRUE(spinners[0]->isAnimating());
            EXPECT_EQ(spinners[0]->style(), platform::ActivityIndicatorStyle::Gray);
        }
        // The next row needs an empty screen. With this popup still active, the next one would
        // cover it instead of starting a new sequence.
        popups().dismiss(id);
        settle();
    }
}

// Phones stack the buttons at full width with gaps of 10: the first ends at 50 + 40 = 90, the
// second starts at 100, and the panel ends at 100 + 44 + 10 = 154. Tablets share 260 points less
// 20 per gap, so two buttons get (260 - 20) / 2 = 120 each and the second starts at 10 + 120 + 20
// = 150.
TEST_F(SmartPopupTest, ButtonsStackOnPhonesAndStandSideBySideOnTablets) {
    struct Case {
        const char* name;
        platform::UserInterfaceIdiom idiom;
        int count;
        std::vector<Rect> frames;
        std::vector<std::string> backgrounds;
        // In a row of buttons the tallest one decides: 50 + 44 + 10 = 104, even though the blue
        // button is only 40 high. A tablet without buttons still gets both margins, 40 + 10 + 10 =
        // 60, where a phone gets 50.
        double panelHeight;
    };
    using platform::UserInterfaceIdiom;
    // The title of a type-1 popup ends at 40; buttons start at 50. Print
    // backgrounds are 40 points high, grey ones 44.
    const std::vector<Case> cases = {
        {"phone, none", UserInterfaceIdiom::Phone, 0, {}, {}, 50},
        {"tablet, none", UserInterfaceIdiom::Pad, 0, {}, {}, 60},
        {"phone, one grey",
         UserInterfaceIdiom::Phone,
         1,
         {Rect::make(10, 50, 260, 44)},
         {"ServiceDetails_BTN_Gray_N_"},
         104},
        {"phone, blue then grey",
         UserInterfaceIdiom::Phone,
         2,
         {Rect::make(10, 50, 260, 40), Rect::make(10, 100, 260, 44)},
         {"ServiceDetails_BTN_Print_N_", "ServiceDetails_BTN_Gray_N_"},
         154},
        {"tablet, blue then grey",
         UserInterfaceIdiom::Pad,
         2,
         {Rect::make(10, 50, 120, 40), Rect::make(150, 50, 120, 44)},
         {"ServiceDetails_BTN_Print_N_", "ServiceDetails_BTN_Gray_N_"},
         104},
        {"tablet, three",
         UserInterfaceIdiom::Pad,
         3,
         {Rect::make(10, 50, 220.0 / 3, 40), Rect::make(10 + 220.0 / 3 + 20, 50, 220.0 / 3, 44),
          Rect::make(10 + 2 * (220.0 / 3 + 20), 50, 220.0 / 3, 44)},
         {"ServiceDetails_BTN_Print_N_", "ServiceDetails_BTN_Gray_N_", "ServiceDetails_BTN_Gray_N_"},
         104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the popup is shown, because the frames are read straight after that call.
        app().setUserInterfaceIdiom(c.idiom);
        auto made = buttons(c.count);
        const std::string id =
            popups().showWithTypeImageTitleMessageAndButtonBlocks(1, nullptr, "Title", "", made);
        SmartPopupPanel* shown = panel();
        ASSERT_NE(shown, nullptr);
        EXPECT_NEAR(shown->frame().height(), c.panelHeight, 1e-9);
        auto placed = subviewsOf<SmartPopupButton>(*shown);
        ASSERT_EQ(placed.size(), c.frames.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            SCOPED_TRACE(i);
            // The panel must hold the very objects that were passed in, in the same order. The
            // caller's pointers therefore stay usable for tapping.
            EXPECT_EQ(placed[i], made[i].get());
            // A third of 220 has no exact value in a double, so x and width are compared with a
            // tolerance. Tops and heights are whole numbers and must match exactly.
            EXPECT_NEAR(placed[i]->frame().minX(), c.frames[i].minX(), 1e-9);
            EXPECT_NEAR(placed[i]->frame().width(), c.frames[i].width(), 1e-9);
            EXPECT_EQ(placed[i]->frame().minY(), c.frames[i].minY());
            EXPECT_EQ(placed[i]->frame().height(), c.frames[i].height());
            // Showing the popup stamps its identifier on the button, and the block receives the
            // same identifier on a tap.
            EXPECT_EQ(placed[i]->popupId(), id);
            const auto normal = placed[i]->backgroundImageForState(platform::ControlStateNormal);
            EXPECT_EQ(normal.name(), c.backgrounds[i]);
            EXPECT_EQ(normal.capInsets().left, 8);
            EXPECT_EQ(normal.capInsets().top, 0);
            std::string pressed = c.backgrounds[i];
            // The names end in "N_", so the character two from the end is the state letter.
            // Replacing it turns "ServiceDetails_BTN_Gray_N_" into "ServiceDetails_BTN_Gray_P_".
            pressed.replace(pressed.size() - 2, 1, "P");
            EXPECT_EQ(placed[i]->backgroundImageForState(platform::ControlStateHighlighted).name(), pressed);
            EXPECT_EQ(placed[i]->currentTitle(), "Button " + std::to_string(i));
            EXPECT_TRUE(placed[i]->titleLabel().isBold());
            EXPECT_EQ(placed[i]->titleLabel().fontSize(), 14);
            EXPECT_EQ(placed[i]->titleColorForState(platform::ControlStateNormal),
                      platform::Color::fromRgb(255, 255, 255));
        }
        popups().dismiss(id);
        settle();
    }
}

// The order matters to callers: a block that shows another popup or reads the active list must
// find its own popup already closed. The Cancel block records what it sees while it runs, and the
// checks after the tap read those records.
TEST_F(SmartPopupTest, ButtonClosesItsPopupThenRunsItsBlock) {
    std::vector<std::string> log;
    // Starts with an entry that cannot be the right answer. The block should see an empty list, so
    // an empty start would let the test pass even if the block never ran.
    std::vector<std::string> activeInBlock{"not run"};
    // A marker that is never dereferenced. The expected value is null, so the variable has to
    // start as something else to prove that the block assigned it.
    View* backgroundInBlock = reinterpret_cast<View*>(1);
    auto made = buttons(1, &log);
    made.push_back(SmartPopupButton::buttonWithTextAndBlock("Cancel", [&](const std::string& id) {
        log.push_back("Cancel " + id);
        activeInBlock = activeIds();
        backgroundInBlock = background();
    }));
    // Absent entries end the list.
    auto list = made;
    // The null cuts the list here, so the button added after it must not reach the popup. The
    // stored definition is compared with the two entries that come before.
    list.push_back(nullptr);
    list.push_back(SmartPopupButton::buttonWithTextAndBlock("never", {}));
    const std::string id =
        popups().showWithTypeImageTitleMessageAndButtonBlocks(1, nullptr, "Title", "Text", list);
    ASSERT_EQ(popups().activePopups().size(), 1u);
    EXPECT_EQ(popups().activePopups()[0]->buttonsDefined, made);
    EXPECT_EQ(popups().activePopups()[0]->title, "Title");
    EXPECT_EQ(popups().activePopups()[0]->message, "Text");
    EXPECT_EQ(id.size(), 36u);

    ASSERT_TRUE(made[1]->handleTap());
    EXPECT_EQ(log, std::vector<std::string>{"Cancel " + id});
    // The popup was gone before the block ran.
    EXPECT_TRUE(activeInBlock.empty());
    EXPECT_EQ(backgroundInBlock, nullptr);
    EXPECT_TRUE(popups().activePopups().empty());

    // A later tap on a button of the closed popup runs its block but
    // changes nothing else.
    log.clear();
    // The button still carries the identifier of its closed popup, so the block receives it as
    // before. The log was cleared first, so exactly one entry is expected.
    ASSERT_TRUE(made[0]->handleTap());
    EXPECT_EQ(log, std::vector<std::string>{"Button 0 " + id});
    EXPECT_TRUE(popups().activePopups().empty());
    settle();
}

// Follows two popups through covering and return. One backdrop serves the whole sequence while the
// panels on it change, and it leaves only when the last popup is dismissed.
TEST_F(SmartPopupTest, NewPopupCoversTheOneOnDisplayAndDismissingBringsItBack) {
    const std::string a =
        popups().showWithTypeImageTitleMessageAndButtonBlocks(1, nullptr, "A", "", buttons(1));
    View* firstBackground = background();
    SmartPopupPanel* panelA = panel();
    ASSERT_NE(panelA, nullptr);
    // Owns the panel beyond its time in the view tree. The checks below read it after its
    // superview has let it go, when the plain pointer might no longer be valid.
    auto holdA = panelA->shared_from_this();

    const std::string b =
        popups().showWithTypeImageTitleMessageAndButtonBlocks(1, nullptr, "B", "", buttons(2));
    EXPECT_EQ(activeIds(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(background(), firstBackground);  // reused
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(subviewsOf<platform::Label>(*panel())[0]->text(), "B");
    // A's panel leaves: tag 0, shrinking and fading, gone after 0.5 s.
    EXPECT_EQ(holdA->tag(), 0);
    // Alpha and transform take their final values at once, while the view stays in the tree until
    // the animation ends. These checks therefore need no time to pass, but the removal does.
    EXPECT_EQ(holdA->alpha(), 0);
    EXPECT_EQ(holdA->transform(), platform::ViewTransform::scale(0.6, 0.6));
    EXPECT_NE(holdA->superview(), nullptr);
    RunLoop::main().runFor(platform::seconds(0.4));
    EXPECT_NE(holdA->superview(), nullptr);
    // Brings the total to 0.4 + 0.2 = 0.6 s, past the 0.5 s of the exit. The check at 0.4 s shows
    // that the panel was not removed early.
    RunLoop::main().runFor(platform::seconds(0.2));
    EXPECT_EQ(holdA->superview(), nullptr);

    // An unknown identifier changes nothing.
    popups().dismiss("not-a-popup");
    EXPECT_EQ(activeIds(), (std::vector<std::string>{b, a}));

    popups().dismiss(b);
    EXPECT_EQ(activeIds(), (std::vector<std::string>{a}));  // one entry each
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(subviewsOf<platform::Label>(*panel())[0]->text(), "A");
    EXPECT_EQ(background(), firstBackground);
    settle();
    // Exactly one panel on the backdrop once the animations are over.
    int panels = 0;
    // Goes two levels down, since each panel sits in a holder on the backdrop. It counts by type
    // and not by tag, so a leftover panel with tag 0 would be found too.
    for (const auto& holder : firstBackground->subviews())
        for (const auto& v : holder->subviews()) panels += dynamic_cast<SmartPopupPanel*>(v.get()) ? 1 : 0;
    EXPECT_EQ(panels, 1);

    popups().dismiss(a);
    EXPECT_TRUE(popups().activePopups().empty());
    EXPECT_EQ(background(), nullptr);
    // The tag lookup no longer finds the backdrop, but the window still holds it during the fade.
    // Taking ownership now keeps it valid for the check after its removal.
    auto fading = firstBackground->shared_from_this();
    EXPECT_EQ(fading->tag(), 0);
    EXPECT_EQ(fading->alpha(), 0);
    EXPECT_NE(fading->superview(), nullptr);
    settle();
    EXPECT_EQ(fading->superview(), nullptr);
}

// Removing a popup from the middle of the list must leave the display alone. It must also stay
// gone, so closing C brings back A and not B.
TEST_F(SmartPopupTest, DismissingACoveredPopupKeepsTheOneOnDisplay) {
    const std::string a = popups().showWithTypeImageTitleMessageAndButtonBlocks(1, nullptr, "A", "", {});
    const std::string b = popups().showWithTypeImageTitleMessageAndButtonBlocks(1, nullptr, "B", "", {});
    const std::string c = popups().showWithTypeImageTitleMessageAndButtonBlocks(1, nullptr, "C", "", {});
    EXPECT_EQ(activeIds(), (std::vector<std::string>{c, b, a}));
    // B is neither the newest nor the oldest entry, so the list goes from C, B, A to C, A while
    // C's panel stays.
    popups().dismiss(b);
    EXPECT_EQ(activeIds(), (std::vector<std::string>{c, a}));
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(subviewsOf<platform::Label>(*panel())[0]->text(), "C");
    popups().dismiss(c);
    EXPECT_EQ(activeIds(), (std::vector<std::string>{a}));
    EXPECT_EQ(subviewsOf<platform::Label>(*panel())[0]->text(), "A");
    popups().dismiss(a);
    popups().dismiss(a);  // with no popup, nothing happens
    EXPECT_TRUE(popups().activePopups().empty());
    settle();
}

// The picture behind the popup passes through three stages: a sharp snapshot of the window,
// blurred versions that replace it as the run loop runs, and a new snapshot when the next sequence
// begins.
TEST_F(SmartPopupTest, BackdropIsABlurredSnapshotMadeAnewForEachSequence) {
    const std::string first = popups().showWithTypeImageTitleMessageAndButtonBlocks(1, nullptr, "A", "", {});
    View* backdrop = background();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->frame(), Rect::make(0, 0, 320, 480));
    EXPECT_EQ(backdrop->backgroundColor(), platform::Color::fromRgb(255, 0, 0));
    auto images = subviewsOf<platform::ImageView>(*backdrop);
    ASSERT_EQ(images.size(), 1u);
    auto* imageView = images[0];
    // Held as its own reference, because the image view's picture is replaced later and the wait
    // below compares against this first one.
    const auto snapshot = imageView->image().image();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->pixelWidth(), 320);
    EXPECT_EQ(snapshot->pixelHeight(), 480);
    // The snapshot ignores the main screen scale of 2 set by the fixture, so one point gives one
    // pixel.
    EXPECT_EQ(snapshot->scale(), 1.0);
    EXPECT_EQ(snapshot->rgba()[0], 0);  // the window's blue
    EXPECT_EQ(snapshot->rgba()[2], 200);
    // The blur replaces the picture step by step; the last one is greyed by
    // the tint.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            const auto& now = imageView->image().image();
            // A different image is not enough, as the early blur steps are different too. The
            // window has a red value of 0 and blurring a plain colour adds none, so red above 15
            // shows that the tint has been applied.
            return now && now != snapshot && now->rgba()[0] > 15;
        },
        platform::seconds(5)));
    settle();
    const auto blurred = imageView->image().image();
    EXPECT_GT(blurred->rgba()[0], 15);

    popups().dismiss(first);
    // Held for two reasons. The fade would otherwise end with the view destroyed, and a new
    // backdrop could then be given the same address, which would make the comparison below
    // meaningless.
    auto oldBackdrop = backdrop->shared_from_this();
    // The window turns red behind: the next sequence sees the change.
    app().keyWindow()->setBackgroundColor(platform::Color::fromRgb(200, 20, 20));
    settle();
    const std::string second = popups().showWithTypeImageTitleMessageAndButtonBlocks(1, nullptr, "B", "", {});
    ASSERT_NE(background(), nullptr);
    EXPECT_NE(background(), oldBackdrop.get());
    const auto fresh = subviewsOf<platform::ImageView>(*background())[0]->image().image();
    ASSERT_TRUE(fresh);
    // No time has run since the popup was shown, so this is still the sharp snapshot. Red is 200
    // as in the new window colour, where a reused picture would not show it.
    EXPECT_EQ(fresh->rgba()[0], 200);
    popups().dismiss(second);
    settle();
}

// Both ways of launching reach the same final state at once and use the same animation name. They
// differ in the snap, the spring, the tilt, the duration and in how the backdrop leaves.
TEST_F(SmartPopupTest, LaunchUsesDynamicsFromSevenAndAPlainFadeBefore) {
    struct Case {
        const char* version;
        bool dynamics;
    };
    // The versions must be compared number by number. As text, "10" would sort before "7.0" and
    // wrongly get the plain fade, and "6.9.9" has to stay below 7 in spite of its large later
    // parts.
    const std::vector<Case> cases = {
        {"7.0", true}, {"8.1.2", true}, {"10", true}, {"6.1", false}, {"6.9.9", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        platform::DeviceState::setSystemVersion(c.version);
        const std::string id = popups().showWithTypeImageTitleMessageAndButtonBlocks(1, nullptr, "A", "", {});
        SmartPopupPanel* shown = panel();
        ASSERT_NE(shown, nullptr);
        // The changes land at once: in the middle, whole and opaque.
        EXPECT_EQ(shown->center(), (platform::Point{160, 240}));
        EXPECT_EQ(shown->alpha(), 1);
        EXPECT_TRUE(shown->transform().isIdentity());
        EXPECT_EQ(shown->runningAnimationNames(), std::vector<std::string>{"popupLaunch"});
        // The panel's direct parent is the rotating view, so a turn of the device moves the panel
        // without turning the backdrop.
        EXPECT_TRUE(dynamic_cast<lumora::UIRotatingView*>(shown->superview()));
        if (c.dynamics) {
            ASSERT_TRUE(popups().animator());
            // The snap works in the coordinates of the backdrop, so its target is the middle of
            // the screen, where the panel's center already stands.
            EXPECT_EQ(popups().animator()->referenceView().get(), background());
            ASSERT_EQ(popups().animator()->behaviors().size(), 1u);
            const auto& snap = *popups().animator()->behaviors()[0];
            EXPECT_EQ(snap.item().get(), shown);
            EXPECT_EQ(snap.snapPoint(), (platform::Point{160, 240}));
            EXPECT_EQ(snap.damping(), 0.5);
            EXPECT_EQ(shown->launchSpring(), (platform::SpringAnimation{0.6, 0, 0.6, 1.0}));
            ASSERT_EQ(shown->motionEffects().size(), 1u);
            // Groups are compared as a whole, so both axes, their key paths and their limits of 15
            // points either way must match in this order.
            const platform::MotionEffectGroup tilt = {
                {"center.x", platform::MotionEffectAxis::TiltAlongHorizontalAxis, -15, 15},
                {"center.y", platform::MotionEffectAxis::TiltAlongVerticalAxis, -15, 15},
            };
            EXPECT_EQ(shown->motionEffects()[0], tilt);
            // Together with the shared wait below, this brackets the launch: still running at 0.55
            // s and over by 0.75 s. The plain fade is bracketed between 0.45 s and 0.65 s.
            RunLoop::main().runFor(platform::seconds(0.55));
            EXPECT_FALSE(shown->runningAnimationNames().empty());
        } else {
            EXPECT_FALSE(shown->launchSpring());
            EXPECT_TRUE(shown->motionEffects().empty());
            RunLoop::main().runFor(platform::seconds(0.45));
            EXPECT_FALSE(shown->runningAnimationNames().empty());
        }
        RunLoop::main().runFor(platform::seconds(0.2));
        EXPECT_TRUE(shown->runningAnimationNames().empty());

        // Without dynamics the dismissal takes the backdrop out of the window immediately. This
        // reference keeps it valid for the superview checks.
        auto backdrop = background()->shared_from_this();
        popups().dismiss(id);
        // An animator need not exist for the older versions. Where there is one, dismissing must
        // leave it with no behaviour that still acts on the panel.
        if (popups().animator()) {
            EXPECT_TRUE(popups().animator()->behaviors().empty());
        }
        // The backdrop fades over 0.5 s with dynamics, and goes at once without.
        EXPECT_EQ(backdrop->superview() != nullptr, c.dynamics);
        settle();
        EXPECT_EQ(backdrop->superview(), nullptr);
        // Each version starts from a cleared manager, so an animator made for one case cannot
        // affect the next.
        popups().reset();
    }
}

}  // namespace
