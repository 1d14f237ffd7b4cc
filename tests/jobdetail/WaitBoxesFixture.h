// A screen that waits for work of its own behind its wait box, and a job
// notification that opens the job's details over it: what the rows of the
// wait-box tables share. Each row shows its screen, starts the work held
// (a suspended queue, a stalled server, a stopped browser) and says how it
// is let go; the cases judge what the person meets by the picture and by
// a point on what is drawn, as the runner's `point` taps it.
#pragma once

#include <signal.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/SecureStore/KeychainAppService.h"
#include "App/Settings/MoreViewController.h"
#include "Destinations/AccessControl/AccessControlWorker.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/UI/Pasteboard.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Simulator/WebTestSite.h"
#include "Sources/Clipboard/ClipboardPluginViewController.h"
#include "Sources/Web/WebPluginViewController.h"
#include "tests/jobdetail/JobDetailFixture.h"
#include "tests/runner/ScreenOrderChecks.h"
#include "tests/runner/TargetFrames.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/WebLimits.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {

class WaitBoxesUnderJobDetailsTest : public JobDetailTest {
public:
    // What the row left for the common part of the case.
    struct Held {
        // The screen whose work it is.
        std::weak_ptr<platform::ViewController> screen;
        // Lets the work go.
        std::function<void()> release;
        // The work runs on a thread of its own already (a request the
        // server holds, a rendering the stopped browser holds), which keeps
        // the test clock still meanwhile.
        bool inFlight = false;
        // What the screen asks when its work ends while it is still shown,
        // and the button that answers it.
        std::string ownQuestion{};
        std::string answer{};
        // What is in front on a phone once the work ended: the details,
        // unless the work's own end leads on over them.
        std::string phoneFront = "JobHistoryDetailViewController";
        // The screen owns the work's answer: taken away, its wait box goes
        // at once, and the answer does nothing when it comes.
        bool endsWithScreen = false;
        // What holds once the work of a screen taken away answered.
        std::function<void()> wentNoFurther = [] {};
    };
    Held held;
    // "tablet", "tablet-landscape" (the tablet turned before the row
    // starts), "phone480".
    std::string profile_;

protected:
    void TearDown() override {
        refusedRemoval_.reset();
        resumeBrowser();
        if (access_) access_->releaseStalls();
        platform::RunLoop::main().runUntil([] { return accesscontrol::isIdle(); }, platform::seconds(60));
        auto& facade = KVLumoraService::sharedKVLumoraService();
        facade.informationSyncQueue().setSuspended(false);
        JobDetailTest::TearDown();
        if (access_) access_->stop();
        platform::Pasteboard::generalPasteboard().clear();
        KeychainAppService::clearKVACCredentials();
        platform::TlsTrustHook::removeAllTrustedCertificates();
    }

