// The application's life (launch, termination, memory warnings, a tapped
// notification, alert windows), outgoing URLs, the mail composer, the
// appearance proxies, the rating prompt and the location manager.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Appearance.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/MailComposeViewController.h"
#include "Platform/UI/RatingPrompt.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;
using Log = lumora::test::CallLog;

// The switch has no default, so a compiler that checks enum switches can point at a state added
// later. The "?" is reached when the value matches none of the three cases.
std::string stateName(ApplicationState s) {
    switch (s) {
        case ApplicationState::Active:
            return "active";
        case ApplicationState::Inactive:
            return "inactive";
        case ApplicationState::Background:
            return "background";
    }
    return "?";
}

// Turns the callbacks into lines of text in a log that it borrows by reference. The fixture's
// notification observers write to the same log, so one comparison checks both what was called and
// how callbacks and posted notifications interleave.
struct LifeDelegate : ApplicationDelegate {
    Log& log;
    // What the launch callback returns. With false the launch still runs to the active state, but
    // the URL in its options is not handed to applicationOpenUrl.
    bool answer = true;
    explicit LifeDelegate(Log& l) : log(l) {}
    // The state is read during the call, so the log line proves in which state the launch callback
    // ran. userInfo.at throws when "job" is absent, so a notification put in the launch options
    // has to carry that key.
    bool applicationDidFinishLaunchingWithOptions(Application& app, const LaunchOptions& o) override {
        log.push_back("launch " + stateName(app.applicationState()) +
                      (o.localNotification ? " job=" + o.localNotification->userInfo.at("job") : ""));
        return answer;
    }
    void applicationWillTerminate(Application&) override { log.push_back("terminate"); }
    void applicationDidReceiveMemoryWarning(Application&) override { log.push_back("memory"); }
    void applicationDidBecomeActive(Application&) override { log.push_back("active"); }
    void applicationDidEnterBackground(Application&) override { log.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { log.push_back("foreground"); }
    void applicationWillResignActive(Application&) override { log.push_back("resign"); }
    // Accepts the URL whatever answer holds; answer governs the launch callback alone.
    bool applicationOpenUrl(Application&, const std::string& url, const std::string& source) override {
        log.push_back("open " + url + " from " + source);
        return true;
    }
    // Records the state at the moment of delivery, which is how a test can tell an arrival before
    // activation from one after it.
    void applicationDidReceiveLocalNotification(Application& app, const LocalNotification& n) override {
        log.push_back("notification " + n.alertBody + " while " + stateName(app.applicationState()));
    }
};

class LifeCycleTest : public UiTest {
protected:
    // The base fixture is set up first because app() is used right after it. The delegate is
    // registered before the observers, yet the order of their lines comes from the application,
    // not from this order.
    void SetUp() override {
        UiTest::SetUp();
        // The fixture keeps its own shared pointer, so a test can change answer between launches
        // and register the same delegate again after a reset.
        delegate = std::make_shared<LifeDelegate>(log);
        app().setDelegate(delegate);
        // Four notifications are observed. Going to the background, coming to the foreground and
        // resigning active have no observer here, so those steps show up as delegate lines without
        // a "post" line.
        for (const char* name :
             {Application::didFinishLaunchingNotification, Application::willTerminateNotification,
              Application::didReceiveMemoryWarningNotification, Application::didBecomeActiveNotification}) {
            // The block takes name by value, since the loop variable changes with each turn, and
            // takes the log through this. The returned handles go into observers, which keeps them
            // for the length of the test.
            observers.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this, name](const Notification&) { log.push_back(std::string("post ") + name); }));
        }
    }
    void TearDown() override {
        // The handles are dropped while the fixture and its log still exist, and before the base
        // fixture starts to take things down.
        observers.clear();
        UiTest::TearDown();
    }
    // Hands over the lines gathered since the last call and leaves the log empty, so an
    // expectation lists only what the step just before it added.
    Log take() { return lumora::test::takeLog(log); }
    // Declared ahead of delegate and observers, which write to it. Members are destroyed in
    // reverse order, so the log goes after the fixture's hold on both of them.
    Log log;
    std::shared_ptr<LifeDelegate> delegate;
    std::vector<NotificationObserver> observers;
};

