// The action sheet and the camera's picker: a sheet's buttons in their
// order; on a phone at the bottom of the window over a dim cover that keeps
// every other finger off the screen, on a tablet in a popover without its
// cancel button that a tap outside dismisses with -1; the choice heard at
// once and the dismissal on the next turn of the main loop. The picker is
// found while presented and hands its delegate the picture of a file, or
// nothing for a file that holds none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {
namespace {

using platform::ActionSheet;
using platform::InputResult;
using platform::Rect;
using platform::ScreenInput;

// Writes each delegate call down as text, in the order heard, so that a test can compare both the
// kind of call and its index.
class SheetLog : public platform::ActionSheetDelegate {
public:
    // takeLog returns the entries and leaves the list empty, so each check sees only what came
    // since the one before.
    CallLog calls;
    void actionSheetClickedButtonAtIndex(ActionSheet&, int index) override {
        calls.push_back("clicked " + std::to_string(index));
    }
    void actionSheetDidDismissWithButtonIndex(ActionSheet&, int index) override {
        calls.push_back("dismissed " + std::to_string(index));
    }
};

// The main loop's next turn: what the sheet leaves for later runs.
void nextTurn() {
    // Even a run of zero length delivers the dismissal the sheet has put off, which the tests rely
    // on instead of waiting.
    platform::RunLoop::main().runFor(platform::Duration::zero());
}

// Puts a button and a text field on a screen inside a navigation controller, so that the tests can
// tell whether input reaches what lies beneath a sheet.
class ActionSheetTest : public UiTest {
protected:
    void SetUp() override {
        // The base comes first, because app() and its key window are used right after.
        UiTest::SetUp();
        screen = std::make_shared<platform::ViewController>();
        nav = platform::NavigationController::withRootViewController(screen);
        app().keyWindow()->setRootViewController(nav);
        below =
            std::make_shared<platform::Button>(Rect::make(20, 100, 100, 44), platform::ButtonType::System);
        below->setTitleForState("Below", platform::ControlStateNormal);
        // The count is the proof that a blocked tap really did not arrive, beyond what the input's
        // result says.
        below->addAction(platform::ControlEventTouchUpInside, [this](platform::Control&) { ++belowTaps; });
        screen->view()->addSubview(below);
        field = std::make_shared<platform::TextField>(Rect::make(20, 160, 200, 30));
        field->setAccessibilityLabel("Name");
        screen->view()->addSubview(field);
    }
    // Must be called before a sheet is shown, as the tablet tests do, since showing it is what
    // chooses between cover and popover. The profile's name has to exist, because the result is
    // dereferenced unchecked.
    void useTablet() { app().setDeviceProfile(*platform::DeviceState::profileNamed("tablet")); }
    // The indexes the tests use follow from this sheet: Delete is 0, Copy 1, Print 2 and Cancel 3.
    // Each call makes a new sheet that reports to the same log.
    std::shared_ptr<ActionSheet> makeSheet() {
        return std::make_shared<ActionSheet>("Photo", log, std::string("Cancel"), std::string("Delete"),
                                             std::vector<std::string>{"Copy", "Print"});
    }