    bool tablet() const { return profile_.rfind("tablet", 0) == 0; }
    void launchOnProfile() {
        launchOn(tablet() ? "tablet" : profile_);
        if (profile_ == "tablet-landscape") {
            ASSERT_EQ(platform::ScreenInput::rotate(platform::DeviceOrientation::LandscapeLeft),
                      platform::InputResult::Done);
            step(0.5);
        }
    }
    // A wait box is on screen: drawn, in front, taking the taps (what is on
    // screen lists it).
    static bool waitBoxUp() {
        for (const auto& alert : platform::Application::sharedApplication().visibleAlerts()) {
            if (alert->className() == CustomActivityView::kClassName) return true;
        }
        return false;
    }
    // A wait box is shown and not closed, on screen or with a screen that
    // is not: one whose screen went stays so for good unless it is closed.
    static bool waitBoxOpen() {
        for (const auto& alert : platform::Application::sharedApplication().shownAlerts()) {
            if (alert->className() == CustomActivityView::kClassName) return true;
        }
        return false;
    }
    // The alerts on screen, one line each.
    static std::string alertsUp() {
        std::string out;
        for (const auto& alert : platform::Application::sharedApplication().visibleAlerts())
            out += alert->className() + " \"" + alert->title() + "\" \"" + alert->message() + "\"\n";
        return out;
    }
    // The banners up, one line each.
    static std::string bannersUp() {
        std::string out;
        for (const auto& banner : NotificationView::visibleBanners()) {
            const auto label = banner->notificationLabel();
            out += (label ? label->text() : std::string()) + "\n";
        }
        return out;
    }
    // The main loop turns once screens were pushed, popped or presented:
    // work held in flight keeps the clock still (they come without their
    // slide), work held on a queue lets it move.
    void screensMoved() {
        if (held.inFlight) {
            turnsWithClockStill();
        } else {
            step(0.5);
        }
    }
    // The facade's queue of account and probe work holds what is added to it.
    static void holdInformationQueue() {
        KVLumoraService::sharedKVLumoraService().informationSyncQueue().setSuspended(true);
    }
    static std::function<void()> releaseInformationQueue() {
        return [] { KVLumoraService::sharedKVLumoraService().informationSyncQueue().setSuspended(false); };
    }
    // Turns the main loop a few times with the clock still: work held in
    // flight keeps it so, and a wait on the clock would wait for the work.
    static void turnsWithClockStill() {
        for (int turn = 0; turn < 10; ++turn) platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
    }
    void openSettingsSwitch(const char* label) {
        ASSERT_EQ(platform::ScreenInput::tap("Settings"), platform::InputResult::Done);
        step(0.5);
        ASSERT_EQ(platform::ScreenInput::tap(label), platform::InputResult::Done);
        step(0.5);
        ASSERT_TRUE(settleQueues());
        step(0.5);
    }
    static void typeInto(const std::string& label, const std::string& text) {
        ASSERT_EQ(platform::ScreenInput::tap(label), platform::InputResult::Done)
            << platform::Application::sharedApplication().describeScreen();
        ASSERT_EQ(platform::ScreenInput::typeText(text), platform::InputResult::Done);
    }
    std::shared_ptr<platform::ViewController> top() const {
        return platform::Application::sharedApplication().topViewController();
    }
    // The access-control server of the simulator, behind HTTPS with a
    // certificate the system does not know.
    CloudSimulator& accessServer() {
        if (!access_) {
            CloudSimulator::Options options;
            options.https = true;
            access_ = std::make_unique<CloudSimulator>(options);
            EXPECT_TRUE(access_->start()) << access_->startError();
            std::lock_guard lock(access_->state().mutex);
            access_->state().accessControl.username = "kvac-user";
            access_->state().accessControl.password = "kvac-password";
        }
        return *access_;
    }
    // The request waits at the server. Its thread keeps the clock still, so
    // the main loop turns without waiting for time to pass.
    static void heldAtServer(CloudSimulator& server) {
        turnWithoutMovingClockUntil([&] { return server.stalledCount() == 1; });
    }
    // The browser stops (as a machine too busy for it would hold it): what
    // is asked of it waits until it goes on.
    void stopBrowser() {
        stoppedBrowser_ = platform::WebBrowser::shared().processId();
        ASSERT_TRUE(stoppedBrowser_);
        ASSERT_EQ(::kill(*stoppedBrowser_, SIGSTOP), 0);
    }
    void resumeBrowser() {
        if (auto pid = std::exchange(stoppedBrowser_, std::nullopt)) ::kill(*pid, SIGCONT);
    }
    // A point where the runner's page shows the target `label` (the front
    // screen's bar button, say), drawn there by `front`; nothing (and a
    // failure) when it is not listed or something else is drawn there.
    std::optional<platform::Point> drawnTarget(const std::string& label, const platform::View& front) {
        app::AppSession session{[](const std::string&) {}};
        session.describe();
        const auto point = middleOfTarget(session.targetFrames(), label);
        EXPECT_TRUE(point) << label << " is no target:\n" << session.targetFrames();
        if (!point) return std::nullopt;
        EXPECT_TRUE(drawnThereBy(front, *point)) << label << " is not what is drawn there";
        return point;
    }
    // A point on the target, as the runner's `point` taps it: true when
    // something there took it.
    bool pointAt(platform::Point point) {
        app::AppSession session{[](const std::string&) {}};
        return session.tapAt(point);
    }
    // The front sheet's Close (a tablet's details), tapped where it is drawn.
    void tapDrawnClose() {
        const auto close = drawnTarget("Close", *top()->navigationController()->view());
        ASSERT_TRUE(close);
        EXPECT_TRUE(pointAt(*close));
    }
    // The web source with a page of the test site loaded; nothing (and a
    // failure) when it did not load.
    std::shared_ptr<WebPluginViewController> webPageShown() {
        activatePublic(true);
        site_ = std::make_unique<WebTestSite>();
        EXPECT_TRUE(site_->start());
        launchOnProfile();
        EXPECT_EQ(platform::ScreenInput::tap("Web"), platform::InputResult::Done);
        step(0.5);
        auto web = std::dynamic_pointer_cast<WebPluginViewController>(top());
        EXPECT_TRUE(web) << topClass();
        if (!web) return nullptr;
        typeInto(platform::localizedString("URL Address"), site_->url("/rows?n=5&h=100"));
        EXPECT_EQ(platform::ScreenInput::pressReturn(), platform::InputResult::Done);
        if (!until([&] { return web->printButton()->isEnabled(); })) return nullptr;
        return web;
    }
    // The clipboard source showing a web page another application copied.
    std::shared_ptr<ClipboardPluginViewController> copiedPageShown() {
        const std::string html = "<html><body><h1>Copied page</h1></body></html>";
        const std::string archive =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>WebMainResource</key><dict><key>WebResourceData</key><data>" +
            platform::Base64::encode(html) +
            "</data><key>WebResourceMIMEType</key><string>text/html</string>"
            "<key>WebResourceURL</key><string>http://example.invalid/</string></dict></dict></plist>";
        platform::Pasteboard::generalPasteboard().clear();
        platform::Pasteboard::generalPasteboard().addItem(platform::kPasteboardTypeWebArchive,
                                                          platform::Data(archive.begin(), archive.end()));
        activatePublic(true);
        launchOnProfile();
        EXPECT_EQ(platform::ScreenInput::tap("Clipboard"), platform::InputResult::Done);
        step(0.5);
        auto clipboard = std::dynamic_pointer_cast<ClipboardPluginViewController>(top());
        EXPECT_TRUE(clipboard && clipboard->needsRendering()) << topClass();
        if (!clipboard || !clipboard->needsRendering()) return nullptr;
        if (!until([&] { return clipboard->webView()->scrollView()->contentSize().height > 0; }))
            return nullptr;
        return clipboard;
    }
    // The held files of the access-control server opened from the job
    // list, their list asked for and held at the server under `fault` (a
    // stall, and what the server answers once it goes on).
    std::shared_ptr<platform::ViewController> heldFilesFetching(SimFault fault) {
        activatePublic(true);
        auto& server = accessServer();
        EXPECT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(server.certificatePem()));
        EXPECT_TRUE(KeychainAppService::saveKVACserverWithUsernameAndPassword(server.baseUrl(), "kvac-user",
                                                                              "kvac-password"));
        launchOnProfile();
        EXPECT_EQ(platform::ScreenInput::tap("Your printouts"), platform::InputResult::Done);
        step(0.5);
        server.scriptFault("/dpr/dpr.asmx/GetFiles", fault);
        EXPECT_EQ(platform::ScreenInput::tap(platform::localizedString("KV Access Control")),
                  platform::InputResult::Done);
        heldAtServer(server);
        EXPECT_EQ(topClass(), "KVACFileTableViewController");
        return topClass() == "KVACFileTableViewController" ? top() : nullptr;
    }
    // The settings' switch opens the form, `fill` types into it, and its
    // button goes with the facade's queue of account and probe work held.
    void submitHeld(const char* settingsSwitch, const char* form, const std::function<void()>& fill,
                    const std::string& button) {
        launchOnProfile();
        openSettingsSwitch(settingsSwitch);
        ASSERT_EQ(topClass(), form);
        fill();
        holdInformationQueue();
        ASSERT_EQ(platform::ScreenInput::tap(button), platform::InputResult::Done);
        held = {top(), releaseInformationQueue()};
    }

    // The settings sign out of public printing, the only service on (the
    // printers on Wi-Fi off), so that the sign-out's end leads to the
    // service selection; the sign-out is held on the facade's queue. With
    // `refused`, the store refuses the account's removal and the sign-out
    // fails.
    void settingsSigningOut(bool refused) {
        activatePublic(true);
        launchOnProfile();
        setLocalPrintersActive(false);
        ASSERT_EQ(platform::ScreenInput::tap("Settings"), platform::InputResult::Done);
        step(0.5);
        auto settings = std::dynamic_pointer_cast<MoreViewController>(shell->moreViewController());
        ASSERT_TRUE(settings);
        if (refused) refusedRemoval_ = std::make_unique<RefusedWrites>("UserAccounts", "DELETE");
        holdInformationQueue();
        ASSERT_EQ(platform::ScreenInput::tap("Public printing switch"), platform::InputResult::Done);
        ASSERT_EQ(settings->loadingView()->message(), platform::localizedString("notification30"));
        held = {settings, [this] {
                    releaseInformationQueue()();
                    EXPECT_TRUE(settleQueues());
                    step(0.5);
                    refusedRemoval_.reset();
                }};
    }
    // The service details of the sample partner, chosen for a photo on the
    // printer selection, Print and its two terms accepted: the job's
    // creation waits on the facade's held queue of print jobs.
    void jobBeingCreated() {
        activateAndSync();
        launchOnProfile();
        AppAdditions::printMultipleContentSource(*dashboard(), {item("photo.jpg")}, "PICTURESAPP");
        step(0.5);
        screen_ = findScreen();
        ASSERT_TRUE(screen_) << topClass();
        ASSERT_TRUE(searchesSettled());
        screen_->directoryGridDidSelectDirectoryOfType(kSamplePartnerId, "PARTNER");
        step(1);
        auto details = std::dynamic_pointer_cast<ServiceDetailsViewController>(top());
        ASSERT_TRUE(details) << topClass();
        directory_ = details->screenDirectory();
        ASSERT_EQ(platform::ScreenInput::tap(platform::localizedString("Print")),
                  platform::InputResult::Done);
        step(1);
        auto& jobs = KVLumoraService::sharedKVLumoraService().jobPrintQueue();
        jobs.setSuspended(true);
        for (int page = 0; page < 2; ++page) {
            ASSERT_EQ(platform::ScreenInput::tap(platform::localizedString("Accept")),
                      platform::InputResult::Done)
                << page;
            step(1);
        }
        ASSERT_TRUE(details->jobActivityView()->isShowing());
        held = {details, [&jobs] { jobs.setSuspended(false); }};
    }

    std::unique_ptr<CloudSimulator> access_;
    std::unique_ptr<RefusedWrites> refusedRemoval_;
    std::unique_ptr<WebTestSite> site_;
    std::optional<pid_t> stoppedBrowser_;
    // Each look at a page is a single check: a busy browser is waited for.
    ScopedAnswerLimit patient_;
};

}  // namespace lumora::test
