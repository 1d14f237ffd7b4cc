// The application object: alerts answered through it, the top screen, its
// state and the records it keeps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/support/StoreFaults.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;

// Drives the shared application object through user input and state changes, and checks what it
// reports back. Most tests put a screen, an alert or an overlay in place, act through ScreenInput,
// and compare the InputResult with a log that handlers or delegates filled. AlertLog and the state
// recorder further down turn callbacks into lines of text, so one comparison of vectors proves
// which calls came and in what order. The two death tests at the end use no fixture; they expect
// the process to stop when the screen layer is used from a worker thread.
class AlertLog : public AlertViewDelegate {
public:
    std::vector<std::string> log;
    // When set, the click callback dismisses the alert itself, calling back into it while the
    // click is still being handled.
    bool dismissOnClick = false;
    void alertViewClickedButtonAtIndex(AlertView& a, int i) override {
        // Logged before the dismissal, which reaches the will and did callbacks from inside this
        // one; otherwise the click would be listed last.
        log.push_back("clicked " + std::to_string(i));
        if (dismissOnClick) a.dismissWithClickedButtonIndex(i, false);
    }
    void alertViewWillDismissWithButtonIndex(AlertView&, int i) override {
        log.push_back("will " + std::to_string(i));
    }
    void alertViewDidDismissWithButtonIndex(AlertView&, int i) override {
        log.push_back("did " + std::to_string(i));
    }
};

class ApplicationTest : public UiTest {};

// Two alerts with different button layouts share one delegate. Only the front one can be answered:
// "Yes" belongs to the warning and is not found while the information alert lies over it.
TEST_F(ApplicationTest, AlertsAreListedAndAnsweredFrontFirst) {
    auto delegate = std::make_shared<AlertLog>();
    auto warning =
        std::make_shared<AlertView>("Warning", "hint71", delegate, "Yes", std::vector<std::string>{"No"});
    auto info = std::make_shared<AlertView>("Information", "hint30", delegate, std::nullopt,
                                            std::vector<std::string>{"Dismiss"});
    // The cancel button, when there is one, takes index 0 and moves the others up, so "Yes" is 0
    // and "No" is 1. Without it the cancel index is -1 and the others start at 0.
    EXPECT_EQ(warning->cancelButtonIndex(), 0);
    EXPECT_EQ(warning->firstOtherButtonIndex(), 1);
    EXPECT_EQ(info->cancelButtonIndex(), -1);
    EXPECT_EQ(info->firstOtherButtonIndex(), 0);

    warning->show();
    info->show();
    info->show();  // already on screen
    ASSERT_EQ(app().visibleAlerts().size(), 2u);
    EXPECT_EQ(app().topAlert(), info);
    // Alerts are described from back to front, so the one that topAlert() returns comes last.
    EXPECT_EQ(app().describeScreen(),
              "AlertView \"Warning\" \"hint71\" buttons=[\"Yes\", \"No\"]\n"
              "AlertView \"Information\" \"hint30\" buttons=[\"Dismiss\"]\n");

    // The steps build on each other: each acts on the alerts the one before left, and left is the
    // number still visible afterwards. Changing their order changes the expected results.
    struct Step {
        const char* name;
        InputResult (*choose)();
        InputResult result;
        std::vector<std::string> log;
        std::size_t left;
    };
    const std::vector<Step> steps = {
        {"a button the front alert lacks",
         [] { return ScreenInput::chooseAlertButton("Yes"); },
         InputResult::NotFound,
         {},
         2},
        {"out of range", [] { return ScreenInput::chooseAlertButton(3); }, InputResult::NotFound, {}, 2},
        {"the front alert's button",
         [] { return ScreenInput::chooseAlertButton("Dismiss"); },
         InputResult::Done,
         {"clicked 0", "will 0", "did 0"},
         1},
        {"then the one below",
         [] { return ScreenInput::chooseAlertButton(1); },
         InputResult::Done,
         {"clicked 1", "will 1", "did 1"},
         0},
        {"no alert left", [] { return ScreenInput::chooseAlertButton(0); }, InputResult::NotFound, {}, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // Cleared so that each step is compared with its own callbacks alone; a choice that finds
        // no button must leave the log empty.
        delegate->log.clear();
        EXPECT_EQ(s.choose(), s.result);
        EXPECT_EQ(delegate->log, s.log);
        EXPECT_EQ(app().visibleAlerts().size(), s.left);
    }
    EXPECT_FALSE(info->isShowing());
}

// The alert is already dismissed by the time the click callback returns. The dismissal that
// normally follows a click must then do nothing, or "will 0" and "did 0" would appear twice.
TEST_F(ApplicationTest, ADelegateThatDismissesInItsClickIsToldOnce) {
    auto delegate = std::make_shared<AlertLog>();
    delegate->dismissOnClick = true;
    auto alert =
        std::make_shared<AlertView>("Error", "Unable to print", delegate, "OK", std::vector<std::string>{});
    alert->show();
    EXPECT_EQ(ScreenInput::chooseAlertButton("OK"), InputResult::Done);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"clicked 0", "will 0", "did 0"}));
}