// Follows one launch that carries a notification and a URL at once, then repeats it with a
// delegate that declines.
TEST_F(LifeCycleTest, LaunchWithOptionsThenTerminationAndMemoryWarnings) {
    LaunchOptions options;
    LocalNotification job;
    job.alertBody = "Ready";
    job.userInfo["job"] = "J-7";
    options.localNotification = job;
    options.url = "lumora://org.example/?activationtag=1&dir=PPL";
    options.sourceApplication = "mail";
    app().launch(options);
    EXPECT_TRUE(app().didLaunch());
    // The order is the point here: the delegate hears of the launch while the application is still
    // inactive, the launch notification is posted next, the URL follows, and only then does the
    // application become active. For each event the delegate comes before the posted notification.
    EXPECT_EQ(take(), (Log{"launch inactive job=J-7", "post ApplicationDidFinishLaunchingNotification",
                           "open lumora://org.example/?activationtag=1&dir=PPL from mail", "active",
                           "post ApplicationDidBecomeActiveNotification"}));
    EXPECT_EQ(app().applicationState(), ApplicationState::Active);

    app().receiveMemoryWarning();
    EXPECT_EQ(take(), (Log{"memory", "post ApplicationDidReceiveMemoryWarningNotification"}));
    app().terminate();
    EXPECT_EQ(take(), (Log{"terminate", "post ApplicationWillTerminateNotification"}));

    // A delegate that answers NO keeps the URL of the options.
    app().reset();
    // The delegate is registered again after the reset so that the second launch reaches it. The
    // observers are not, and the "post" lines expected below show that they outlive the reset.
    app().setDelegate(delegate);
    delegate->answer = false;
    app().launch(options);
    // The options are the same as in the first launch, so the absent "open" line is the one
    // difference that the false answer makes.
    EXPECT_EQ(take(), (Log{"launch inactive job=J-7", "post ApplicationDidFinishLaunchingNotification",
                           "active", "post ApplicationDidBecomeActiveNotification"}));
}

// Checks the order of a return from the background: foreground first, then the tapped notification
// while still inactive, and activation last.
TEST_F(LifeCycleTest, ANotificationTappedInTheBackgroundArrivesWhileInactive) {
    LocalNotification n;
    n.alertBody = "Printed";
    n.userInfo["job"] = "J-1";
    EXPECT_EQ(ScreenInput::pressHomeButton(), InputResult::Done);
    // Presented after the home button was pressed, so the notification waits in the delivered list
    // for a tap.
    app().presentLocalNotificationNow(n);
    EXPECT_EQ(app().deliveredLocalNotifications().size(), 1u);
    // Throws away the lines written on the way to the background, so the next comparison starts at
    // the tap.
    take();
    EXPECT_EQ(ScreenInput::tapNotification(n), InputResult::Done);
    EXPECT_EQ(take(), (Log{"foreground", "notification Printed while inactive", "active",
                           "post ApplicationDidBecomeActiveNotification"}));
    EXPECT_TRUE(app().deliveredLocalNotifications().empty());
    EXPECT_EQ(ScreenInput::tapNotification(n), InputResult::NotFound);  // gone once opened
    // The tap has already brought the application back, so there is nothing left to reopen.
    EXPECT_EQ(ScreenInput::reopenApplication(), InputResult::NoEffect);
}

TEST_F(LifeCycleTest, EachAlertLiesFirstInAWindowOfItsOwn) {
    EXPECT_EQ(app().windows().size(), 1u);
    // The empty weak pointer means no delegate. The alert is held here as a shared pointer so that
    // it can still be questioned after its window has gone.
    auto alert = std::make_shared<AlertView>("Warning", "Offline", std::weak_ptr<AlertViewDelegate>{},
                                             "Dismiss", std::vector<std::string>{});
    alert->show();
    auto windows = app().windows();
    // Asserted rather than expected, because with fewer than two windows back() would not be the
    // alert's window and the lines below would mislead.
    ASSERT_EQ(windows.size(), 2u);
    // Showing the alert leaves the key window as it was and at the front of the list; the alert's
    // window is added behind it.
    EXPECT_EQ(windows.front(), app().keyWindow());
    // Stops the test before front() is called on an empty list, which would be undefined
    // behaviour.
    ASSERT_FALSE(windows.back()->subviews().empty());
    EXPECT_EQ(windows.back()->subviews().front(), alert);
    // The network-loss notice dismisses whatever alert each window holds
    // first, found through the windows.
    for (const auto& w : app().windows()) {
        if (w->subviews().empty()) continue;
        // A window whose first subview is something other than an alert gives a null pointer from
        // the cast and is passed over.
        if (auto a = std::dynamic_pointer_cast<AlertView>(w->subviews().front()))
            a->dismissWithClickedButtonIndex(0, true);
    }
    EXPECT_FALSE(alert->isShowing());
    EXPECT_EQ(app().windows().size(), 1u);
    // Dismissal takes the alert out of its window as well as the window out of the list, although
    // the test still holds the alert.
    EXPECT_EQ(alert->superview(), nullptr);
}

