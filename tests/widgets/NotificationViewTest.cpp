// The application-wide banner: kinds, slide-in, timer, close and Cancel;
// one failure told once, by the screen that knows what failed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Window.h"
#include "tests/support/TempDir.h"
#include "tests/widgets/BannerText.h"
#include "tests/widgets/WidgetsFixture.h"

namespace {

using namespace platform;
using lumora::NotificationView;
using lumora::NotificationViewDelegate;
using lumora::NotificationViewType;
using lumora::test::readsWhole;
using lumora::test::TempDir;
using lumora::test::WidgetsTest;

// Shows banners inside a host view on a key window and steps a manual clock across the moments
// where their state changes, so nothing here waits in real time. The fixture builds the host
// afresh for each test, and its helpers load a banner, show it there and tell whether its strip
// still hangs there. Two times run through the tests: a timer of five seconds, then a slide of
// half a second, after which the strip leaves its host. A banner stops being visible when the
// slide away begins, so visibility and presence in the host are checked apart. Cases that share a
// host close their banner and step past the slide before the next one starts.
class CountingDelegate : public NotificationViewDelegate {
public:
    void onCancel() override { ++cancels; }
    int cancels = 0;
};

class NotificationViewTest : public WidgetsTest {
protected:
    // The base set-up has to come first: it provides the application whose key window takes the
    // host, and the resources folder the interface files are read from.
    void SetUp() override {
        WidgetsTest::SetUp();
        host_ = std::make_shared<View>(Rect::make(0, 0, 320, 480));
        app().keyWindow()->addSubview(host_);
    }

    // Calling view() loads the interface file at once, so a test can reach the outlets and give
    // them known values before the banner is first shown.
    static std::shared_ptr<NotificationView> progressBanner() {
        auto banner = std::make_shared<NotificationView>(NotificationView::kProgressInterface);
        banner->view();
        return banner;
    }
    // Goes through the static entry, which makes the banner itself and hands it back; the empty
    // braces are an expired delegate, as these tests need none.
    std::shared_ptr<NotificationView> show(const std::string& text, NotificationViewType type, bool timer) {
        return NotificationView::showNotificationTypeWithTimerDelegateShowView(text, type, timer, {}, host_);
    }
    // Asks isViewLoaded() first because view() would load the interface, and a mere question would
    // then change the banner under test. The superview is compared with this one host, so a strip
    // lying on another view counts as absent.
    bool inHost(NotificationView& banner) const {
        return banner.isViewLoaded() && banner.view()->superview() == host_.get();
    }