TEST_F(ApplicationTest, DismissingByTheProgramSkipsTheClick) {
    auto delegate = std::make_shared<AlertLog>();
    auto wait = std::make_shared<AlertView>("Please wait", "Loading...", delegate, std::nullopt,
                                            std::vector<std::string>{});
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
    spinner->setFrame(Rect::make(125, 80, 30, 30));
    spinner->startAnimating();
    wait->addSubview(spinner);
    wait->show();
    // A subview added to the alert is described beneath it, indented by two spaces.
    EXPECT_EQ(app().describeScreen(),
              "AlertView \"Please wait\" \"Loading...\" buttons=[]\n  ActivityIndicatorView (animating)\n");
    // The alert has no buttons, yet the index given here is handed to the delegate as it is, and
    // no click is reported because nobody chose a button.
    wait->dismissWithClickedButtonIndex(0, false);
    wait->dismissWithClickedButtonIndex(0, false);  // no longer shown: nothing
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"will 0", "did 0"}));
    EXPECT_TRUE(app().visibleAlerts().empty());
}

// The window's root screen: one button "Go" that counts its taps.
std::shared_ptr<ViewController> rootWithGo(int& taps) {
    auto screen = std::make_shared<ViewController>();
    // A free function has no access to the fixture's app(), so it asks for the shared object
    // directly.
    Application::sharedApplication().keyWindow()->setRootViewController(screen);
    auto go = std::make_shared<Button>();
    go->setTitleForState("Go", ControlStateNormal);
    // The action keeps a reference to the caller's counter, which must therefore outlive the
    // button.
    go->addAction(ControlEventTouchUpInside, [&taps](Control&) { ++taps; });
    screen->view()->addSubview(go);
    return screen;
}

TEST_F(ApplicationTest, AnAlertBlocksTheScreenBelow) {
    int taps = 0;
    rootWithGo(taps);

    auto alert = std::make_shared<AlertView>("Information", "hint30", std::weak_ptr<AlertViewDelegate>{},
                                             std::nullopt, std::vector<std::string>{"Dismiss"});
    alert->show();
    // Blocked is kept apart from NotFound: the button exists and could be tapped, but something in
    // front holds the input back.
    EXPECT_EQ(ScreenInput::tap("Go"), InputResult::Blocked);
    EXPECT_EQ(ScreenInput::typeText("x"), InputResult::Blocked);
    EXPECT_EQ(ScreenInput::chooseAlertButton("Dismiss"), InputResult::Done);  // no delegate: just goes away
    EXPECT_EQ(ScreenInput::tap("Go"), InputResult::Done);
    // Only the tap after the dismissal counts. The blocked one was dropped, not kept for later
    // delivery.
    EXPECT_EQ(taps, 1);
}

