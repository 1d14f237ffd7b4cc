// The runner over the photo source's stand-ins: an action sheet's buttons
// are the only targets, counted from 1 alike by `sheet N`, `tap N` and a
// click, on a phone where they are drawn and on a tablet in the popover a
// click outside closes; `hold` keeps a finger down while the clock runs,
// `pinch` zooms, `camera` hands the picker a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/runner/TargetFrames.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestFixture.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {
namespace {

using platform::ActionSheet;
using platform::Point;
using platform::Rect;

// Records each callback in arrival order, so a test compares the whole sequence: a chosen button
// gives "clicked 1", "dismissed 1", while a popover closed from outside gives "dismissed -1"
// alone.
class SheetChoices : public platform::ActionSheetDelegate {
public:
    CallLog calls;
    void actionSheetClickedButtonAtIndex(ActionSheet&, int index) override {
        calls.push_back("clicked " + std::to_string(index));
    }
    void actionSheetDidDismissWithButtonIndex(ActionSheet&, int index) override {
        calls.push_back("dismissed " + std::to_string(index));
    }
};

// Logs a picture by its pixel width, which is enough to show that the file's contents were
// decoded: the 5 by 3 picture of the camera test appears as "picture 5".
class CameraShots : public platform::ImagePickerControllerDelegate {
public:
    CallLog calls;
    void imagePickerControllerDidFinishPickingImage(platform::ImagePickerController&,
                                                    std::shared_ptr<platform::Image> image) override {
        // The image may be null, which the camera test brings about with a text file, so it is
        // tested before its width is read.
        calls.push_back(image ? "picture " + std::to_string(image->pixelWidth()) : "no picture");
    }
    void imagePickerControllerDidCancel(platform::ImagePickerController&) override {
        calls.push_back("cancel");
    }
};

class RunnerSheetTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The resources folder is set on the class and not on an object, so it would outlast the
        // test; TearDown puts it back to none.
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        screen = std::make_shared<platform::ViewController>();
        app().keyWindow()->setRootViewController(screen);
        // The button covers x 20 to 120 and y 100 to 144. The tests tap it by place at (70, 120),
        // so moving it means changing those points too.
        go = std::make_shared<platform::Button>(Rect::make(20, 100, 100, 44), platform::ButtonType::System);
        go->setTitleForState("Go", platform::ControlStateNormal);
        go->addAction(platform::ControlEventTouchUpInside, [this](platform::Control&) { ++goTaps; });
        screen->view()->addSubview(go);
    }
    void TearDown() override {
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }

    // Hands over everything printed since the last call and empties the store, so each check sees
    // only what came after the previous one.
    std::string takePrinted() {
        std::string text;
        for (const auto& line : printed) text += line + "\n";
        printed.clear();
        return text;
    }
    // What a command printed first: its refusal, when it refused.
    std::string firstLineOf(const std::string& command) {
        // Drops what earlier commands left, or the first line found below would be theirs.
        takePrinted();
        session.execute(command);
        const std::string text = takePrinted();
        // With nothing printed, find gives npos and substr returns the empty string, so a silent
        // command reads as "".
        return text.substr(0, text.find('\n'));
    }
    // Runs a command; its refusal ("! ..."), or "" when it did its work.
    std::string refusalOf(const std::string& command) {
        const std::string first = firstLineOf(command);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; a "! " later in the line does not count as a refusal.
        return first.rfind("! ", 0) == 0 ? first : "";
    }
    // The middle of the target the browser face lists under `label`.
    Point middleOf(const std::string& label) {
        // A missing target is recorded as a failure without ending the test, since a method that
        // returns a value cannot use the fatal checks. The point (-1, -1) then stands in, so the
        // empty optional is never read.
        const auto at = middleOfTarget(session.targetFrames(), label);
        if (!at) ADD_FAILURE() << "no target " << label << " in " << session.targetFrames();
        return at.value_or(Point{-1, -1});
    }
    // The delegate's indexes count from 0 in the order Delete 0, Copy 1, Cancel 2, while the
    // commands count from 1, so `sheet 2` is Copy and is logged as "clicked 1".
    std::shared_ptr<ActionSheet> showSheet() {
        auto sheet = std::make_shared<ActionSheet>("Photo", choices, std::string("Cancel"),
                                                   std::string("Delete"), std::vector<std::string>{"Copy"});
        sheet->showInView(screen->view());
        session.describe();
        return sheet;
    }
    // Lets the dismissal's turn of the main loop come.
    CallLog settledChoices() {
        // The log must be read after this: taken straight after a choice, it could still lack the
        // "dismissed" entry.
        session.settle();
        return takeLog(choices->calls);
    }

    std::shared_ptr<SheetChoices> choices = std::make_shared<SheetChoices>();
    // Declared before the session, whose callback appends here: members are destroyed in reverse
    // order, so the store outlives the session that writes to it.
    std::vector<std::string> printed;
    app::AppSession session{[this](const std::string& line) { printed.push_back(line); }};
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::Button> go;
    int goTaps = 0;
};