    std::shared_ptr<View> host_;
};

TEST_F(NotificationViewTest, InterfaceFilesLoadWithTheirOutlets) {
    // Both files run through the same checks; the trace names the one that failed.
    for (const char* name : {NotificationView::kPlainInterface, NotificationView::kProgressInterface}) {
        SCOPED_TRACE(name);
        auto banner = std::make_shared<NotificationView>(name);
        banner->view();
        // An assertion rather than an expectation: after a failed load the outlets below would say
        // nothing more than this error does.
        ASSERT_FALSE(banner->interfaceError()) << banner->interfaceError()->description;
        EXPECT_TRUE(banner->notificationLabel());
        EXPECT_TRUE(banner->backgroundImageView());
        EXPECT_TRUE(banner->iconView());
        EXPECT_TRUE(banner->activityView());
        // Made a std::string so that the characters are compared, not the addresses of two
        // literals.
        const bool progress = std::string(name) == NotificationView::kProgressInterface;
        // The bar, its label and the Cancel button must be bound in the progress interface and
        // stay null in the plain one, so code handling either kind has to test them first.
        EXPECT_EQ(static_cast<bool>(banner->progressView()), progress);
        EXPECT_EQ(static_cast<bool>(banner->progressLabel()), progress);
        EXPECT_EQ(static_cast<bool>(banner->cancelButton()), progress);
        EXPECT_FALSE(banner->visible());
    }
}

TEST_F(NotificationViewTest, EachKindSetsItsImagesAndIndicators) {
    struct Case {
        // A plain int, so that the table can also hold -1 and 42, which name no kind; the cast at
        // the call turns them into the enum. Those two must leave pictures and indicators alone,
        // just as 6 does.
        int type;
        const char* background;  // "preset": unchanged
        const char* icon;
        bool iconHidden;
        bool spinning;
        bool progressReset;  // progress back to 0 and shown
    };
    const std::vector<Case> cases = {
        {0, "notifications_PROC_", "icon_info_", false, false, false},
        {1, "notifications_GREENCARD_", "KV_Icon_normal_", false, false, false},
        {2, "notifications_PROC_", "preset", true, true, false},
        {3, "notifications_ALERT_", "KV_Icon_alerta_", false, false, false},
        {4, "notifications_CRITICAL_", "KV_Icon_error_", false, false, false},
        {5, "notifications_PROC_tall_", "preset", false, false, true},
        {6, "preset", "preset", false, false, false},
        {-1, "preset", "preset", false, false, false},
        {42, "preset", "preset", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        auto banner = progressBanner();
        // Every value a kind might touch first gets a recognisable one, so "unchanged" can be told
        // from "set". For kind 2 the icon keeps "preset" but is hidden while the spinner turns;
        // for kind 5 the bar goes from 0.7 and hidden to 0 and shown.
        banner->backgroundImageView()->setImageNamed("preset");
        banner->iconView()->setImageNamed("preset");
        banner->progressView()->setProgress(0.7);
        banner->progressView()->setHidden(true);
        banner->showTypeWithTimerDelegateShowView("Sending", static_cast<NotificationViewType>(c.type), false,
                                                  {}, host_);

        // The text is set for each row, even those whose number names no kind.
        EXPECT_EQ(banner->notificationLabel()->text(), "Sending");
        EXPECT_EQ(banner->backgroundImageView()->image().name(), c.background);
        EXPECT_EQ(banner->iconView()->image().name(), c.icon);
        EXPECT_EQ(banner->iconView()->isHidden(), c.iconHidden);
        EXPECT_EQ(banner->activityView()->isAnimating(), c.spinning);
        EXPECT_DOUBLE_EQ(banner->progressView()->progress(), c.progressReset ? 0.0 : 0.7);
        EXPECT_EQ(banner->progressView()->isHidden(), !c.progressReset);
        // Closing starts the half-second slide and the full second lets it end, so the next row
        // finds the host empty.
        banner->close();
        step(1);
    }
}

TEST_F(NotificationViewTest, PicturesComeFromTheResourcesAndMissingOnesKeepTheirNames) {
    // The project's own pictures: the 2x file on the 2x screen.
    auto banner = show("Saved", NotificationViewType::Success, false);
    // The plain banner is 60 high and the host 320 wide, so a picture of 320 by 60 covers the
    // strip exactly.
    const auto& image = banner->backgroundImageView()->image();
    EXPECT_EQ(image.name(), "notifications_GREENCARD_");
    ASSERT_TRUE(image.image());
    EXPECT_EQ(image.image()->scale(), 2.0);
    EXPECT_EQ(image.size(), (Size{320, 60}));
    banner->close();
    step(1);
    // Resources with the interface files but no pictures: the image views
    // still carry the names, measure nothing, and say what is missing.
    TempDir bare("no-pictures");
    // With no options given, the copy takes the files lying directly in the folder and does not go
    // down into folders below it.
    std::filesystem::copy(std::filesystem::path(LUMORA_SOURCE_RESOURCES) / "Interfaces",
                          bare.path() / "Interfaces");
    // Has to come before the next banner is made, since that one reads its interface and pictures
    // from the folder set here.
    useResources(bare.path());
    auto plain = show("Saved", NotificationViewType::Success, false);
    const auto& missing = plain->backgroundImageView()->image();
    EXPECT_EQ(missing.name(), "notifications_GREENCARD_");
    EXPECT_FALSE(missing.image());
    EXPECT_EQ(missing.size(), (Size{0, 0}));
    // The name alone would look the same as in the first half; the description is where a missing
    // picture can be told from a loaded one.
    EXPECT_NE(plain->view()->describe().find("image=notifications_GREENCARD_ (missing)"), std::string::npos);
}

TEST_F(NotificationViewTest, SlidesUpFromBelowTheBottomEdgeOnTop) {
    // The hosts differ in width, height and origin, and the height is the one each interface gives
    // a short message: 60 plain, 90 with progress.
    struct Case {
        const char* name;
        Rect host;
        const char* interfaceName;
        double height;
    };
    const std::vector<Case> cases = {
        {"phone, plain", Rect::make(0, 0, 320, 480), NotificationView::kPlainInterface, 60},
        {"tablet, plain", Rect::make(0, 64, 768, 960), NotificationView::kPlainInterface, 60},
        {"phone, progress", Rect::make(0, 0, 320, 568), NotificationView::kProgressInterface, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_->setFrame(c.host);
        // A sibling already in the host makes the check on the last subview mean something: in an
        // empty host the banner would be last wherever it was inserted.
        auto other = std::make_shared<View>(Rect::make(0, 0, 10, 10));
        host_->addSubview(other);
        auto banner = std::make_shared<NotificationView>(c.interfaceName);
        banner->showTypeWithTimerDelegateShowView("Hello", NotificationViewType::Information, false, {},
                                                  host_);

        EXPECT_TRUE(banner->visible());
        EXPECT_EQ(host_->subviews().back(), banner->view());
        // Its bottom edge meets the host's bottom edge, as wide as the host.
        EXPECT_EQ(banner->view()->frame(),
                  Rect::make(0, c.host.height() - c.height, c.host.width(), c.height));
        EXPECT_EQ(banner->view()->runningAnimationNames(), std::vector<std::string>{"animationNotification"});
        // One step just short of the half second and one just past it, 0.49 and then 0.51 in all,
        // pin down the length of the slide.
        step(0.49);
        EXPECT_FALSE(banner->view()->runningAnimationNames().empty());
        step(0.02);
        EXPECT_TRUE(banner->view()->runningAnimationNames().empty());
        banner->close();
        // The host is shared by the cases, so the sibling goes too, or the next case would start
        // with it still there.
        other->removeFromSuperview();
        step(1);
        EXPECT_FALSE(inHost(*banner));
    }
}

// A message is read whole at the banner's font size: one that needs more
// lines than the label holds makes the banner taller by what the label
// lacks, its picture and what lies below the label (the progress bar) going
// along; shown again with a short message, it is as tall as it was made.
TEST_F(NotificationViewTest, AMessageIsReadWholeTheBannerGrowingForIt) {
    const std::string location =
        "Location services are off for Lumora. Turn them on in Settings to find printers near you.";
    const std::string longer =
        "The print service did not answer in time. Check that the device is connected to the Internet and "
        "try again; your files are kept on the device and nothing was sent to the printer.";
    struct Case {
        const char* name;
        double width;
        const char* interfaceName;
        std::string message;
        // Judged against the height the file gives. The same long message is taller at 320 points
        // but not at 768, where the wider label needs fewer lines.
        bool taller;  // than the interface makes it
    };
    const std::vector<Case> cases = {
        {"phone, short", 320, NotificationView::kPlainInterface, "Done", false},
        {"phone, three lines", 320, NotificationView::kPlainInterface, location, false},
        {"phone, long", 320, NotificationView::kPlainInterface, longer, true},
        {"tablet, long", 768, NotificationView::kPlainInterface, longer, false},
        {"phone, progress, long", 320, NotificationView::kProgressInterface, longer, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_->setFrame(Rect::make(0, 0, c.width, 480));
        auto banner = std::make_shared<NotificationView>(c.interfaceName);
        // Taken before the first show, while the strip still has the height from its file; both
        // later comparisons rest on it.
        const double made = banner->view()->frame().height();
        // The distance from the bar's top to the strip's foot. It must come out the same after
        // growing, which shows that the bar moved down by the added height instead of staying
        // where the text now runs.
        const double barGap = banner->progressView() ? made - banner->progressView()->frame().minY() : 0;
        banner->showTypeWithTimerDelegateShowView(c.message, NotificationViewType::Information, false, {},
                                                  host_);
        step(NotificationView::kSlideSeconds + 0.1);
        EXPECT_TRUE(readsWhole(*banner));
        const Rect strip = banner->view()->frame();
        EXPECT_EQ(strip.height() > made, c.taller) << strip.height();
        // The foot stays on the host's lower edge at 480, so the added height has to go upwards.
        EXPECT_EQ(strip.maxY(), 480);
        EXPECT_EQ(banner->backgroundImageView()->frame().height(), strip.height());
        if (banner->progressView()) {
            EXPECT_EQ(strip.height() - banner->progressView()->frame().minY(), barGap);
            EXPECT_GE(banner->progressView()->frame().minY(), banner->notificationLabel()->frame().maxY());
        }
        // Shown again without a close between, so the height has to be worked out from the made
        // height and not from the grown one. A plain strip returns to 60 high at y 420.
        banner->showTypeWithTimerDelegateShowView("Done", NotificationViewType::Information, false, {},
                                                  host_);
        step(NotificationView::kSlideSeconds + 0.1);
        EXPECT_EQ(banner->view()->frame(), Rect::make(0, 480 - made, c.width, made));
        banner->close();
        step(1);
    }
}

TEST_F(NotificationViewTest, TimerSlidesItAwayAfterFiveSecondsThenItIsRemoved) {
    auto banner = show("Done", NotificationViewType::Success, true);
    const Rect shown = banner->view()->frame();
    // The clock counts from the show, slide-in included: 4.9 is just before the timer ends and the
    // strip is still whole.
    step(4.9);
    EXPECT_TRUE(banner->visible());
    EXPECT_TRUE(inHost(*banner));

    step(0.15);  // 5.05: sliding away
    EXPECT_FALSE(banner->visible());
    EXPECT_TRUE(inHost(*banner));
    // The frame jumps to its end value when the slide starts: on this host the strip goes from y
    // 420 to y 480, just out of sight, while the animation covers the way.
    EXPECT_EQ(banner->view()->frame(), shown.offsetBy(0, shown.height()));
    EXPECT_EQ(banner->view()->runningAnimationNames(),
              std::vector<std::string>{"animationNotificationRemove"});

    step(0.5);  // 5.55: the slide ended
    EXPECT_FALSE(inHost(*banner));
}

TEST_F(NotificationViewTest, ABannerNobodyKeepsStillLeavesOnItsTimer) {
    // The returned pointer is a temporary that dies at the end of this statement, so the check
    // below proves that something other than the caller keeps the banner alive.
    std::weak_ptr<NotificationView> weak = show("Done", NotificationViewType::Information, true);
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(host_->subviews().size(), 1u);
    // Six seconds cover the timer and the slide, 5.5 in all. By then the strip has to be out of
    // the host and the banner itself released, so nothing may hold on to it past its removal.
    step(6);
    EXPECT_TRUE(host_->subviews().empty());
    EXPECT_TRUE(weak.expired());
}

TEST_F(NotificationViewTest, WithoutTimerItStaysUntilClose) {
    auto banner = show("Working", NotificationViewType::Working, false);
    // Twelve times the timer's length, so a timer started in spite of the false flag would have
    // taken the banner away.
    step(60);
    EXPECT_TRUE(banner->visible());
    EXPECT_TRUE(inHost(*banner));

    banner->close();
    EXPECT_FALSE(banner->visible());  // at once
    EXPECT_TRUE(inHost(*banner));     // the slide is still running
    step(0.49);
    EXPECT_TRUE(inHost(*banner));
    step(0.02);
    EXPECT_FALSE(inHost(*banner));
}

// The first is due out at 5.5 and the second, shown at 2, at 7.5. The stops at 5.6 and 7.6 each
// lie just after one of these, so a timer shared by the two, or restarted by the second, would
// show.
TEST_F(NotificationViewTest, TwoBannersOnOneViewLeaveEachOnItsOwnTimer) {
    auto first = show("First", NotificationViewType::Information, true);
    step(2);
    auto second = show("Second", NotificationViewType::Alert, true);
    ASSERT_EQ(host_->subviews().size(), 2u);
    EXPECT_EQ(host_->subviews()[0], first->view());
    EXPECT_EQ(host_->subviews()[1], second->view());  // the later one on top
    EXPECT_TRUE(first->visible());
    EXPECT_TRUE(second->visible());

    step(3.6);  // 5.6
    EXPECT_FALSE(inHost(*first));
    EXPECT_TRUE(inHost(*second));
    EXPECT_TRUE(second->visible());
    step(2);  // 7.6
    EXPECT_FALSE(inHost(*second));
}

// The shell's notice of a failed connection on the navigation's view, and
// the screen's own banner on a view inside it, in either order; twins of
// either on one view.
TEST_F(NotificationViewTest, OneFailureIsToldOnceByTheScreensOwnBanner) {
    const std::string failed = "Connection error. Please try again.";
    // The screen lies inside the host, so the notice on the host and the banner on the screen are
    // on different views of one tree; that is how one failure could be told twice.
    auto screen = std::make_shared<View>(Rect::make(0, 0, 320, 431));
    host_->addSubview(screen);
    // The shell's entry returns null when it shows nothing, which the cases use to tell a
    // swallowed notice from a shown one.
    auto general = [&](const std::string& text) {
        return NotificationView::showGeneralNotificationTypeWithTimerShowView(
            text, NotificationViewType::Error, true, host_);
    };
    // The screen's entry hands back a banner even for a repeated message, so a case can compare
    // pointers to see that the first one was used again.
    auto own = [&](const std::string& text, NotificationViewType type = NotificationViewType::Error) {
        return NotificationView::showNotificationTypeWithTimerDelegateShowView(text, type, true, {}, screen);
    };
    // Reads the texts in the order visibleBanners() gives them; the expected lists depend on that
    // order as well as on the words.
    auto texts = [] {
        std::vector<std::string> shown;
        for (const auto& banner : NotificationView::visibleBanners())
            shown.push_back(banner->notificationLabel()->text());
        return shown;
    };
    using Texts = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void()> show;
        Texts visible;
    };
    const Case cases[] = {
        {"the shell's notice, then the screen's banner",
         [&] {
             ASSERT_TRUE(general(failed));
             step(0.1);
             own(failed);
         },
         {failed}},
        {"the screen's banner, then the shell's notice",
         [&] {
             own(failed);
             step(0.1);
             EXPECT_FALSE(general(failed));
         },
         {failed}},
        {"a screen's error in other words still ends the notice",
         [&] {
             ASSERT_TRUE(general("The connection timed out. Please try again."));
             own(failed);
         },
         {failed}},
        {"the screen told twice",
         [&] {
             auto first = own(failed);
             step(0.1);
             EXPECT_EQ(own(failed), first);
         },
         {failed}},
        {"the screen told again as its banner's time runs out",
         [&] {
             auto first = own(failed);
             // The second telling comes at 4.8 of 5 seconds. The steps after it bring the clock to
             // 6.4, past the first deadline but short of the new one at 9.8, so the banner is
             // still listed only if its time began anew.
             step(NotificationView::kTimerSeconds - 0.2);
             EXPECT_EQ(own(failed), first);
             // It stays its full time from the second telling.
             step(1);
         },
         {failed}},
        {"the shell told twice",
         [&] {
             ASSERT_TRUE(general(failed));
             EXPECT_FALSE(general(failed));
         },
         {failed}},
        // Different news is not one failure: both stay, as before.
        {"two notices of the shell in other words",
         [&] {
             ASSERT_TRUE(general(failed));
             ASSERT_TRUE(general("The connection timed out. Please try again."));
         },
         {failed, "The connection timed out. Please try again."}},
        {"a screen's information beside the notice",
         [&] {
             ASSERT_TRUE(general(failed));
             own("Your print job was created.", NotificationViewType::Information);
         },
         {failed, "Your print job was created."}},
        {"the screen's banner in words of another kind",
         [&] {
             // Equal words do not make one failure when the kinds differ: an alert and an error
             // with the same text stay as two.
             own(failed, NotificationViewType::Alert);
             own(failed);
         },
         {failed, failed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An assertion that fails inside the lambda leaves only the lambda, so the checks below
        // still run for that case.
        c.show();
        step(0.6);
        EXPECT_EQ(texts(), c.visible);
        // Long enough for the latest deadline of the table, so each case starts with no banner
        // left over from the one before.
        step(6);
        EXPECT_TRUE(NotificationView::visibleBanners().empty());
        EXPECT_TRUE(host_->subviews().size() == 1 && host_->subviews()[0] == screen) << "every strip left";
        EXPECT_TRUE(screen->subviews().empty());
    }

    // A screen's banner on a view that is not on screen tells nobody: the
    // notice stays.
    auto away = std::make_shared<View>(Rect::make(0, 0, 320, 431));
    ASSERT_TRUE(general(failed));
    NotificationView::showNotificationTypeWithTimerDelegateShowView(failed, NotificationViewType::Error, true,
                                                                    {}, away);
    step(0.6);
    EXPECT_EQ(texts(), (Texts{failed, failed}));
    step(6);
}

// Among banners the newest stands in front, whichever view holds each: a
// screen's banner shown while the application's notice lies on the
// container's view in front of the screen is laid over the screen on that
// view, in front of the notice; told again, it is answered, not stacked;
// and it goes with the screen's view when that leaves, to leave there on its
// own timer. With nothing in front, it lies on the screen's own view. On a
// tablet's turn it follows the screen's foot, not the container's.
TEST_F(NotificationViewTest, TheNewestBannerStandsInFrontWhicheverViewHoldsIt) {
    app().setDeviceProfile(*DeviceState::profileNamed("tablet"));
    // Placed away from the host's edges, with its foot at 20 + 400 = 420 against the host's 480,
    // so the two possible places for a strip can be told apart.
    auto screen = std::make_shared<View>(Rect::make(0, 20, 320, 400));
    host_->addSubview(screen);
    const auto onScreen = [&](const std::string& text, NotificationViewType type) {
        return NotificationView::showNotificationTypeWithTimerDelegateShowView(text, type, true, {}, screen);
    };
    auto alone = onScreen("Your print job was created.", NotificationViewType::Success);
    EXPECT_EQ(alone->view()->superview(), screen.get());
    // Takes the lone banner away first, so the next part starts with only the screen in the host.
    step(NotificationView::kTimerSeconds + 1);

    ASSERT_TRUE(NotificationView::showGeneralNotificationTypeWithTimerShowView(
        "Connection error. Please try again.", NotificationViewType::Error, true, host_));
    step(1);
    auto own = onScreen("Sending your files again...", NotificationViewType::Information);
    EXPECT_EQ(host_->subviews().back(), own->view()) << "the notice lies over it";
    // In the host's coordinates: the screen's foot at 420 less the height of 60 gives y 360. The
    // host's own foot would have given 420.
    EXPECT_EQ(own->view()->frame(), Rect::make(0, 360, 320, 60)) << "not over the screen's foot";
    EXPECT_EQ(onScreen("Sending your files again...", NotificationViewType::Information), own);
    auto later = onScreen("Your files were sent.", NotificationViewType::Success);
    EXPECT_EQ(host_->subviews().back(), later->view());
    // The screen, the notice and two banners: the repeated message added no fifth view.
    ASSERT_EQ(host_->subviews().size(), 4u);
    // The frame changes before the turn is announced, and the banner takes the new one over: the
    // foot is now 20 + 380 = 400, so y is 340, and both x and width follow the screen.
    screen->setFrame(Rect::make(10, 20, 280, 380));
    app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft);
    step(0.1);
    EXPECT_EQ(own->view()->frame(), Rect::make(10, 340, 280, 60));

    step(1);
    screen->removeFromSuperview();
    EXPECT_EQ(host_->subviews().size(), 1u) << "the notice alone stays";
    // Both banners move over in their old order, and the frame is now in the screen's coordinates:
    // 380 - 60 gives y 320, with x back at 0.
    ASSERT_EQ(screen->subviews().size(), 2u);
    EXPECT_EQ(screen->subviews()[0], own->view());
    EXPECT_EQ(screen->subviews()[1], later->view());
    EXPECT_EQ(own->view()->frame(), Rect::make(0, 320, 280, 60));
    // The screen's banners were shown 1.1 seconds before the removal, so five more seconds pass
    // their 5.5 only if their timers kept running through the move.
    step(NotificationView::kTimerSeconds);
    EXPECT_TRUE(screen->subviews().empty());
    EXPECT_TRUE(host_->subviews().empty());
}

TEST_F(NotificationViewTest, ShownAgainWhileSlidingAwayItStays) {
    struct Case {
        const char* name;
        // All three lie before the slide ends at 0.5, so the removal waiting at its end is still
        // pending when the banner is shown again.
        double reshowAfter;  // seconds after close
    };
    const std::vector<Case> cases = {{"at once", 0}, {"half way", 0.25}, {"just before the end", 0.49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto banner = progressBanner();
        banner->showTypeWithTimerDelegateShowView("Uploading", NotificationViewType::Progress, false, {},
                                                  host_);
        step(1);
        banner->close();
        step(c.reshowAfter);
        banner->showTypeWithTimerDelegateShowView("Uploading", NotificationViewType::Progress, false, {},
                                                  host_);
        // Well past the end of the abandoned slide: had its removal still taken effect, the strip
        // would be gone by now.
        step(2);
        EXPECT_TRUE(banner->visible());
        EXPECT_TRUE(inHost(*banner));
        EXPECT_EQ(banner->view()->frame().maxY(), host_->frame().height());
        banner->close();
        step(1);
        EXPECT_FALSE(inHost(*banner));
        // Closed and removed, it can be shown again.
        banner->showTypeWithTimerDelegateShowView("Again", NotificationViewType::Progress, false, {}, host_);
        EXPECT_TRUE(inHost(*banner));
        banner->close();
        step(1);
    }
}

// The timer belongs to the show that started it and runs on through a close and a later show
// without one. The steps add up to 4.9 and then 5.1 since the first show, so "Two" goes away
// although it asked for no timer.
TEST_F(NotificationViewTest, CloseDoesNotStopTheTimerOfAnEarlierShow) {
    auto banner = progressBanner();
    banner->showTypeWithTimerDelegateShowView("One", NotificationViewType::Progress, true, {}, host_);
    step(1);
    banner->close();
    step(1);
    EXPECT_FALSE(inHost(*banner));
    banner->showTypeWithTimerDelegateShowView("Two", NotificationViewType::Progress, false, {}, host_);
    step(2.9);  // 4.9 since the first show
    EXPECT_TRUE(banner->visible());
    step(0.2);  // the first show's timer ended
    EXPECT_FALSE(banner->visible());
    step(0.5);
    EXPECT_FALSE(inHost(*banner));
}

TEST_F(NotificationViewTest, AbsentViewShowsNothing) {
    EXPECT_EQ(NotificationView::showNotificationTypeWithTimerDelegateShowView(
                  "Hi", NotificationViewType::Error, true, {}, nullptr),
              nullptr);
    auto banner = std::make_shared<NotificationView>(NotificationView::kProgressInterface);
    // The method on an existing banner has nothing to return, so its effects are checked instead:
    // no interface loaded, no animation started, and after ten seconds no timer that acted.
    banner->showTypeWithTimerDelegateShowView("Hi", NotificationViewType::Progress, true, {}, nullptr);
    EXPECT_FALSE(banner->visible());
    EXPECT_FALSE(banner->isViewLoaded());
    EXPECT_EQ(View::runningAnimationCount(), 0u);
    step(10);
    EXPECT_FALSE(banner->visible());
    EXPECT_TRUE(host_->subviews().empty());
}

TEST_F(NotificationViewTest, CancelTellsOnlyTheDelegateSetWithSetDelegate) {
    struct Case {
        const char* name;
        // This and the next flag keep apart the two ways a delegate can reach the banner; only the
        // one given through setDelegate is told.
        bool setDelegate;
        bool passToShow;
        bool dropDelegate;
        int cancels;
    };
    const std::vector<Case> cases = {
        {"set with setDelegate", true, false, false, 1},
        {"only passed to show: not used", false, true, false, 0},
        {"no delegate", false, false, false, 0},
        {"delegate gone", true, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<CountingDelegate>();
        auto banner = progressBanner();
        if (c.setDelegate) banner->setDelegate(delegate);
        // Stays empty unless the case asks for it, and an empty weak pointer stands for no
        // delegate in the call below.
        std::weak_ptr<NotificationViewDelegate> passed;
        if (c.passToShow) passed = delegate;
        banner->showTypeWithTimerDelegateShowView("Printing", NotificationViewType::Progress, false, passed,
                                                  host_);
        // Read only when the delegate was kept. When it is dropped the object is gone, and what
        // the case proves is that the tap passes without reaching it.
        CountingDelegate* counter = delegate.get();
        int cancels = 0;
        if (c.dropDelegate) {
            delegate.reset();
        }
        // The button reports the tap as handled whether or not anybody is listening.
        EXPECT_TRUE(banner->cancelButton()->handleTap());
        if (!c.dropDelegate) cancels = counter->cancels;
        EXPECT_EQ(cancels, c.cancels);
        banner->close();
        step(1);
    }
}

TEST_F(NotificationViewTest, CancelAfterTheBannerIsGoneDoesNothing) {
    auto delegate = std::make_shared<CountingDelegate>();
    auto banner = progressBanner();
    banner->setDelegate(delegate);
    banner->showTypeWithTimerDelegateShowView("Printing", NotificationViewType::Progress, false, {}, host_);
    auto button = banner->cancelButton();
    banner.reset();  // the host still holds the strip and its button
    EXPECT_TRUE(button->handleTap());
    EXPECT_EQ(delegate->cancels, 0);
}

TEST_F(NotificationViewTest, CancelTitleIsLocalised) {
    TempDir resources("widgets");
    std::filesystem::copy(std::filesystem::path(LUMORA_SOURCE_RESOURCES) / "Interfaces",
                          resources.path() / "Interfaces");
    // The unnamed stream is closed at the end of the statement, so the whole file is on disk
    // before the table is read again.
    std::ofstream(resources.path() / "Localizable.json") << R"({"Cancel": "Abbrechen"})";
    std::ofstream(resources.path() / "Empty.json") << "{}";
    useResources(resources.path());
    // Comes after the folder is switched and before the banner is made, because the title is
    // looked up while the interface loads.
    ASSERT_TRUE(LocalizationTable::shared().reload());

    auto banner = progressBanner();
    EXPECT_EQ(banner->cancelButton()->currentTitle(), "Abbrechen");
    EXPECT_TRUE(banner->cancelButton()->titleLabel().adjustsFontSizeToFitWidth());
    // The table is shared by the whole process; loading an empty one takes the German title out
    // again before other tests run.
    LocalizationTable::shared().loadFromFile(resources.path() / "Empty.json");
}

}  // namespace