// A view the application lays over the whole window in front of the
// screens (a popup's backdrop) takes every finger while it is up.
TEST_F(ApplicationTest, AViewLaidOverTheWindowTakesTheInputAlone) {
    auto screen = std::make_shared<ViewController>();
    app().keyWindow()->setRootViewController(screen);
    std::vector<std::string> log;
    // The title is copied into the action because the parameter is gone when the tap comes; the
    // log is held by reference and outlives the buttons.
    auto button = [&log](const std::string& title) {
        auto b = std::make_shared<Button>();
        b->setTitleForState(title, ControlStateNormal);
        b->addAction(ControlEventTouchUpInside, [&log, title](Control&) { log.push_back(title); });
        return b;
    };
    screen->view()->addSubview(button("Go"));
    auto field = std::make_shared<TextField>();
    field->setAccessibilityLabel("Name");
    screen->view()->addSubview(field);
    // Tapped before any overlay goes up, so that typeText() has a field to type into in the cases
    // that expect Done.
    ASSERT_EQ(ScreenInput::tap("Name"), InputResult::Done);

    const Rect whole = app().keyWindow()->bounds();
    struct Case {
        const char* what;
        Rect frame;
        bool interactive;
        // True only when the frame takes in the whole window and the view accepts touches. The
        // strip fails the first condition, the fading view the second. The larger frame runs from
        // -10 to 390 across and from -10 to 590 down, which takes in a window of 320 by 568.
        bool covers;
    };
    for (const Case& c : {Case{"over the whole window", whole, true, true},
                          Case{"larger than the window", Rect::make(-10, -10, 400, 600), true, true},
                          Case{"a strip of it", Rect::make(0, 400, whole.width(), 80), true, false},
                          Case{"one that takes no touches (fading away)", whole, false, false}}) {
        SCOPED_TRACE(c.what);
        log.clear();
        auto overlay = std::make_shared<View>(c.frame);
        overlay->setUserInteractionEnabled(c.interactive);
        auto panel = std::make_shared<View>(Rect::make(20, 100, 280, 200));
        panel->addSubview(button("Cancel"));
        panel->addSubview(button("Retry"));
        overlay->addSubview(panel);
        app().keyWindow()->addSubview(overlay);

        EXPECT_EQ(app().frontOverlay() == overlay, c.covers);
        // The buttons on the panel are described only when the overlay covers the window, though
        // they are in its view tree in every case.
        const bool described = app().describeScreen().find("Button \"Retry\"") != std::string::npos;
        EXPECT_EQ(described, c.covers);
        EXPECT_EQ(ScreenInput::tap("Go"), c.covers ? InputResult::Blocked : InputResult::Done);
        EXPECT_EQ(ScreenInput::typeText("x"), c.covers ? InputResult::Blocked : InputResult::Done);
        if (c.covers) {
            EXPECT_EQ(ScreenInput::tapOutsidePopover(), InputResult::Blocked);
            ASSERT_EQ(ScreenInput::overlayButtons().size(), 2u);
            // The overlay's buttons are addressed like those of an alert, in the order they were
            // added: 1 is "Retry", the title "Cancel" finds the one at 0, and 2 is past the end.
            // They can also be tapped by name, so three answers reach the log, while the blocked
            // tap on "Go" leaves no line.
            EXPECT_EQ(ScreenInput::chooseAlertButton(1), InputResult::Done);
            EXPECT_EQ(ScreenInput::chooseAlertButton("Cancel"), InputResult::Done);
            EXPECT_EQ(ScreenInput::tap("Retry"), InputResult::Done);
            EXPECT_EQ(ScreenInput::chooseAlertButton(2), InputResult::NotFound);
            EXPECT_EQ(log, (std::vector<std::string>{"Retry", "Cancel", "Retry"}));
        } else {
            // With neither an alert nor a covering view there is nothing to choose from, even
            // though the panel holds two buttons.
            EXPECT_EQ(ScreenInput::chooseAlertButton(0), InputResult::NotFound);
            EXPECT_EQ(log, std::vector<std::string>{"Go"});
        }
        // Has to go before the next case, or a covering view left here would still block "Go"
        // there.
        overlay->removeFromSuperview();
    }
    // Beneath the screen's view a view covers nothing.
    auto behind = std::make_shared<View>(whole);
    // Index 0 is the back of the window's subviews, so the view has the full size and takes
    // touches but lies in the wrong place to count as an overlay.
    app().keyWindow()->insertSubviewAtIndex(behind, 0);
    EXPECT_EQ(app().frontOverlay(), nullptr);
}

