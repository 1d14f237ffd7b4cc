// The wait box, the in-page spinner, the loading overlay, the screen size
// by orientation, the underlined button and the shell's table cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Helpers/AppDimensions.h"
#include "App/Kit/Widgets/CaptionedActivityView.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/SearchLoadingView.h"
#include "App/Kit/Widgets/TableCells.h"
#include "App/Kit/Widgets/UnderlineButton.h"
#include "App/Kit/Widgets/WidgetClasses.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/TextMeasure.h"
#include "Platform/UI/ViewClassBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/widgets/WidgetsFixture.h"

namespace {

using namespace platform;
using lumora::AppDimensions;
using lumora::test::WidgetsTest;
using platform::DeviceOrientation;
using platform::InterfaceOrientation;

// Checks the smaller widgets one group at a time, each against exact frames, colours and texts,
// with the clock stepped by hand where something fades. Some widgets are made in code and others
// come through the interface loader, for which their class names have to be registered before the
// text is loaded. The loading overlay and the screen sizes have fixtures of their own: one loads
// an overlay for each test, the other puts the device state back afterwards. Where cases share an
// object or the application, they bring it back to a known state themselves.
class RecordingAlertDelegate : public AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView&, int index) override { clicked.push_back(index); }
    void alertViewDidDismissWithButtonIndex(AlertView&, int index) override { dismissed.push_back(index); }
    // Kept apart from the dismissals, because closing the box from code must fill only the other
    // list.
    std::vector<int> clicked;
    std::vector<int> dismissed;
};

// --- wait box ---------------------------------------------------------------