TEST_F(RunnerSheetTest, OnAPhoneTheSheetsButtonsAreTheOnlyTargetsCountedFromOneByEveryFace) {
    auto first = showSheet();
    const std::string description = session.describe();
    EXPECT_NE(description.find("ActionSheet \"Photo\" buttons=["), std::string::npos) << description;
    EXPECT_NE(description.find("-- sheet \"Photo\": sheet N or tap N --\n"
                               "[1] sheet \"Delete\"\n[2] sheet \"Copy\"\n[3] sheet \"Cancel\"\n"),
              std::string::npos)
        << description;
    // The search includes the bracket that closes a target's number, so only a numbered entry for
    // the button fails the check; a plain mention of it elsewhere in the description would not.
    EXPECT_EQ(description.find("] Button \"Go\""), std::string::npos) << "the screen beneath is no target";
    session.checkChanges();
    EXPECT_NE(takePrinted().find("* action sheet: Photo\n"), std::string::npos);
    // Closes the first sheet and throws its log entries away, because the loop below compares the
    // whole log of each round.
    first->dismissWithClickedButtonIndex(2, false);
    settledChoices();

    // Four ways to choose the same button. All must end in index 1, which shows that the numbers,
    // the title and the place on screen agree about which button is Copy.
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"sheet 2", [&] { EXPECT_EQ(refusalOf("sheet 2"), ""); }},
        {"tap 2", [&] { EXPECT_EQ(refusalOf("tap 2"), ""); }},
        {"sheet by title", [&] { EXPECT_EQ(refusalOf("sheet \"Copy\""), ""); }},
        {"a click on it", [&] { EXPECT_TRUE(session.tapAt(middleOf("Copy"))); }},
    };
    for (const auto& [way, choose] : ways) {
        SCOPED_TRACE(way);
        // Each choice closes the sheet, so every round needs a new one.
        auto sheet = showSheet();
        choose();
        // The sheet is gone as soon as the choice is made, before the main loop is run for the
        // delegate's calls.
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(settledChoices(), (CallLog{"clicked 1", "dismissed 1"}));
    }

    // Around the buttons the dim cover takes the click and keeps the sheet.
    auto sheet = showSheet();
    // This point is inside the Go button's frame, so only the cover can keep the tap from it; the
    // same point is tapped again at the end, with the sheet gone, and then counts.
    EXPECT_FALSE(session.tapAt(Point{70, 120})) << "the button beneath is covered";
    EXPECT_FALSE(session.tapAt(Point{2, middleOf("Copy").y})) << "beside the sheet";
    EXPECT_EQ(goTaps, 0);
    // With three buttons, 0 and 4 are the nearest numbers outside the range 1 to 3. None of these
    // lines may close the sheet or reach its delegate, which the two checks after the loop
    // confirm.
    for (const auto& [line, refusal] : std::vector<std::pair<std::string, std::string>>{
             {"sheet outside", "! nothing happened"},
             {"sheet 0", "! sheet buttons count from 1, as the description lists them"},
             {"sheet 4", "! no button 4 on the action sheet"},
             {"sheet \"Share\"", "! not found"},
             {"alert 1", "! an action sheet is up: sheet N chooses its buttons"},
             {"tap \"Go\"", "! \"Go\" is covered by the action sheet \"Photo\""}}) {
        EXPECT_EQ(firstLineOf(line), refusal) << line;
    }
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(settledChoices().empty());
    // Cancel is an ordinary button here: it reports a click with its index, 2, as well as the
    // dismissal.
    session.execute("sheet 3");
    EXPECT_EQ(settledChoices(), (CallLog{"clicked 2", "dismissed 2"}));
    EXPECT_EQ(firstLineOf("sheet 1"), "! no action sheet on screen");
    EXPECT_TRUE(session.tapAt(Point{70, 120}));
    EXPECT_EQ(goTaps, 1);
}