// A view of the window that belongs to a screen no layer holds, or a
// sheet's dimming left behind, is a screen left behind: never taken for a
// view laid over the screens (it would be drawn in front and take every
// finger), and told in the log, once.
TEST_F(ApplicationTest, AScreenLeftInTheWindowIsNoViewLaidOverIt) {
    // Set before the sheet is presented, because the dimming looked for below comes with a form
    // sheet on a tablet.
    app().setDeviceProfile(*DeviceState::profileNamed("tablet"));
    int taps = 0;
    auto screen = rootWithGo(taps);
    // A tablet's form sheet lays its dimming over the window.
    auto sheet = std::make_shared<ViewController>();
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    ASSERT_TRUE(screen->presentViewController(sheet, false));
    // This reference keeps the dimming alive through the dismissal, so that it can be put back
    // into the window on its own.
    std::shared_ptr<View> dimming;
    for (const auto& view : app().keyWindow()->subviews()) {
        if (dynamic_cast<SheetDimmingView*>(view.get())) dimming = view;
    }
    ASSERT_TRUE(dimming);
    screen->dismissViewController(false);
    // This controller is neither presented nor made a root, so its view belongs to a screen that
    // is in no layer.
    auto other = std::make_shared<ViewController>();

    struct Case {
        const char* what;
        std::shared_ptr<View> left;
        // The part of the log line to search for; it names the stray view and, for a screen's
        // view, its controller.
        std::string logged;
    };
    for (const auto& c :
         {Case{"a sheet's dimming", dimming, "the window holds DimmingView,"},
          Case{"a screen's view", other->view(), "the window holds View of ViewController,"}}) {
        SCOPED_TRACE(c.what);
        // Made anew for each case and before the view goes in, so the count below covers the lines
        // of this case alone.
        lumora::test::LoggedLines logged;
        app().keyWindow()->addSubview(c.left);
        EXPECT_TRUE(ScreenOrder::overlays(ScreenOrder::layers()).empty());
        EXPECT_EQ(app().frontOverlay(), nullptr);
        EXPECT_EQ(ScreenInput::tap("Go"), InputResult::Done);
        EXPECT_EQ(app().describeScreen().find("DimmingView"), std::string::npos);
        // The calls above look at the window several times, yet the stray view may be reported
        // only once, not once per look.
        EXPECT_EQ(logged.with(c.logged).size(), 1u);
        c.left->removeFromSuperview();
    }
    // One tap on "Go" got through in each of the two cases, so neither stray view took it.
    EXPECT_EQ(taps, 2);
}