    std::shared_ptr<SheetLog> log = std::make_shared<SheetLog>();
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<platform::Button> below;
    std::shared_ptr<platform::TextField> field;
    int belowTaps = 0;
};

TEST_F(ActionSheetTest, ButtonsStandDestructiveFirstThenTheOthersThenCancel) {
    // One combination of titles with the order and indexes it must give. An absent cancel or
    // destructive title is expected to give index -1.
    struct Case {
        std::optional<std::string> cancel;
        std::optional<std::string> destructive;
        std::vector<std::string> others;
        std::vector<std::string> order;
        int cancelIndex;
        int destructiveIndex;
    };
    // The destructive button takes index 0 when there is one, the others follow, and cancel takes
    // the last place. With both and two others, cancel lands on 3; without a destructive button,
    // "Copy" moves up to 0 and cancel to 1; alone, cancel is 0.
    const std::vector<Case> cases = {
        {"Cancel", "Delete", {"Copy", "Print"}, {"Delete", "Copy", "Print", "Cancel"}, 3, 0},
        {"Cancel", std::nullopt, {"Copy"}, {"Copy", "Cancel"}, 1, -1},
        {std::nullopt, "Delete", {"Copy"}, {"Delete", "Copy"}, -1, 0},
        {std::nullopt, std::nullopt, {"A", "B"}, {"A", "B"}, -1, -1},
        {"Cancel", std::nullopt, {}, {"Cancel"}, 0, -1},
    };
    for (const auto& c : cases) {
        // Order and indexes are settled by construction alone; the sheet is not shown here.
        ActionSheet sheet("Title", log, c.cancel, c.destructive, c.others);
        std::vector<std::string> order;
        for (int i = 0; i < sheet.numberOfButtons(); ++i) order.push_back(sheet.buttonTitleAtIndex(i));
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(sheet.cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(sheet.destructiveButtonIndex(), c.destructiveIndex);
        // One past the end and -1 both give an empty title instead of failing. The -1 matters
        // because it is also the index of a missing button.
        EXPECT_EQ(sheet.buttonTitleAtIndex(sheet.numberOfButtons()), "");
        EXPECT_EQ(sheet.buttonTitleAtIndex(-1), "");
    }
}

TEST_F(ActionSheetTest, OnAPhoneItStandsAtTheBottomOverADimCoverThatTakesEveryOtherFinger) {
    auto sheet = makeSheet();
    sheet->showInView(screen->view());
    // A fatal check, since the rest of the test is about the sheet in front.
    ASSERT_EQ(ActionSheet::frontSheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->isInPopover());

    // The cover lies over the whole window, black at 0.4, the bar included.
    auto cover = app().frontOverlay();
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->frame(), app().keyWindow()->bounds());
    // An alpha of 0.4 out of 255 is 102.
    EXPECT_EQ(cover->backgroundColor(), (platform::Color{0, 0, 0, 102}));
    // The sheet lives inside the cover and not in the view it was shown in, so removing the cover
    // takes it off the screen as well.
    EXPECT_EQ(sheet->superview(), cover.get());
    const Rect frame = sheet->frame();
    const Rect window = app().keyWindow()->bounds();
    // A margin of 8 on the left, right and bottom: the width loses 16, and the lower edge ends 8
    // above the window's.
    EXPECT_EQ(frame.minX(), 8);
    EXPECT_EQ(frame.width(), window.width() - 16);
    EXPECT_EQ(frame.maxY(), window.height() - 8);
    // Title, three rows and the cancel button set apart: well above the rows alone.
    EXPECT_GT(frame.height(), 4 * 44 + 8);
    // The upper bound makes sure the sheet takes the height of its content and does not fill the
    // window.
    EXPECT_LT(frame.height(), window.height() - 20);

    // The description names the sheet's buttons in index order and marks the destructive and the
    // cancel one.
    const std::string screenText = app().describeScreen();
    EXPECT_NE(screenText.find("ActionSheet \"Photo\" buttons=[\"Delete\" (destructive), \"Copy\", \"Print\", "
                              "\"Cancel\" (cancel)]"),
              std::string::npos)
        << screenText;

    // Nothing beneath takes a finger, nor a bar button, nor a key.
    EXPECT_EQ(ScreenInput::tap("Below"), InputResult::Blocked);
    // "Photo" is the sheet's own title, and a tap on that text is refused just the same.
    EXPECT_EQ(ScreenInput::tap("Photo"), InputResult::Blocked);
    EXPECT_EQ(ScreenInput::touchDown("Below"), InputResult::Blocked);
    EXPECT_EQ(ScreenInput::typeText("x"), InputResult::Blocked);
    EXPECT_EQ(belowTaps, 0);
    // A tap outside the sheet lands on the cover and does nothing.
    EXPECT_EQ(ScreenInput::tapOutsideSheet(), InputResult::NoEffect);
    // The indexes run from 0 to 3, so 4 is the first that does not exist. An unknown title gives
    // the same answer.
    EXPECT_EQ(ScreenInput::chooseSheetButton(4), InputResult::NotFound);
    EXPECT_EQ(ScreenInput::chooseSheetButton("Share"), InputResult::NotFound);
    EXPECT_TRUE(sheet->isVisible());
    // None of the refused attempts may have reached the delegate or closed the sheet.
    EXPECT_TRUE(log->calls.empty());

    // The cancel button is a choice like the others on a phone.
    EXPECT_EQ(ScreenInput::chooseSheetButton("Cancel"), InputResult::Done);
    // At this point only the click has been told, although the checks that follow find the sheet
    // and its cover gone already. A delegate that hears the click can therefore count on a free
    // screen only afterwards, and on the dismissal only a turn later.
    EXPECT_EQ(takeLog(log->calls), (CallLog{"clicked 3"}));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(ActionSheet::frontSheet(), nullptr);
    EXPECT_EQ(app().frontOverlay(), nullptr);
    EXPECT_EQ(sheet->superview(), nullptr);
    nextTurn();
    EXPECT_EQ(takeLog(log->calls), (CallLog{"dismissed 3"}));
    // The same tap that was blocked before now arrives, so the cover has left nothing behind that
    // catches fingers.
    EXPECT_EQ(ScreenInput::tap("Below"), InputResult::Done);
    // Index 0 was valid while the sheet stood; with no sheet in front there is nothing to choose
    // from.
    EXPECT_EQ(ScreenInput::chooseSheetButton(0), InputResult::NotFound);
}

TEST_F(ActionSheetTest, TheChoiceIsHeardAtOnceAndTheDismissalOnTheNextTurn) {
    // One way to close a sheet, with the calls expected before and after the main loop's next
    // turn.
    struct Way {
        const char* name;
        std::function<void(ActionSheet&)> choose;
        CallLog atOnce;
        CallLog nextTurn;
    };
    // Choosing by index or by title gives a click and then a dismissal with the same index. A
    // dismissal by the program gives no click, since no button was pressed, but its index still
    // arrives with the dismissal.
    const std::vector<Way> ways = {
        {"by index",
         [](ActionSheet&) { EXPECT_EQ(ScreenInput::chooseSheetButton(1), InputResult::Done); },
         {"clicked 1"},
         {"dismissed 1"}},
        {"by title",
         [](ActionSheet&) { EXPECT_EQ(ScreenInput::chooseSheetButton("Delete"), InputResult::Done); },
         {"clicked 0"},
         {"dismissed 0"}},
        {"the program's dismissal",
         [](ActionSheet& s) { s.dismissWithClickedButtonIndex(2, true); },
         {},
         {"dismissed 2"}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // A sheet that is gone stays gone in these checks, so each way starts with a new one.
        auto sheet = makeSheet();
        sheet->showInView(screen->view());
        way.choose(*sheet);
        EXPECT_EQ(takeLog(log->calls), way.atOnce);
        EXPECT_FALSE(sheet->isVisible());
        // Gone already: a second choice or dismissal tells nothing more.
        EXPECT_FALSE(sheet->clickButtonAtIndex(0));
        // This repeat comes before the loop has turned, while the first dismissal is still
        // waiting. It must neither replace that index with 0 nor add a second entry, which the
        // comparison after the turn would show.
        sheet->dismissWithClickedButtonIndex(0, false);
        nextTurn();
        EXPECT_EQ(takeLog(log->calls), way.nextTurn);
    }
}

TEST_F(ActionSheetTest, OnAPhoneItFollowsTheWindowAndABarButtonShowsItAtTheBottomToo) {
    auto item = platform::BarButtonItem::withTitle("Share", platform::BarButtonItemStyle::Plain, {});
    auto sheet = makeSheet();
    sheet->showFromBarButtonItem(item, true);
    // On a phone the bar button is no anchor; the sheet goes to the bottom just as with
    // showInView.
    EXPECT_FALSE(sheet->isInPopover());
    EXPECT_EQ(sheet->frame().maxY(), app().keyWindow()->bounds().height() - 8);
    app().setScreenBounds(Rect::make(0, 0, 480, 320));
    // The layout is forced here so that the frames read next belong to the new size.
    app().keyWindow()->layoutIfNeeded();
    EXPECT_EQ(app().frontOverlay()->frame(), Rect::make(0, 0, 480, 320));
    // The margins stay the same at the new size: 480 less 16 gives a width of 464, and the lower
    // edge lies at 312.
    EXPECT_EQ(sheet->frame().width(), 480 - 16);
    EXPECT_EQ(sheet->frame().maxY(), 320 - 8);
    // A fresh start forgets it.
    app().reset();
    // The sheet was still open when the application was reset, so this covers a sheet that nobody
    // dismissed.
    EXPECT_EQ(ActionSheet::frontSheet(), nullptr);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ActionSheetTest, OnATabletItIsAPopoverWithoutItsCancelButtonThatATapOutsideDismisses) {
    useTablet();
    auto sheet = makeSheet();
    sheet->showInView(screen->view());
    ASSERT_EQ(ActionSheet::frontSheet(), sheet);
    ASSERT_TRUE(sheet->isInPopover());
    // Exactly one popover, so that front() in the next check can only be the sheet's own.
    ASSERT_EQ(app().visiblePopovers().size(), 1u);
    auto popover = sheet->popover();
    EXPECT_EQ(app().visiblePopovers().front(), popover);
    EXPECT_EQ(app().frontOverlay(), nullptr) << "no dim cover on a tablet";
    // Pointing at the view's centre.
    const Rect view = screen->view()->bounds();
    // The anchor is a rectangle without size at the middle of the view's bounds, given in that
    // view's own coordinates.
    EXPECT_EQ(popover->presentedFromRect(), Rect::make(view.midX(), view.midY(), 0, 0));
    EXPECT_EQ(popover->presentedInView(), screen->view());

    const std::string text = app().describeScreen();
    // The title shows up as an ordinary label here, unlike on a phone, where the sheet is
    // described in one line.
    EXPECT_NE(text.find("    Label \"Photo\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Button \"Delete\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Button \"Cancel\""), std::string::npos) << text;

    // Its buttons are views a finger finds; the cancel button is no choice.
    EXPECT_EQ(ScreenInput::chooseSheetButton(3), InputResult::NotFound);
    // Cancel keeps its index 3 on a tablet, yet neither the index, the title nor a direct click on
    // it has any effect.
    EXPECT_EQ(ScreenInput::chooseSheetButton("Cancel"), InputResult::NotFound);
    EXPECT_FALSE(sheet->clickButtonAtIndex(sheet->cancelButtonIndex()));
    // The answer differs from the phone's Blocked: here it is the open popover that stands in the
    // way.
    EXPECT_EQ(ScreenInput::tap("Below"), InputResult::PopoverOpen);
    // An ordinary tap by title works because the buttons are real views in the popover. Leaving
    // out cancel does not shift the numbers, so Copy is still 1.
    EXPECT_EQ(ScreenInput::tap("Copy"), InputResult::Done);
    EXPECT_EQ(takeLog(log->calls), (CallLog{"clicked 1"}));
    EXPECT_TRUE(app().visiblePopovers().empty());
    nextTurn();
    EXPECT_EQ(takeLog(log->calls), (CallLog{"dismissed 1"}));

    // A tap outside, either way: gone with -1, no button clicked.
    for (auto outside : {&ScreenInput::tapOutsideSheet, &ScreenInput::tapOutsidePopover}) {
        // The previous sheet is replaced by a new one for each kind of tap.
        sheet = makeSheet();
        sheet->showInView(screen->view());
        EXPECT_EQ(outside(), InputResult::Done);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(sheet->popover(), nullptr);
        EXPECT_EQ(ActionSheet::frontSheet(), nullptr);
        // Nothing is heard at once, because no button was clicked; the -1 comes only with the next
        // turn.
        EXPECT_TRUE(log->calls.empty());
        nextTurn();
        EXPECT_EQ(takeLog(log->calls), (CallLog{"dismissed -1"}));
    }
    // With the sheet gone the answer is NotFound, not the NoEffect that a phone's cover gives.
    EXPECT_EQ(ScreenInput::tapOutsideSheet(), InputResult::NotFound);
}

TEST_F(ActionSheetTest, OnATabletABarButtonAnchorsItAndAViewLowOnTheScreenGetsItAbove) {
    useTablet();
    auto item = platform::BarButtonItem::withTitle("Share", platform::BarButtonItemStyle::Plain, {});
    auto sheet = makeSheet();
    sheet->showFromBarButtonItem(item, true);
    ASSERT_TRUE(sheet->isInPopover());
    EXPECT_EQ(sheet->popover()->presentedFromBarButtonItem(), item);
    // The arrow points up at the bar button, so the popover hangs below it.
    EXPECT_EQ(sheet->popover()->popoverArrowDirection(), platform::PopoverArrowDirectionUp);
    // The sheet is closed by the program so that it can be shown again from another place below.
    sheet->dismissWithClickedButtonIndex(-1, false);
    EXPECT_TRUE(app().visiblePopovers().empty());

    // A strip from 900 to 1000, low on the screen, so the popover has to go above it and its arrow
    // must point down.
    auto low = std::make_shared<platform::View>(Rect::make(0, 900, 768, 100));
    screen->view()->addSubview(low);
    sheet->showInView(low);
    EXPECT_EQ(sheet->popover()->popoverArrowDirection(), platform::PopoverArrowDirectionDown);
}

// Notes the size of each picture handed over, or that there was none, next to any cancellation, so
// that one list shows the whole course of a picker.
class PickerLog : public platform::ImagePickerControllerDelegate {
public:
    CallLog calls;
    std::shared_ptr<platform::Image> image;
    void imagePickerControllerDidFinishPickingImage(platform::ImagePickerController&,
                                                    std::shared_ptr<platform::Image> picked) override {
        // The size is read before the pointer is moved away below. A null picture is a regular
        // answer and means the file held none.
        calls.push_back(picked ? "picked " + std::to_string(picked->pixelWidth()) + "x" +
                                     std::to_string(picked->pixelHeight())
                               : "picked nothing");
        image = std::move(picked);
    }
    void imagePickerControllerDidCancel(platform::ImagePickerController&) override {
        calls.push_back("cancelled");
    }
};

using ImagePickerTest = ActionSheetTest;

TEST_F(ImagePickerTest, TheCameraIsThereUnlessSaidOtherwiseAndTheLibrariesAlways) {
    using platform::ImagePickerController;
    using platform::ImagePickerSourceType;
    // The false round comes last, which leaves the camera switched off for the reset that follows.
    for (bool camera : {true, false}) {
        ImagePickerController::setCameraAvailable(camera);
        EXPECT_EQ(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera), camera);
        EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
        EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::SavedPhotosAlbum));
    }
    // The setting belongs to the class and not to one picker, so it would carry over; a reset
    // brings the camera back.
    app().reset();
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
}