// Shows that key status comes from makeKeyAndVisible, not from creating a window or giving it a
// root screen.
TEST_F(LifeCycleTest, AWindowOfTheApplicationsOwnBecomesKey) {
    auto first = std::make_shared<ViewController>();
    // The first window gets a screen of its own so that the test can see that screen disappear
    // when the other window takes over.
    app().keyWindow()->setRootViewController(first);
    auto window = std::make_shared<Window>(app().screenBounds());
    window->setBackgroundPatternImage("bkg_full_");
    auto dashboard = std::make_shared<ViewController>();
    dashboard->setTitle("Dashboard");
    window->setRootViewController(dashboard);
    EXPECT_FALSE(window->isKeyWindow());
    // Hidden on purpose, so that makeKeyAndVisible has both of its effects to show: the window
    // becomes key and it becomes visible.
    window->setHidden(true);
    window->makeKeyAndVisible();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(app().keyWindow(), window);
    EXPECT_EQ(app().topViewController(), dashboard);
    // This screen is still the root of its window. It counts as disappeared because another window
    // became key, without any change to its own.
    EXPECT_EQ(first->appearanceState(), AppearanceState::Disappeared);
    EXPECT_EQ(dashboard->appearanceState(), AppearanceState::Appeared);
    // The window that became key moves to the front of the list, which agrees with the alert test,
    // where the front window is also the key one.
    EXPECT_EQ(app().windows().front(), window);
}