// Puts many kinds of target on one screen and taps each by name or tag. Later subviews lie in
// front, so of the two buttons titled "Same" the one added second must answer. The log at the end
// confirms that the three cases expecting Done ran their handlers and that no other logging
// handler ran.
TEST_F(ApplicationTest, TapsFindTheFrontMostShownTarget) {
    auto screen = std::make_shared<ViewController>();
    app().keyWindow()->setRootViewController(screen);
    std::vector<std::string> log;
    auto makeButton = [&](const std::string& title, const std::string& id) {
        auto b = std::make_shared<Button>();
        b->setTitleForState(title, ControlStateNormal);
        // The id is logged rather than the title, since two buttons share a title and could not be
        // told apart by it.
        b->addAction(ControlEventTouchUpInside, [&log, id](Control&) { log.push_back(id); });
        screen->view()->addSubview(b);
        return b;
    };
    auto back = makeButton("Same", "back");
    auto front = makeButton("Same", "front");
    auto hidden = makeButton("Hidden", "hidden");
    hidden->setHidden(true);
    auto off = makeButton("Off", "off");
    off->setEnabled(false);
    auto box = std::make_shared<View>();
    // Refusing touches applies to everything inside the view: the button "Boxed" is enabled
    // itself, yet a tap on it gives NotInteractive because of its parent.
    box->setUserInteractionEnabled(false);
    screen->view()->addSubview(box);
    auto boxed = std::make_shared<Button>();
    boxed->setTitleForState("Boxed", ControlStateNormal);
    box->addSubview(boxed);
    auto tagged = std::make_shared<View>();
    tagged->setTag(42);
    screen->view()->addSubview(tagged);
    auto plain = std::make_shared<View>();
    // Differs from the view tagged 42 by its tap handler, which turns NoEffect into Done.
    plain->setTag(43);
    plain->setTapHandler([&] { log.push_back("plain"); });
    screen->view()->addSubview(plain);
    // A round control named by the caption beside it: the caption, in front,
    // reads the same but answers nothing.
    auto round = std::make_shared<Button>();
    round->setAccessibilityLabel("Tap to cancel");
    round->addAction(ControlEventTouchUpInside, [&log](Control&) { log.push_back("round"); });
    screen->view()->addSubview(round);
    auto caption = std::make_shared<Label>();
    caption->setText("Tap to cancel");
    screen->view()->addSubview(caption);
    auto lone = std::make_shared<Label>();
    lone->setText("Just words");
    screen->view()->addSubview(lone);

    // The results separate three kinds of failure. NotFound means no shown target matches, which
    // includes a hidden one; NotInteractive means the target is there but disabled or inside a
    // view that takes no touches; NoEffect means it could be touched but nothing answers.
    struct Case {
        const char* what;
        InputResult (*tap)();
        InputResult result;
    };
    const std::vector<Case> cases = {
        {"front of two", [] { return ScreenInput::tap("Same"); }, InputResult::Done},
        {"hidden", [] { return ScreenInput::tap("Hidden"); }, InputResult::NotFound},
        {"disabled", [] { return ScreenInput::tap("Off"); }, InputResult::NotInteractive},
        {"inside a view that takes no touches", [] { return ScreenInput::tap("Boxed"); },
         InputResult::NotInteractive},
        {"a view nothing reacts to", [] { return ScreenInput::tapTag(42); }, InputResult::NoEffect},
        {"a view with a tap handler", [] { return ScreenInput::tapTag(43); }, InputResult::Done},
        {"a control behind its caption", [] { return ScreenInput::tap("Tap to cancel"); }, InputResult::Done},
        {"words nothing answers", [] { return ScreenInput::tap("Just words"); }, InputResult::NoEffect},
        {"nothing of that name", [] { return ScreenInput::tap("Nope"); }, InputResult::NotFound},
        {"no name at all", [] { return ScreenInput::tap(""); }, InputResult::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.tap(), c.result);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"front", "plain", "round"}));
}

// The search goes from the root into the top of its navigation stack, on to what that screen
// presents, and into that stack in turn: nav, jobs, authNav, chooser. With no root screen set it
// gives null, and a tap finds nothing.
TEST_F(ApplicationTest, TheTopScreenWalksPresentedAndNavigationStacks) {
    EXPECT_EQ(app().topViewController(), nullptr);
    EXPECT_EQ(ScreenInput::tap("x"), InputResult::NotFound);
    auto home = std::make_shared<ViewController>();
    auto jobs = std::make_shared<ViewController>();
    auto nav = NavigationController::withRootViewController(home);
    app().keyWindow()->setRootViewController(nav);
    EXPECT_EQ(app().topViewController(), home);
    nav->pushViewController(jobs, false);
    EXPECT_EQ(app().topViewController(), jobs);
    auto authNav = NavigationController::withRootViewController(std::make_shared<ViewController>());
    auto chooser = std::make_shared<ViewController>();
    jobs->presentViewController(authNav, false);
    authNav->pushViewController(chooser, false);
    EXPECT_EQ(app().topViewController(), chooser);
}