TEST_F(ImagePickerTest, ThePresentedPickerTakesTheFilesPictureOrNothingOrIsCancelled) {
    using platform::ImagePickerController;
    TempDir dir("picker");
    const auto png = dir.path() / "photo.png";
    {
        // Six by four pixels of four bytes each make 96 bytes, all set to 200. The uneven sides
        // would expose a width and height that were swapped.
        const platform::Image picture(6, 4, 1.0, std::vector<std::uint8_t>(6 * 4 * 4, 200));
        const auto bytes = platform::pngRepresentation(picture);
        ASSERT_TRUE(bytes);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the picker reads it.
        std::ofstream(png, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
    const auto text = dir.path() / "note.txt";
    std::ofstream(text) << "not a picture";

    EXPECT_EQ(ImagePickerController::frontPicker(), nullptr);
    // Without a presented picker both calls return false; there is no delegate to tell.
    EXPECT_FALSE(ImagePickerController::takePictureFromFile(png));
    EXPECT_FALSE(ImagePickerController::cancelFrontPicker());

    auto picker = std::make_shared<ImagePickerController>();
    auto pickerLog = std::make_shared<PickerLog>();
    picker->setDelegate(pickerLog);
    picker->setSourceType(platform::ImagePickerSourceType::Camera);
    // Presenting is what makes the picker the front one; creating it and setting its delegate is
    // not enough.
    ASSERT_TRUE(nav->presentViewController(picker, true));
    EXPECT_EQ(ImagePickerController::frontPicker(), picker);
    // What stands for the camera: black, with its name.
    EXPECT_EQ(picker->view()->backgroundColor(), (platform::Color{0, 0, 0, 255}));
    EXPECT_NE(app().describeScreen().find("Label \"Camera\""), std::string::npos) << app().describeScreen();

    // True means that a picker was there to take the file, not that the file held a picture. The
    // text file, the directory and the missing file all return true as well and reach the delegate
    // as nothing. The picker stays in front throughout, so all five calls go to the same one.
    EXPECT_TRUE(ImagePickerController::takePictureFromFile(png));
    EXPECT_TRUE(ImagePickerController::takePictureFromFile(text));
    EXPECT_TRUE(ImagePickerController::takePictureFromFile(dir.path()));
    EXPECT_TRUE(ImagePickerController::takePictureFromFile(dir.path() / "missing.jpg"));
    EXPECT_TRUE(ImagePickerController::cancelFrontPicker());
    EXPECT_EQ(takeLog(pickerLog->calls),
              (CallLog{"picked 6x4", "picked nothing", "picked nothing", "picked nothing", "cancelled"}));

    // Dismissing it is the caller's business; then there is none.
    nav->dismissViewController(false);
    EXPECT_EQ(ImagePickerController::frontPicker(), nullptr);
    EXPECT_FALSE(ImagePickerController::cancelFrontPicker());
    // Neither the dismissal nor the late cancel may reach the delegate, whose log was emptied by
    // the check above.
    EXPECT_TRUE(pickerLog->calls.empty());
}

}  // namespace
}  // namespace lumora::test