TEST_F(LifeCycleTest, OutgoingUrlsGoThroughThePolicy) {
    struct Case {
        const char* url;
        bool allowTel;
        bool opened;
    };
    // The same telephone number appears with and without permission, so that flag alone decides
    // those rows. The upper-case MAILTO and TELPROMPT rows show that the case of a scheme does not
    // matter. A file URL and a string without a scheme are refused.
    const Case cases[] = {
        {"http://example.org/us/en/privacy/ww-privacy.html", false, true},
        {"https://example.org/", false, true},
        {"MAILTO:support@example.org", false, true},
        {"tel:+4930123", false, false},
        {"tel:+4930123", true, true},
        {"telprompt://+4930123", false, false},
        {"TELPROMPT://+4930123", true, true},
        {"file:///etc/passwd", false, false},
        {"no scheme", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Without a reset for each row, the recorded requests would pile up and the comparison
        // with a single URL would fail from the second row on.
        app().reset();
        app().setAllowsTelephoneUrls(c.allowTel);
        EXPECT_EQ(app().openURL(c.url), c.opened);
        // Refused requests count too: for "no scheme" openURL returns false, and the list still
        // holds that one string.
        EXPECT_EQ(app().openedUrls(), std::vector<std::string>{c.url});  // every request is recorded
    }
    // A handler decides for the rest, but never lets a call through.
    app().reset();
    // This handler says yes to everything, so the two refusals below cannot come from it.
    app().setOpenUrlHandler([](const std::string&) { return true; });
    EXPECT_FALSE(app().openURL("tel:112"));
    EXPECT_FALSE(app().openURL("telprompt://112"));
    EXPECT_TRUE(app().openURL("settings:"));
}

// Keeps result and error in two lists that grow together, so index i in both belongs to the same
// composer.
struct MailRecorder : MailComposeViewControllerDelegate {
    std::vector<MailComposeResult> results;
    std::vector<std::optional<Error>> errors;
    void mailComposeControllerDidFinish(MailComposeViewController& c, MailComposeResult r,
                                        const std::optional<Error>& e) override {
        results.push_back(r);
        errors.push_back(e);
        // The composer is taken down by its delegate. If it stayed up, the screen beneath would
        // still be presenting and could not present the next composer.
        c.dismissViewController(true);
    }
};

// Covers the composer from a device without an account through a sent, a failed and a cancelled
// mail, using one recorder for the three.
TEST_F(LifeCycleTest, TheMailComposerNeedsAnAccountAndReportsItsResult) {
    EXPECT_FALSE(MailComposeViewController::canSendMail());
    // Without an account there is no composer at all, so callers have to test the pointer before
    // they use it.
    EXPECT_EQ(MailComposeViewController::create(), nullptr);
    // The composer's account setting and its sent messages are static state, shared by the
    // composers made below and cleared by the reset at the end.
    MailComposeViewController::setCanSendMail(true);
    auto screen = std::make_shared<ViewController>();
    app().keyWindow()->setRootViewController(screen);
    auto recorder = std::make_shared<MailRecorder>();

    auto mail = MailComposeViewController::create();
    ASSERT_NE(mail, nullptr);
    mail->setMailComposeDelegate(recorder);
    mail->setSubject("iPhone application support");
    mail->setToRecipients({"support@example.org"});
    // The false given here comes back as the last field of the stored message, which is compared
    // in full further down.
    mail->setMessageBody("Application version: 1.0\n", false);
    screen->presentViewController(mail, true);
    // The description is kept in a variable so that a failed check can print the whole screen.
    const std::string shown = app().describeScreen();
    EXPECT_NE(shown.find("Label \"To: support@example.org\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("Label \"Subject: iPhone application support\""), std::string::npos) << shown;
    // The tap finds the button by its title and runs through the recorder, which notes the result
    // and dismisses the composer. That is why the screen beneath is on top again two lines below.
    EXPECT_EQ(ScreenInput::tap("Send"), InputResult::Done);
    EXPECT_EQ(recorder->results, std::vector<MailComposeResult>{MailComposeResult::Sent});
    EXPECT_EQ(app().topViewController(), screen);
    ASSERT_EQ(MailComposeViewController::sentMessages().size(), 1u);
    EXPECT_EQ(
        MailComposeViewController::sentMessages()[0],
        (MailMessage{
            "iPhone application support", {"support@example.org"}, "Application version: 1.0\n", false}));
    EXPECT_FALSE(mail->userFinish(MailComposeResult::Cancelled));  // only the first end counts

    // A failing send and a cancel send nothing.
    MailComposeViewController::setSendFailureForTesting(Error{"Mail", 1, "no network"});
    auto failing = MailComposeViewController::create();
    failing->setMailComposeDelegate(recorder);
    screen->presentViewController(failing, false);
    EXPECT_EQ(ScreenInput::tap("Send"), InputResult::Done);
    // Presenting again from the same screen works because the recorder has already dismissed the
    // failed composer.
    auto cancelled = MailComposeViewController::create();
    cancelled->setMailComposeDelegate(recorder);
    screen->presentViewController(cancelled, false);
    EXPECT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
    // The recorder was never cleared, so the list spans the three composers in order. Index 1 is
    // therefore the failed one.
    EXPECT_EQ(recorder->results,
              (std::vector<MailComposeResult>{MailComposeResult::Sent, MailComposeResult::Failed,
                                              MailComposeResult::Cancelled}));
    // Asserted because the next line dereferences the optional, which must hold an error by then.
    ASSERT_TRUE(recorder->errors[1]);
    EXPECT_EQ(recorder->errors[1]->description, "no network");
    // Still the one message from the first composer; neither the failure nor the cancel added to
    // it.
    EXPECT_EQ(MailComposeViewController::sentMessages().size(), 1u);
    app().reset();
    EXPECT_FALSE(MailComposeViewController::canSendMail());
    EXPECT_TRUE(MailComposeViewController::sentMessages().empty());
}

// The appearance values are held in shared objects, so the test also checks that a reset empties
// them again.
TEST_F(LifeCycleTest, AppearanceValuesAreRecordedAndTheBarTintNeedsSystemSeven) {
    const Color gray = Color::fromRgb(102, 102, 102);
    Appearance::navigationBar().titleTextAttributes = TextAttributes{gray, Color{0, 0, 0, 0}, Size{0, 0}};
    Appearance::tabBarItem().titleTextAttributes[ControlStateSelected] =
        TextAttributes{Color::fromRgb(0, 90, 200), {}, {}};
    EXPECT_EQ(Appearance::navigationBar().titleTextAttributes->textColor, gray);
    EXPECT_EQ(Appearance::tabBarItem().titleTextAttributes.size(), 1u);
    // "10.0" is in the list because it sorts before "7.0" when compared as text. Only a comparison
    // by number says that it offers the tint.
    for (auto [version, offers] :
         {std::pair{"6.1", false}, std::pair{"7.0", true}, std::pair{"10.0", true}}) {
        SCOPED_TRACE(version);
        DeviceState::setSystemVersion(version);
        EXPECT_EQ(Appearance::navigationBarOffersBarTintColor(), offers);
    }
    app().reset();
    EXPECT_FALSE(Appearance::navigationBar().titleTextAttributes);
    EXPECT_TRUE(Appearance::tabBarItem().titleTextAttributes.empty());
}

TEST_F(LifeCycleTest, TheRatingPromptWouldShowAfterOneEventAndNeverByUses) {
    auto& prompt = RatingPrompt::shared();
    RatingPromptSettings s;
    // The largest possible count, so that no number of launches reaches it and prompts can come
    // from significant events alone.
    s.usesUntilPrompt = std::numeric_limits<std::uint64_t>::max();
    s.significantEventsUntilPrompt = 1;
    s.promptAtLaunch = false;
    // A negative wait is already over, so the first prompt needs no movement of the clock.
    s.daysUntilPrompt = -1.0;
    // In days: 0.0416 times 1440 minutes is about 59.9 minutes, which the 61 minutes advanced
    // below just exceed.
    s.daysBeforeReminding = 0.0416;
    s.applicationName = "KV Lumora Enterprise";
    // Together with the version set below, this confines a refusal to the version it was given
    // for.
    s.promptAgainForEachNewVersion = true;
    prompt.setSettings(s);
    prompt.setApplicationVersion("1.0");
    // Fifty launches that are each allowed to prompt; the prompt count staying at zero shows that
    // the limit on uses holds.
    for (int i = 0; i < 50; ++i) prompt.appLaunched(true);
    EXPECT_EQ(prompt.promptCount(), 0);
    EXPECT_FALSE(prompt.ratingConditionsHaveBeenMet());

    prompt.userDidSignificantEvent(false);  // counted, but may not prompt now
    EXPECT_TRUE(prompt.ratingConditionsHaveBeenMet());
    EXPECT_EQ(prompt.promptCount(), 0);
    // The condition was already met by the event before; what changes is that this call is allowed
    // to show the prompt.
    prompt.userDidSignificantEvent(true);
    EXPECT_EQ(prompt.promptCount(), 1);
    // Not again until the reminder period (about an hour) has passed.
    prompt.userDidSignificantEvent(true);
    EXPECT_EQ(prompt.promptCount(), 1);
    clock().advance(std::chrono::minutes(61));
    prompt.userDidSignificantEvent(true);
    EXPECT_EQ(prompt.promptCount(), 2);

    // Declined: never for this version, again for the next.
    prompt.userDeclined();
    // Two hours is longer than the reminder period, so the prompt that fails to come is held back
    // by the refusal and not by the wait.
    clock().advance(std::chrono::hours(2));
    prompt.userDidSignificantEvent(true);
    EXPECT_EQ(prompt.promptCount(), 2);
    prompt.setApplicationVersion("1.1");
    // A new version starts counting from zero. The single event that follows reaches the threshold
    // of 1 again and brings the third prompt.
    EXPECT_EQ(prompt.significantEventCount(), 0u);
    prompt.userDidSignificantEvent(true);
    EXPECT_EQ(prompt.promptCount(), 3);
}

// Writes updates, status changes and failures as lines in one log, so their order relative to each
// other can be compared.
struct LocationRecorder : LocationManagerDelegate {
    Log log;
    void locationManagerDidUpdateToLocation(LocationManager&, const Location& n,
                                            const std::optional<Location>& old) override {
        // The cast drops the fraction, so only whole degrees can be told apart in the log. "none"
        // marks an update that came without an earlier location.
        log.push_back("update " + std::to_string(static_cast<int>(n.latitude)) + " from " +
                      (old ? std::to_string(static_cast<int>(old->latitude)) : "none"));
    }
    void locationManagerDidChangeAuthorizationStatus(LocationManager&,
                                                     LocationAuthorizationStatus s) override {
        // The status is logged as its number, so expected lines such as "status 4" depend on the
        // values in the enumeration.
        log.push_back("status " + std::to_string(static_cast<int>(s)));
    }
    void locationManagerDidFailWithError(LocationManager&, const Error& e) override {
        log.push_back("fail " + std::to_string(e.code));
    }
};

// Services and manager keep static state that outlives a test. It is reset on both sides, so a
// test neither inherits a location or permission nor leaves one behind.
class LocationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        LocationServices::reset();
        LocationManager::reset();
    }
    void TearDown() override {
        LocationServices::reset();
        LocationManager::reset();
        UiTest::TearDown();
    }
    // Runs the main loop for zero seconds, which delivers what is already queued without waiting
    // for more.
    static void turn() { RunLoop::main().runFor(std::chrono::seconds(0)); }
};