// Writes the delegate's calls down in the order they come. Lines for state changes start with
// "delegate"; the others carry the URL or the alert text, so a test can tell which item arrived.
class StateRecorder : public ApplicationDelegate {
public:
    std::vector<std::string> log;
    void applicationWillResignActive(Application&) override { log.push_back("delegate resign"); }
    void applicationDidEnterBackground(Application&) override { log.push_back("delegate background"); }
    void applicationWillEnterForeground(Application&) override { log.push_back("delegate foreground"); }
    void applicationDidBecomeActive(Application&) override { log.push_back("delegate active"); }
    bool applicationOpenUrl(Application&, const std::string& url, const std::string&) override {
        log.push_back("open " + url);
        // A starts-with test: searching backwards from position 0 can match only at the very
        // start. The answer is what handleOpenURL() passes back to its caller.
        return url.rfind("lumora://", 0) == 0;
    }
    void applicationDidReceiveLocalNotification(Application&, const LocalNotification& n) override {
        log.push_back("notification " + n.alertBody);
    }
};

TEST_F(ApplicationTest, StateChangesStepThroughInactiveAndPostEachStep) {
    auto delegate = std::make_shared<StateRecorder>();
    app().setDelegate(delegate);
    std::vector<std::string> posted;
    auto observer = NotificationCenter::defaultCenter().addObserver("", [&](const Notification& n) {
        // Only names that begin with "Application" are kept, so notifications from other parts of
        // the platform cannot upset the comparison.
        if (n.name.rfind("Application", 0) == 0) posted.push_back(n.name);
    });
    // Each step starts from the state the one before left. Asking for the current state calls
    // nothing. Active to Background passes through Inactive, so resign comes before background;
    // Background to Active gives foreground and then active, while Inactive to Active gives active
    // alone.
    struct Step {
        ApplicationState to;
        std::vector<std::string> delegateLog;
        std::vector<std::string> posted;
    };
    const std::vector<Step> steps = {
        {ApplicationState::Active, {}, {}},
        {ApplicationState::Background,
         {"delegate resign", "delegate background"},
         {Application::willResignActiveNotification, Application::didEnterBackgroundNotification}},
        {ApplicationState::Active,
         {"delegate foreground", "delegate active"},
         {Application::willEnterForegroundNotification, Application::didBecomeActiveNotification}},
        {ApplicationState::Inactive, {"delegate resign"}, {Application::willResignActiveNotification}},
        {ApplicationState::Active, {"delegate active"}, {Application::didBecomeActiveNotification}},
    };
    for (const auto& s : steps) {
        // Both logs are emptied before each change, so a call repeated from an earlier step would
        // show up as an extra entry.
        delegate->log.clear();
        posted.clear();
        app().setApplicationState(s.to);
        EXPECT_EQ(app().applicationState(), s.to);
        EXPECT_EQ(delegate->log, s.delegateLog);
        EXPECT_EQ(posted, s.posted);
    }
}