TEST_F(WidgetsTest, WaitBoxSpinsFromTheStartAndClosesAsButtonZero) {
    struct Case {
        const char* name;
        // Button titles to add once the box exists; the spinner's frame has to be the same with
        // none and with two.
        std::vector<std::string> buttons;
    };
    const std::vector<Case> cases = {{"no buttons", {}}, {"buttons added later", {"OK", "Retry"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = std::make_shared<lumora::CustomActivityView>("Please wait", "Loading...");
        auto delegate = std::make_shared<RecordingAlertDelegate>();
        box->setDelegate(delegate);
        for (const auto& b : c.buttons) box->addButtonWithTitle(b);
        ASSERT_TRUE(box->activityView());
        // Checked before the box is shown: the spinner is placed, turning and attached from
        // construction on, not from show().
        EXPECT_EQ(box->activityView()->frame(), Rect::make(125, 80, 30, 30));
        EXPECT_EQ(box->activityView()->style(), ActivityIndicatorStyle::WhiteLarge);
        EXPECT_TRUE(box->activityView()->isAnimating());
        EXPECT_EQ(box->activityView()->superview(), box.get());

        // The message is changed before showing, and the box on screen must carry the new text and
        // not the one it was made with.
        box->setMessage("Saving...");
        box->show();
        ASSERT_EQ(app().topAlert(), box);
        EXPECT_EQ(app().topAlert()->message(), "Saving...");
        box->close();
        // Looked at with no step of the clock between: the box leaves the list of visible alerts
        // during the close itself.
        EXPECT_TRUE(app().visibleAlerts().empty());
        EXPECT_TRUE(delegate->clicked.empty());  // dismissed, not chosen
        // Index 0 is reported even when the box has no button at all, so a delegate cannot take it
        // as proof that a first button exists.
        EXPECT_EQ(delegate->dismissed, std::vector<int>{0});
        box->close();  // not on screen: nothing more
        EXPECT_EQ(delegate->dismissed.size(), 1u);
    }
}

// --- in-page spinner --------------------------------------------------------

TEST_F(WidgetsTest, InPageSpinnerLayoutFollowsItsFrame) {
    // The second frame has an origin other than zero, which must not show up in the children's
    // frames. The third is so low that the spinner starts above the view: 60 / 2 - 35 is -5.
    const std::vector<Rect> frames = {Rect::make(0, 0, 320, 480), Rect::make(10, 20, 768, 300),
                                      Rect::make(0, 0, 100, 60)};
    for (const auto& f : frames) {
        SCOPED_TRACE(std::to_string(f.width()) + "x" + std::to_string(f.height()));
        lumora::CaptionedActivityView view(f);
        EXPECT_EQ(view.backgroundColor(), (Color{0, 0, 0, 255}));
        auto label = view.labelActivity();
        // Both children hang from half the height: at 480 the label starts at 225 and the spinner
        // at 205, so the spinner sits above the text.
        EXPECT_EQ(label->frame(), Rect::make(0, f.height() / 2 - 15, f.width(), 40));
        EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
        EXPECT_EQ(label->numberOfLines(), 2u);
        EXPECT_EQ(label->textColor(), (Color{255, 255, 255, 255}));
        EXPECT_EQ(label->backgroundColor(), (Color{0, 0, 0, 0}));
        EXPECT_TRUE(label->isHidden());
        auto spinner = view.activityIndicator();
        EXPECT_EQ(spinner->frame(), Rect::make(f.width() / 2 - 10, f.height() / 2 - 35, 25, 25));
        EXPECT_EQ(view.viewWithTag(101), spinner.get());
        // Turning already but hidden, so its animating state alone does not tell whether the user
        // sees it.
        EXPECT_TRUE(spinner->isAnimating());
        EXPECT_TRUE(spinner->isHidden());
    }
}

TEST_F(WidgetsTest, InPageSpinnerShowsTextWhileAnimatingAndClearsItOnStop) {
    auto view = std::make_shared<lumora::CaptionedActivityView>(Rect::make(0, 0, 320, 480));
    view->startAnimating("Connecting to the store");
    EXPECT_FALSE(view->activityIndicator()->isHidden());
    EXPECT_TRUE(view->activityIndicator()->isAnimating());
    EXPECT_FALSE(view->labelActivity()->isHidden());
    EXPECT_EQ(view->labelActivity()->text(), "Connecting to the store");

    // Stopping also empties the text, so an old caption cannot appear with the next start.
    view->stopAnimating();
    EXPECT_TRUE(view->activityIndicator()->isHidden());
    EXPECT_FALSE(view->activityIndicator()->isAnimating());
    EXPECT_TRUE(view->labelActivity()->isHidden());
    EXPECT_EQ(view->labelActivity()->text(), "");

    view->startAnimating("Again");
    EXPECT_EQ(view->labelActivity()->text(), "Again");
    EXPECT_TRUE(view->activityIndicator()->isAnimating());
}

// --- views made from interface files ----------------------------------------

// Records when it wakes, and whether the owner's outlet was bound by then.
class WakeRecorder : public View {
public:
    std::string className() const override { return "WakeRecorder"; }
    // Called by the loader. It notes the order by tag and looks through the pointer at that very
    // moment, as a check made after loading could not tell whether the outlet was bound early or
    // late.
    void awakeFromInterface() override {
        order().push_back(tag());
        outletBoundAtWake = owner && *owner;
    }
    // One list for all recorders, made on first use. It outlives a single load, so it has to be
    // cleared before each one that is counted.
    static std::vector<int>& order() {
        static std::vector<int> o;
        return o;
    }
    // Points at the test's own outlet variable and not at a view, so that reading it while waking
    // shows whatever is bound by then.
    std::shared_ptr<View>* owner = nullptr;
    bool outletBoundAtWake = false;
};

TEST_F(WidgetsTest, ViewsWakeAfterTheWholeFileIsBoundChildrenFirst) {
    std::shared_ptr<View> outlet;
    // Static so that the factory below can use it without a capture; it passes the outlet's
    // address to each recorder the loader makes.
    static std::shared_ptr<View>* ownerField = nullptr;
    ownerField = &outlet;
    platform::ViewClassBuilder<WakeRecorder>("WakeRecorder", "View")
        .factory([] {
            auto v = std::make_shared<WakeRecorder>();
            v->owner = ownerField;
            return v;
        })
        .registerIn(platform::ViewClassRegistry::shared());
    WakeRecorder::order().clear();
    InterfaceBindings bindings;
    bindings.bindOutlet("last", &outlet);
    auto loaded = InterfaceLoader::loadText(R"({"objects": [
        {"class": "WakeRecorder", "properties": {"tag": 1}, "children": [
            {"class": "WakeRecorder", "properties": {"tag": 2}},
            {"class": "WakeRecorder", "properties": {"tag": 3}}]},
        {"class": "WakeRecorder", "properties": {"tag": 4}, "outlet": "last"}]})",
                                            bindings);
    ASSERT_TRUE(loaded.ok()) << loaded.error->description;
    // Tags 2 and 3 are the children of 1, so they come before it, and 4 follows as the next object
    // at the top level.
    EXPECT_EQ(WakeRecorder::order(), (std::vector<int>{2, 3, 1, 4}));
    // Even the first view to wake sees the outlet of the last one bound.
    auto first = std::dynamic_pointer_cast<WakeRecorder>(loaded.objects[0]->subviews()[0]);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->outletBoundAtWake);

    // A file that fails wakes nobody.
    WakeRecorder::order().clear();
    // The outlet "nosuch" has no binding, which fails the load; waking therefore has to wait until
    // all binding has succeeded.
    auto broken = InterfaceLoader::loadText(
        R"({"objects": [{"class": "WakeRecorder", "properties": {"tag": 5}, "outlet": "nosuch"}]})",
        bindings);
    EXPECT_FALSE(broken.ok());
    EXPECT_TRUE(WakeRecorder::order().empty());
}