TEST_F(RunnerSheetTest, OnATabletTheSheetIsAPopoverWithoutCancelThatAClickOutsideCloses) {
    // The profile is set before the sheet is shown, so that it comes up in the tablet's form. The
    // name must be a known one, as the lookup's result is dereferenced unchecked.
    app().setDeviceProfile(*platform::DeviceState::profileNamed("tablet"));
    showSheet();
    const std::string description = session.describe();
    EXPECT_NE(description.find("-- sheet \"Photo\": sheet N, sheet outside or tap N --\n"
                               "[1] sheet \"Delete\"\n[2] sheet \"Copy\"\n"),
              std::string::npos)
        << description;
    EXPECT_EQ(description.find("Cancel"), std::string::npos) << description;
    // Without Cancel the numbers end at 2, so 3, which chose Cancel on the phone, is refused.
    EXPECT_EQ(firstLineOf("sheet 3"), "! no button 3 on the action sheet");
    EXPECT_EQ(refusalOf("sheet 1"), "");
    EXPECT_EQ(settledChoices(), (CallLog{"clicked 0", "dismissed 0"}));

    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"sheet 2", [&] { EXPECT_EQ(refusalOf("sheet 2"), ""); }},
        {"tap 2", [&] { EXPECT_EQ(refusalOf("tap 2"), ""); }},
        {"a click on it", [&] { EXPECT_TRUE(session.tapAt(middleOf("Copy"))); }},
    };
    for (const auto& [way, choose] : ways) {
        SCOPED_TRACE(way);
        auto sheet = showSheet();
        choose();
        EXPECT_EQ(settledChoices(), (CallLog{"clicked 1", "dismissed 1"}));
    }

    // Closing from outside chooses no button: the delegate hears of no click, and the dismissal
    // carries index -1.
    const std::vector<std::pair<std::string, std::function<void()>>> outside = {
        {"sheet outside", [&] { EXPECT_EQ(refusalOf("sheet outside"), ""); }},
        {"a click outside",
         [&] {
             // The point has to lie on the tablet's screen yet clear of the popover; on a smaller
             // screen it would be off the edge.
             EXPECT_TRUE(session.tapAt(Point{700, 900}));
         }},
    };
    for (const auto& [way, tapOutside] : outside) {
        SCOPED_TRACE(way);
        auto sheet = showSheet();
        tapOutside();
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(settledChoices(), (CallLog{"dismissed -1"}));
    }
    EXPECT_EQ(goTaps, 0) << "the click outside closed the sheet and reached nothing beneath";
}

// A view that takes a finger's touches and a long press that counts.
class HeldPad : public platform::View {
public:
    explicit HeldPad(Rect frame) : View(frame) {}
    bool handlesTouches() const override { return true; }
    // Ended and cancelled touches are counted apart, which lets the test tell a touch that ran to
    // its end from one the long press took over.
    void touchesEnded() override { ++ended; }
    void touchesCancelled() override { ++cancelled; }
    int ended = 0;
    int cancelled = 0;
};

TEST_F(RunnerSheetTest, HoldKeepsAFingerDownWhileTheClockRunsAndAClickIsATouch) {
    auto pad = std::make_shared<HeldPad>(Rect::make(20, 200, 200, 100));
    pad->setAccessibilityLabel("Pad");
    pad->setTag(77);
    int presses = 0;
    pad->addGestureRecognizer(
        std::make_shared<platform::LongPressGestureRecognizer>([&](platform::LongPressGestureRecognizer& r) {
            // Counts only the Began state, so one hold adds one press, whatever further states the
            // recognizer reports.
            if (r.state() == platform::GestureRecognizerState::Began) ++presses;
        }));
    screen->view()->addSubview(pad);
    EXPECT_NE(session.describe().find("] View \"Pad\" #77\n"), std::string::npos) << session.describe();

    // The numbers are running totals over the rows, not counts for a single hold, so the order of
    // the rows matters.
    struct Hold {
        std::string line;
        int presses;
        int ended;
        int cancelled;
    };
    // The 0.2 second hold is too short for a press and ends normally. The holds of 0.6 and 1
    // second each add a press and a cancelled touch, so ended stays at 1. The pad is named by
    // label, by tag and by its target number, 2.
    for (const Hold& h :
         std::vector<Hold>{{"hold \"Pad\" 0.2", 0, 1, 0}, {"hold #77 0.6", 1, 1, 1}, {"hold 2 1", 2, 1, 2}}) {
        EXPECT_EQ(refusalOf(h.line), "");
        EXPECT_EQ(presses, h.presses) << h.line;
        EXPECT_EQ(pad->ended, h.ended) << h.line;
        EXPECT_EQ(pad->cancelled, h.cancelled) << h.line;
    }
    EXPECT_EQ(firstLineOf("hold \"Go\" 1"), "! nothing happened") << "a button takes no held finger";
    EXPECT_EQ(firstLineOf("hold \"Pad\" -1"), "! hold takes seconds from 0 to 600: -1");

    // A click in the pad's frame is a short touch: ended goes from 1 to 2, while presses stays at
    // the 2 left by the holds.
    EXPECT_TRUE(session.tapAt(Point{100, 250}));
    EXPECT_EQ(pad->ended, 2);
    EXPECT_EQ(presses, 2);
}