TEST_F(ApplicationTest, KeepsNotificationsBadgeAndUrls) {
    auto delegate = std::make_shared<StateRecorder>();
    app().setDelegate(delegate);

    LocalNotification done;
    done.alertBody = "Your job has printed";
    done.alertAction = "View";
    done.soundName = "default";
    done.userInfo = {{"jobId", "42"}};
    // The copy differs only in its job id, so cancelling has to compare userInfo as well. The
    // record left with "43" proves that the right one went.
    LocalNotification other = done;
    other.userInfo = {{"jobId", "43"}};
    app().scheduleLocalNotification(done);
    app().scheduleLocalNotification(other);
    app().cancelLocalNotification(done);
    ASSERT_EQ(app().scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(app().scheduledLocalNotifications()[0].userInfo.at("jobId"), "43");
    app().cancelAllLocalNotifications();
    EXPECT_TRUE(app().scheduledLocalNotifications().empty());

    app().presentLocalNotificationNow(done);  // active: to the delegate
    app().setApplicationState(ApplicationState::Background);
    app().presentLocalNotificationNow(other);  // in the background: shown by the system
    // Only the notification presented in the background is listed; the one handed to the active
    // application's delegate must not appear here too.
    EXPECT_EQ(app().deliveredLocalNotifications(), std::vector<LocalNotification>{other});

    app().setApplicationIconBadgeNumber(3);
    EXPECT_EQ(app().applicationIconBadgeNumber(), 3);
    // A negative number is stored as zero.
    app().setApplicationIconBadgeNumber(-2);
    EXPECT_EQ(app().applicationIconBadgeNumber(), 0);

    EXPECT_TRUE(app().openURL("mailto:support@example.org"));  // mail is taken by the policy
    std::vector<std::string> handled;
    // Set only after the mail address was opened, so handled receives one URL while openedUrls()
    // lists both.
    app().setOpenUrlHandler([&](const std::string& url) {
        handled.push_back(url);
        return true;
    });
    EXPECT_TRUE(app().openURL("https://example.org/help"));
    EXPECT_EQ(app().openedUrls(),
              (std::vector<std::string>{"mailto:support@example.org", "https://example.org/help"}));
    EXPECT_EQ(handled, std::vector<std::string>{"https://example.org/help"});

    // The result is the delegate's own answer: it accepts the lumora scheme and refuses the other,
    // and both URLs still reach its log.
    EXPECT_TRUE(app().handleOpenURL("lumora://org.example/?activationtag=1&dir=PPL", "mail"));
    EXPECT_FALSE(app().handleOpenURL("other://x"));
    // The delegate's whole history in order. The second notification is missing because it was
    // presented in the background, and the single change to Background accounts for two lines.
    EXPECT_EQ(delegate->log,
              (std::vector<std::string>{
                  "notification Your job has printed", "delegate resign", "delegate background",
                  "open lumora://org.example/?activationtag=1&dir=PPL", "open other://x"}));
}

// Moves the application's settings away from their defaults first, so that a setting reset()
// forgets makes its check fail.
TEST_F(ApplicationTest, ResetStartsAfresh) {
    auto screen = std::make_shared<ViewController>();
    app().keyWindow()->setRootViewController(screen);
    std::make_shared<AlertView>("t", "m", std::weak_ptr<AlertViewDelegate>{}, "OK",
                                std::vector<std::string>{})
        ->show();
    app().setApplicationState(ApplicationState::Background);
    app().setApplicationIconBadgeNumber(5);
    app().setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    app().setScreenBounds(Rect::make(0, 0, 768, 1024));
    // The bar takes its width from the new screen bounds, 768, and is 20 high; once hidden, its
    // frame is empty.
    EXPECT_EQ(app().statusBarFrame(), Rect::make(0, 0, 768, 20));
    app().setStatusBarHidden(true);
    EXPECT_EQ(app().statusBarFrame(), Rect{});
    app().setNetworkActivityIndicatorVisible(true);
    app().reset();
    EXPECT_EQ(app().screenBounds(), Rect::make(0, 0, 320, 568));
    // The window must match the restored screen of 320 by 568 rather than the 768 by 1024 set
    // above.
    EXPECT_EQ(app().keyWindow()->frame(), app().screenBounds());
    EXPECT_FALSE(app().isStatusBarHidden());
    EXPECT_FALSE(app().isNetworkActivityIndicatorVisible());
    EXPECT_EQ(app().topViewController(), nullptr);
    EXPECT_TRUE(app().visibleAlerts().empty());
    EXPECT_EQ(app().applicationState(), ApplicationState::Active);
    EXPECT_EQ(app().applicationIconBadgeNumber(), 0);
    EXPECT_EQ(app().userInterfaceIdiom(), UserInterfaceIdiom::Phone);
    // The test still holds the screen, so it can be asked after the reset. Its removal must have
    // gone through the disappearance steps, not just dropped the pointer.
    EXPECT_EQ(screen->appearanceState(), AppearanceState::Disappeared);
}

// Who listens hears what an alert showed as values of their own: each
// showing and each new title or message of one on screen, told by its
// number, its class, its title and its message; nothing for words that did
// not change or an alert not on screen.
TEST_F(ApplicationTest, AnAlertTellsWhatItShowsAsValues) {
    std::vector<AlertViewShown> heard;
    const auto listening = NotificationCenter::defaultCenter().addObserver(
        AlertView::kShownNotification, [&](const Notification& shown) {
            const auto* told = shown.payload<AlertViewShown>();
            // A failed ASSERT leaves only this lambda. The test itself goes on, and the count of
            // entries below then fails too.
            ASSERT_TRUE(told);
            // Copied because the entries are read after both alerts have been released.
            heard.push_back(*told);
        });
    auto first = std::make_shared<AlertView>("Warning", "hint71", std::weak_ptr<AlertViewDelegate>{}, "OK",
                                             std::vector<std::string>{});
    auto second = std::make_shared<AlertView>("Wait", "", std::weak_ptr<AlertViewDelegate>{}, "OK",
                                              std::vector<std::string>{});
    // Not on screen yet, so nothing is told now, but the new message must be part of the first
    // showing.
    first->setMessage("before it shows");
    first->show();
    first->setMessage("now");
    // The same words again: the message does not change, so no entry is added.
    first->setMessage("now");
    first->setTitle("Notice");
    second->show();
    // The numbers are read while the alerts exist, because both pointers are dropped before the
    // comparison.
    const auto firstNumber = first->number();
    const auto secondNumber = second->number();
    first->dismissWithClickedButtonIndex(0, false);
    second->dismissWithClickedButtonIndex(0, false);
    // Changed after the dismissal, so listeners must hear nothing of it.
    first->setTitle("gone");
    first.reset();
    second.reset();

    EXPECT_NE(firstNumber, secondNumber);
    // Each entry carries the full text of the moment, not only the part that changed: the new
    // title "Notice" comes with the message "now" set before it. The first column is a key for
    // picking the right number.
    const std::vector<std::vector<std::string>> expected = {
        {"first", "Warning", "before it shows"},
        {"first", "Warning", "now"},
        {"first", "Notice", "now"},
        {"second", "Wait", ""},
    };
    // Stops the test on a wrong count, since the loop uses the index of heard to read expected.
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].alert, expected[i][0] == "first" ? firstNumber : secondNumber);
        EXPECT_EQ(heard[i].className, "AlertView");
        EXPECT_EQ(heard[i].title, expected[i][1]);
        EXPECT_EQ(heard[i].message, expected[i][2]);
    }
}