// --- loading overlay --------------------------------------------------------

class SearchLoadingViewTest : public WidgetsTest {
protected:
    // The widget classes are registered before the text is loaded, since the text names
    // SearchLoadingView as a class.
    void SetUp() override {
        WidgetsTest::SetUp();
        lumora::registerWidgetInterfaceClasses();
        // Whatever the file says, the overlay starts hidden and clear.
        InterfaceBindings bindings;
        bindings.bindOutlet("loadingView", &overlay_);
        auto loaded = InterfaceLoader::loadText(R"({"objects": [{"class": "View", "frame": [0, 0, 320, 480],
            "children": [{"class": "SearchLoadingView", "frame": [60, 100, 200, 200], "outlet": "loadingView",
                          "properties": {"hidden": false, "alpha": 1, "backgroundColor": "#FF0000"}}]}]})",
                                                bindings);
        // A fatal failure in the set-up keeps the test body from running, so the tests do not meet
        // an overlay that was never loaded.
        ASSERT_TRUE(loaded.ok()) << loaded.error->description;
        root_ = loaded.objects.front();
    }
    // Adds the comparison itself, which counts as 1 when the class name matches and 0 when it does
    // not.
    std::size_t countOf(const std::string& className) const {
        std::size_t n = 0;
        for (const auto& v : overlay_->subviews()) n += v->className() == className;
        return n;
    }

    // Keeps the view the overlay lies in alive for the length of the test.
    std::shared_ptr<View> root_;
    std::shared_ptr<lumora::SearchLoadingView> overlay_;
};

TEST_F(SearchLoadingViewTest, LoadsHiddenAndTranslucent) {
    ASSERT_TRUE(overlay_);
    EXPECT_TRUE(overlay_->isHidden());
    EXPECT_EQ(overlay_->alpha(), 0);
    // Black at 102 of 255, which is two fifths opaque; the red from the file has to be
    // overwritten.
    EXPECT_EQ(overlay_->backgroundColor(), (Color{0, 0, 0, 102}));
    EXPECT_FALSE(overlay_->loading());
}