TEST_F(LocationTest, UpdatesReachTheDelegateOnTheMainLoopWhileUpdating) {
    auto manager = std::make_shared<LocationManager>();
    auto recorder = std::make_shared<LocationRecorder>();
    manager->setDelegate(recorder);
    manager->setDesiredAccuracy(LocationManager::kAccuracyNearestTenMeters);
    EXPECT_EQ(manager->desiredAccuracy(), 10);
    // Set before updates begin, so this location becomes the first update once the manager starts.
    LocationServices::setCurrentLocation(Location{48, 11, 5.0});

    EXPECT_TRUE(LocationManager::offersWhenInUseRequest());  // the default profile runs "8.4"
    manager->requestWhenInUseAuthorization();
    // Started before the permission request has been answered: the answer only arrives when the
    // loop turns, and the waiting start then goes ahead.
    manager->startUpdatingLocation();
    EXPECT_TRUE(manager->isUpdatingLocation());
    EXPECT_TRUE(recorder->log.empty());  // never inside the call
    turn();
    EXPECT_EQ(recorder->log, (Log{"status 4", "update 48 from none"}));
    EXPECT_EQ(LocationManager::authorizationStatus(), LocationAuthorizationStatus::AuthorizedWhenInUse);

    LocationServices::setCurrentLocation(Location{52, 13, 10.0});
    turn();
    // The second update carries the location delivered before it, here 48, as its old value.
    EXPECT_EQ(recorder->log.back(), "update 52 from 48");
    manager->stopUpdatingLocation();
    LocationServices::setCurrentLocation(Location{40, 3, 10.0});
    turn();
    // One status line and two updates. The location at 40 was set after the stop and added
    // nothing.
    EXPECT_EQ(recorder->log.size(), 3u);
    EXPECT_EQ(manager->location()->latitude, 40);  // the device still knows where it is

    // A second request changes nothing once the user answered.
    LocationManager::setWhenInUseAnswer(LocationAuthorizationStatus::Denied);
    manager->requestWhenInUseAuthorization();
    turn();
    EXPECT_EQ(LocationManager::authorizationStatus(), LocationAuthorizationStatus::AuthorizedWhenInUse);
}