// An alert on screen takes new words on the main thread only, as it shows
// there only: those who hear of them are the screen layer's.
TEST(MainThreadRuleDeathTest, AnAlertTakesNewWordsOnTheMainThreadOnly) {
#ifdef NDEBUG
    // Without the debug check the process would not stop and the death test would fail, so the
    // test is reported as skipped instead.
    GTEST_SKIP() << "the rule is checked in debug builds";
#else
    // This style runs the test program afresh for the child process instead of continuing from a
    // bare fork, which suits statements that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each change gets a death test of its own, because a process stopped by the first would not
    // reach the second.
    const std::vector<std::function<void(AlertView&)>> changes = {
        [](AlertView& alert) { alert.setTitle("from a worker"); },
        [](AlertView& alert) { alert.setMessage("from a worker"); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        // The alert is created and shown on the child's main thread, so the worker's change is the
        // only step that breaks the rule. The join keeps the child from finishing before the
        // worker has run. The text given last must appear in what the process writes to its error
        // output, so a stop for another reason does not pass.
        EXPECT_DEATH(
            {
                auto alert = std::make_shared<AlertView>("Wait", "", std::weak_ptr<AlertViewDelegate>{}, "OK",
                                                         std::vector<std::string>{});
                alert->show();
                auto worker = Runtime::startThread("off-main", [&] { changes[i](*alert); });
                worker.join();
            },
            "off the main thread");
    }
#endif
}

// Constructing a view on the worker is enough to stop the process; no window, alert or shown
// screen is needed.
TEST(MainThreadRuleDeathTest, TheScreenLayerStopsWhenUsedOffTheMainThread) {
#ifdef NDEBUG
    GTEST_SKIP() << "the rule is checked in debug builds";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto worker = Runtime::startThread("off-main", [] { View v; });
            worker.join();
        },
        "off the main thread");
#endif
}

}  // namespace