TEST_F(SearchLoadingViewTest, StartBuildsLabelAndSpinnerAndFitsTheHeight) {
    // The label is 150 points wide, in bold 16-point text; its height is
    // what the text needs, at most 80.
    const double line = platform::TextMeasure::lineHeight(16, true);
    struct Case {
        const char* name;
        std::string text;
        double lines;  // 0: the cap
    };
    const std::vector<Case> cases = {
        {"one line", "Searching", 1},
        {"two lines", "Searching for printers nearby", 2},
        {"capped at 80", std::string(200, 'x'), 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double labelHeight = 0;
        if (c.lines > 0) {
            // Measured at the label's width of 150 with no limit on lines, then held against the
            // number of lines the case promises. The tolerance is one point for each line.
            labelHeight = platform::TextMeasure::sizeOfText(c.text, 16, 150, 0, true).height;
            EXPECT_NEAR(labelHeight, c.lines * line, c.lines);
        } else if (!c.text.empty()) {
            // Two hundred letters without a space need more than the 80 points allowed. The empty
            // text takes neither branch and keeps a height of 0.
            labelHeight = 80;
        }
        overlay_->startLoading(c.text);
        EXPECT_TRUE(overlay_->loading());
        EXPECT_FALSE(overlay_->isHidden());
        EXPECT_EQ(overlay_->alpha(), 1);
        auto label = overlay_->label();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), c.text);
        // The overlay is 200 wide, so 25 on either side centres a label of 150.
        EXPECT_EQ(label->frame(), Rect::make(25, 92, 150, labelHeight));
        EXPECT_EQ(label->numberOfLines(), 0u);
        EXPECT_TRUE(label->isBold());
        EXPECT_EQ(label->fontSize(), 16);
        EXPECT_EQ(label->textColor(), Color::fromRgb(230, 230, 230));
        auto spinner = overlay_->loadingIndicator();
        ASSERT_TRUE(spinner);
        EXPECT_TRUE(spinner->isAnimating());
        EXPECT_EQ(spinner->style(), ActivityIndicatorStyle::WhiteLarge);
        EXPECT_EQ(spinner->frame().midX(), 100);
        EXPECT_EQ(spinner->frame().minY(), 25);
        // The height follows the text: 92 above the label, the label, and 25 below it. The capped
        // text gives 197 and the empty one 117, while origin and width stay as loaded.
        EXPECT_EQ(overlay_->frame(), Rect::make(60, 100, 200, 92 + labelHeight + 25));
        EXPECT_EQ(overlay_->cornerRadius(), 8);
        // Built anew each time: never a second label or spinner.
        EXPECT_EQ(countOf("Label"), 1u);
        EXPECT_EQ(countOf("ActivityIndicatorView"), 1u);
        // Needed between cases: a start while the overlay is shown is ignored, so the next text
        // would not appear. The 0.3 seconds outlast the fade of 0.2.
        overlay_->stop();
        step(0.3);
    }
}

TEST_F(SearchLoadingViewTest, SecondStartWhileShownKeepsTheText) {
    overlay_->startLoading("Searching");
    auto label = overlay_->label();
    // Ignored as a whole: the same label object remains, not merely the same words.
    overlay_->startLoading("Something else");
    EXPECT_EQ(overlay_->label(), label);
    EXPECT_EQ(overlay_->label()->text(), "Searching");

    overlay_->stop();
    step(0.3);
    overlay_->startLoading("Something else");
    EXPECT_EQ(overlay_->label()->text(), "Something else");
}

TEST_F(SearchLoadingViewTest, StopFadesOutThenHides) {
    overlay_->startLoading("Searching");
    step(1);
    overlay_->stop();
    EXPECT_FALSE(overlay_->loading());
    EXPECT_FALSE(overlay_->loadingIndicator()->isAnimating());
    // The alpha has its final value as soon as the fade starts, so it cannot tell whether the fade
    // is over; the hidden flag does, and it changes only at the end.
    EXPECT_EQ(overlay_->alpha(), 0);
    EXPECT_EQ(overlay_->runningAnimationNames(), std::vector<std::string>{"hideLoading"});
    EXPECT_FALSE(overlay_->isHidden());  // until the fade ends
    // The two steps bring the fade to 0.19 and then 0.21, one on each side of its 0.2 seconds.
    step(0.19);
    EXPECT_FALSE(overlay_->isHidden());
    step(0.02);
    EXPECT_TRUE(overlay_->isHidden());
}