// Names the view that the scroll view scales; the photo must be set before a pinch asks for it.
class PinchedPhoto : public platform::ScrollViewDelegate {
public:
    std::shared_ptr<platform::View> photo;
    std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView&) override {
        return photo;
    }
};

TEST_F(RunnerSheetTest, PinchZoomsAScrollViewByItsTag) {
    auto scroll = std::make_shared<platform::ScrollView>(Rect::make(0, 200, 320, 200));
    scroll->setTag(40);
    // The content is as large as the frame at scale 1, so the sizes below follow from the factor
    // alone.
    scroll->setContentSize({320, 200});
    scroll->setMaximumZoomScale(2);
    auto zoom = std::make_shared<PinchedPhoto>();
    zoom->photo = std::make_shared<platform::View>(Rect::make(0, 0, 320, 200));
    scroll->addSubview(zoom->photo);
    scroll->setDelegate(zoom);
    screen->view()->addSubview(scroll);
    takePrinted();
    session.execute("pinch #40 1.5");
    // At 1.5 the content of 320 by 200 becomes 480 by 300.
    EXPECT_NE(takePrinted().find("ScrollView (content 480x300, offset 0,0) (zoom 1.5) #40"),
              std::string::npos);
    // A factor past the maximum is no refusal: the pinch is carried out and the scale stops at 2.
    EXPECT_EQ(refusalOf("pinch #40 4"), "");
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(firstLineOf("pinch #40 0"), "! a pinch's factor is a number above 0, up to 100: 0");
    EXPECT_EQ(firstLineOf("pinch #41 2"), "! not found");
}

TEST_F(RunnerSheetTest, CameraHandsThePickerOnScreenAFileOrCancelsIt) {
    TempDir dir("runner-camera");
    const auto png = dir.path() / "shot.png";
    {
        // Five by three pixels of four bytes each make 60 bytes, all of value 90.
        const platform::Image picture(5, 3, 1.0, std::vector<std::uint8_t>(5 * 3 * 4, 90));
        const auto bytes = platform::pngRepresentation(picture);
        ASSERT_TRUE(bytes);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the camera command reads it.
        std::ofstream(png, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
    std::ofstream(dir.path() / "notes.txt") << "words";

    EXPECT_EQ(firstLineOf("camera cancel"), "! no camera on screen");
    auto picker = std::make_shared<platform::ImagePickerController>();
    auto shots = std::make_shared<CameraShots>();
    picker->setDelegate(shots);
    // Fatal on failure, since every command below needs the picker on screen.
    ASSERT_TRUE(screen->presentViewController(picker, false));
    EXPECT_NE(session.describe().find("Label \"Camera\""), std::string::npos);

    EXPECT_EQ(refusalOf("camera \"" + png.string() + "\""), "");
    // A file that is no picture is still handed over: the command succeeds and the delegate
    // receives a null image. This path is given bare, the one before it in quotes.
    EXPECT_EQ(refusalOf("camera " + (dir.path() / "notes.txt").string()), "");
    EXPECT_EQ(refusalOf("camera cancel"), "");
    EXPECT_EQ(takeLog(shots->calls), (CallLog{"picture 5", "no picture", "cancel"}));
    EXPECT_EQ(firstLineOf("camera " + (dir.path() / "missing.jpg").string()),
              "! no such file: " + (dir.path() / "missing.jpg").string());
    // A folder exists but is refused like a missing file.
    EXPECT_EQ(firstLineOf("camera " + dir.path().string()), "! no such file: " + dir.path().string());
    // The log was emptied by the check above, so an entry here would mean that a refused path had
    // reached the delegate.
    EXPECT_TRUE(shots->calls.empty());
}

}  // namespace
}  // namespace lumora::test