TEST_F(LocationTest, UpdatesThatCannotRunFail) {
    struct Case {
        const char* name;
        bool enabled;
        LocationAuthorizationStatus status;
        bool fails;
    };
    // Only the first three rows fail. An undecided permission is no failure: the manager goes on
    // counting as updating and the log stays empty. The allowed row is silent as well, because no
    // location has been set in this test.
    const Case cases[] = {
        {"services off", false, LocationAuthorizationStatus::AuthorizedWhenInUse, true},
        {"denied", true, LocationAuthorizationStatus::Denied, true},
        {"restricted", true, LocationAuthorizationStatus::Restricted, true},
        {"not determined yet", true, LocationAuthorizationStatus::NotDetermined, false},
        {"allowed", true, LocationAuthorizationStatus::AuthorizedAlways, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocationManager::reset();
        LocationServices::setLocationServicesEnabled(c.enabled);
        // Set before the recorder exists, so the log can only hold what starting the updates
        // causes.
        LocationManager::setAuthorizationStatus(c.status);
        auto manager = std::make_shared<LocationManager>();
        auto recorder = std::make_shared<LocationRecorder>();
        manager->setDelegate(recorder);
        manager->startUpdatingLocation();
        turn();
        // A failure also ends the updating state, so the two checks have to agree for every row.
        EXPECT_EQ(manager->isUpdatingLocation(), !c.fails);
        EXPECT_EQ(recorder->log, c.fails ? Log{"fail 1"} : Log{});
    }
    // Before "8.0" there is no request to make.
    LocationManager::reset();
    // The reset has cleared the AuthorizedAlways left by the last row, so the status below is the
    // starting one, which the request on this version leaves alone.
    DeviceState::setSystemVersion("7.1");
    auto manager = std::make_shared<LocationManager>();
    manager->requestWhenInUseAuthorization();
    EXPECT_EQ(LocationManager::authorizationStatus(), LocationAuthorizationStatus::NotDetermined);
}

}  // namespace