TEST_F(SearchLoadingViewTest, StartRightAfterStopStaysVisible) {
    struct Case {
        const char* name;
        // Both gaps are shorter than the fade, so its hiding step is still to come when the second
        // start is made.
        double gap;  // seconds between stop and the next start
    };
    const std::vector<Case> cases = {{"at once", 0}, {"during the fade", 0.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        overlay_->startLoading("First");
        step(0.5);
        overlay_->stop();
        step(c.gap);
        overlay_->startLoading("Second");
        // Runs past the moment when the first fade would have hidden the overlay, so a hiding step
        // that still fired would be seen here.
        step(1);
        EXPECT_TRUE(overlay_->loading());
        EXPECT_FALSE(overlay_->isHidden());
        EXPECT_EQ(overlay_->alpha(), 1);
        EXPECT_EQ(overlay_->label()->text(), "Second");
        overlay_->stop();
        step(1);
        EXPECT_TRUE(overlay_->isHidden());
    }
}

// --- screen size by orientation ---------------------------------------------

class AppDimensionsTest : public WidgetsTest {
protected:
    // The system version set by the cases is shared state; it is reset here so that it does not
    // reach the next test.
    void TearDown() override {
        platform::DeviceState::reset();
        WidgetsTest::TearDown();
    }
    // The user turns the device until the interface shows the orientation
    // (the interface turns the other way round from a landscape device).
    void turnInterfaceTo(InterfaceOrientation orientation) {
        using D = DeviceOrientation;
        static const std::map<InterfaceOrientation, D> device = {
            {InterfaceOrientation::Portrait, D::Portrait},
            {InterfaceOrientation::PortraitUpsideDown, D::PortraitUpsideDown},
            {InterfaceOrientation::LandscapeRight, D::LandscapeLeft},
            {InterfaceOrientation::LandscapeLeft, D::LandscapeRight},
        };
        // Looks up the device's side for the wanted interface side, the two landscape ones being
        // crossed; at() throws if an orientation is missing from the table.
        app().rotateToDeviceOrientation(device.at(orientation));
        ASSERT_EQ(app().interfaceOrientation(), orientation);
    }
};

TEST_F(AppDimensionsTest, SizeInOrientation) {
    struct Case {
        // Text, because the comparison by parts is what is tested: "10.3" has to count as later
        // than 8, and "7.10" as earlier.
        const char* version;
        InterfaceOrientation orientation;
        bool statusBarHidden;
        Size expected;
    };
    using O = InterfaceOrientation;
    // Screen 320 x 568; the status bar is 320 x 20, so 20 comes off.
    const std::vector<Case> cases = {
        {"7.1", O::Portrait, false, {320, 548}},      {"7.1", O::PortraitUpsideDown, true, {320, 568}},
        {"7.1", O::LandscapeLeft, false, {568, 300}}, {"7.1", O::LandscapeRight, true, {568, 320}},
        {"8.0", O::LandscapeLeft, false, {320, 548}}, {"8.0", O::LandscapeRight, true, {320, 568}},
        {"10.3", O::LandscapeLeft, true, {320, 568}},  // numeric, not text order
        {"7.10", O::LandscapeLeft, true, {568, 320}},
    };
    // Below version 8 a landscape size swaps the sides before the bar comes off: 568 by 320 less
    // 20 gives 568 by 300. From 8 on the bounds are taken as they are, so the same question gives
    // 320 by 548.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " orientation " +
                     std::to_string(static_cast<int>(c.orientation)));
        // Set anew for each case, because the previous one turned the application, and the
        // expected sizes start from an upright screen.
        app().setScreenBounds(Rect::make(0, 0, 320, 568));
        app().setStatusBarHidden(c.statusBarHidden);
        platform::DeviceState::setSystemVersion(c.version);
        EXPECT_EQ(AppDimensions::sizeInOrientation(c.orientation), c.expected);
        // The current size is the application's own orientation's.
        turnInterfaceTo(c.orientation);
        EXPECT_EQ(AppDimensions::statusBarOrientation(), c.orientation);
        // Must agree with the size asked for by name above, now that the application itself has
        // been turned.
        EXPECT_EQ(AppDimensions::currentSize(), c.expected);
    }
}

TEST_F(AppDimensionsTest, StatusBarTakesItsSmallerSide) {
    // A status bar frame laid along a landscape screen is still 20 high.
    app().setScreenBounds(Rect::make(0, 0, 1024, 768));
    // Only 20 comes off the height, 768 - 20 = 748. Taking the bar's long side along this screen
    // would leave a negative height.
    EXPECT_EQ(AppDimensions::sizeInOrientation(InterfaceOrientation::Portrait), (Size{1024, 748}));
}

// --- underlined button ------------------------------------------------------

TEST_F(WidgetsTest, UnderlineRunsAlongTheBottomInTheTitleColour) {
    // Makes the UnderlineButton class known to the loader before the text below names it.
    lumora::registerWidgetInterfaceClasses();
    InterfaceBindings bindings;
    std::shared_ptr<lumora::UnderlineButton> button;
    bindings.bindOutlet("link", &button);
    auto loaded = InterfaceLoader::loadText(
        R"({"objects": [{"class": "UnderlineButton", "frame": [0, 0, 120, 30], "outlet": "link",
                          "properties": {"title": "Terms", "titleColor": "#0096D6"}}]})",
        bindings);
    ASSERT_TRUE(loaded.ok()) << loaded.error->description;
    ASSERT_TRUE(button);
    auto line = button->underline();
    // The line is one point wide and runs at the height less one, 30 - 1 = 29, so it stays inside
    // the button.
    EXPECT_EQ(line.from, (Point{0, 29}));
    EXPECT_EQ(line.to, (Point{120, 29}));
    EXPECT_EQ(line.color, Color::fromRgb(0, 150, 214));
    EXPECT_EQ(line.width, 1);

    // A colour given for the highlighted state reaches the underline only once the button is
    // highlighted; the line is worked out from the current state when asked.
    button->setTitleColorForState(Color::fromRgb(1, 2, 3), ControlStateHighlighted);
    button->setHighlighted(true);
    EXPECT_EQ(button->underline().color, Color::fromRgb(1, 2, 3));
}

// --- table cells ------------------------------------------------------------

TEST_F(WidgetsTest, CellsFromInterfaceFilesGetTheirOutletsAndIdentifiers) {
    // The cell is both the loaded object and the holder of the outlets, so a cell that came back
    // without them would fail in the checks that follow.
    auto small = lumora::HeaderIconSmallCell::cellFromNib();
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->textLabel());
    EXPECT_TRUE(small->icon());
    EXPECT_TRUE(small->backgroundIcon());
    EXPECT_TRUE(small->activiyView());
    EXPECT_EQ(small->reuseIdentifier(), "HeaderIconSmall");
    small->textLabel()->setText("Nearby");
    // The cell takes its spoken label from the text of its label, set just before, and needs no
    // separate call.
    EXPECT_EQ(small->accessibilityLabel(), "Nearby");

    auto big = lumora::HeaderIconBigCell::cellFromNib();
    ASSERT_TRUE(big);
    EXPECT_TRUE(big->textLabel());
    EXPECT_TRUE(big->printerIcon());
    EXPECT_EQ(big->reuseIdentifier(), "HeaderIconBig");

    auto detail = lumora::SectionDetailTextCell::cellFromNib();
    ASSERT_TRUE(detail);
    // The cell's own identifier and the one used for reuse have to agree, or a table asking by the
    // first would not find cells kept under the second.
    EXPECT_EQ(detail->identifier(), "SectionDetailText");
    EXPECT_EQ(detail->reuseIdentifier(), "SectionDetailText");
}

TEST_F(WidgetsTest, CellFromAMissingOrCelllessFileIsNothing) {
    lumora::test::TempDir resources("widgets");
    // The folder exists but is empty, so what is met first is a missing file and not a missing
    // folder.
    std::filesystem::create_directories(resources.path() / "Interfaces");
    useResources(resources.path());
    EXPECT_FALSE(lumora::HeaderIconSmallCell::cellFromNib());  // no file
    // A file without a cell of the class.
    std::ofstream(resources.path() / "Interfaces" / "HeaderIconBigCell.json")
        << R"({"objects": [{"class": "View", "children": [
              {"class": "Label", "outlet": "textLabel"}, {"class": "ImageView", "outlet": "printerIcon"}]}]})";
    EXPECT_FALSE(lumora::HeaderIconBigCell::cellFromNib());
}

TEST_F(WidgetsTest, CodeMadeCellsLayTheGradientAtItsNaturalSize) {
    auto plain = lumora::PlainCell::cell();
    EXPECT_EQ(plain->identifier(), "Plain");
    EXPECT_EQ(plain->reuseIdentifier(), "Plain");
    auto detail = lumora::SectionDetailTextCell::cell();
    EXPECT_EQ(detail->identifier(), "SectionDetailText");
    // Both cells are held as their common base, so one loop can check them; the trace tells them
    // apart by class name.
    for (const std::shared_ptr<TableViewCell>& cell :
         std::vector<std::shared_ptr<TableViewCell>>{plain, detail}) {
        SCOPED_TRACE(cell->className());
        ASSERT_FALSE(cell->subviews().empty());
        // Taken from the end of the subviews, so the gradient has to be the last view the cell
        // adds.
        auto gradient = std::dynamic_pointer_cast<ImageView>(cell->subviews().back());
        ASSERT_TRUE(gradient);
        EXPECT_EQ(gradient->image().name(), "sections_bkg_gradiente_");
        // The shipped picture's natural size, placed at (10, 0).
        EXPECT_EQ(gradient->frame(), Rect::make(10, 0, 310, 44));
    }
}

}  // namespace
