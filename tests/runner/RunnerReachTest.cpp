// The runner acts on a name only where a finger could: a photo under a
// first-use tip, under a preview's dark backdrop, under an alert or beside
// an open popover, the way to the job list under a banner on the main
// stack's view (on every device, the tablet's strip above it too), a field
// wholly under the stack's bar, is refused with what covers it, and nothing
// beneath changes; a wait box shown while a page loads does not end the
// step's wait for the page (only the page's own sign-in does:
// RunnerWebSettleTest).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Web/WebView.h"
#include "Platform/UI/Window.h"
#include "tests/runner/RunnerWebScreen.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {
namespace {

using platform::Color;
using platform::Rect;
using platform::View;

// One list of albums with a single row.
struct OneAlbum : platform::TableViewDataSource, platform::TableViewDelegate {
    std::size_t tableViewNumberOfRowsInSection(platform::TableView&, std::size_t) override { return 1; }
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override {
        auto cell = std::make_shared<platform::TableViewCell>();
        cell->textLabel().setText("Holiday");
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        ++chosen;
    }
    int chosen = 0;
};

// On the real clock, as the runner runs: the browser answers in real time.
class RunnerReachTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    }
    void TearDown() override {
        app().reset();
        platform::MainBundle::setResourcesFolder(std::nullopt);
    }
    static platform::Application& app() { return platform::Application::sharedApplication(); }

    // Two photos side by side and a list of albums below them, on the
    // profile's screen.
    void showGrid(const char* profile) {
        app().reset();
        app().setDeviceProfile(*platform::DeviceState::profileNamed(profile));
        screen = std::make_shared<platform::ViewController>();
        app().keyWindow()->setRootViewController(screen);
        for (int i = 0; i < 2; ++i) {
            const std::string name = "Photo " + std::to_string(i + 1);
            auto photo = std::make_shared<platform::Button>(Rect::make(10 + 110 * i, 40, 100, 100),
                                                            platform::ButtonType::Custom);
            photo->setBackgroundColor(Color::fromRgb(120, 160, 220));
            photo->setAccessibilityLabel(name);
            photo->addAction(platform::ControlEventTouchUpInside,
                             [this, name](platform::Control&) { ++taps[name]; });
            screen->view()->addSubview(photo);
        }
        albums = std::make_shared<platform::TableView>(Rect::make(0, 160, 320, 200),
                                                       platform::TableViewStyle::Plain);
        albums->setAccessibilityLabel("Albums");
        albums->setDataSource(album);
        albums->setDelegate(album);
        screen->view()->addSubview(albums);
        albums->reloadData();
    }
    // A view over the whole screen's view, painted, that closes on a tap.
    void showTip() {
        auto tip = std::make_shared<View>(screen->view()->bounds());
        tip->setBackgroundColor(Color::fromRgb(0, 0, 0));
        tip->setAlpha(0.9);
        tip->setAccessibilityLabel("Photo tip");
        tip->setTag(10);
        std::weak_ptr<View> weak = tip;
        tip->setTapHandler([weak] {
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
        auto line = std::make_shared<platform::Label>(Rect::make(20, 200, 280, 20));
        line->setText("Tap anywhere to close this tip.");
        tip->addSubview(line);
        screen->view()->addSubview(tip);
    }
    // A preview of the first photo over a dark backdrop, its close mark in a
    // scroller that covers the screen's view.
    void showPreview() {
        auto backdrop = std::make_shared<View>(screen->view()->bounds());
        backdrop->setBackgroundColor(Color::fromRgb(0, 0, 0));
        backdrop->setAlpha(0.8);
        screen->view()->addSubview(backdrop);
        auto scroller = std::make_shared<platform::ScrollView>(screen->view()->bounds());
        scroller->setTag(7103);
        auto close = std::make_shared<View>(Rect::make(260, 300, 44, 44));
        close->setAccessibilityLabel("Close preview");
        close->setTapHandler([] {});
        scroller->addSubview(close);
        screen->view()->addSubview(scroller);
    }
    // The dashboard's way to the job list at the bottom of a screen of the
    // main stack (where the dashboard lays it out), and a banner sliding in
    // on the stack's view, as the shell tells its news and failures there.
    void showBannerOverPrintouts(const char* profile, NotificationViewType type, const std::string& words) {
        app().reset();
        app().setDeviceProfile(*platform::DeviceState::profileNamed(profile));
        screen = std::make_shared<platform::ViewController>();
        auto main = platform::NavigationController::withRootViewController(screen);
        app().keyWindow()->setRootViewController(main);
        const Rect bounds = app().screenBounds();
        const bool tablet = platform::DeviceState::current().isPad();
        const double height = tablet ? 60 : 50;
        const double margin = tablet ? 20 : 10;
        auto printouts = std::make_shared<platform::Button>(
            Rect::make(margin, bounds.height() - height - margin, bounds.width() - 2 * margin, height),
            platform::ButtonType::Custom);
        printouts->setBackgroundColor(Color::fromRgb(0, 122, 255));
        printouts->setAccessibilityLabel("Your printouts");
        printouts->addAction(platform::ControlEventTouchUpInside,
                             [this](platform::Control&) { ++taps["Your printouts"]; });
        screen->view()->addSubview(printouts);
        banner = NotificationView::showNotificationTypeWithTimerDelegateShowView(words, type, false, {},
                                                                                 main->view());
    }
    // A form on the main stack whose field, 36 points high as the
    // access-control sign-in's, lies from `top` down (the status bar ends 20
    // points down, the stack's opaque bar 64).
    void showFieldUnderTheBar(double top) {
        screen = std::make_shared<platform::ViewController>();
        screen->setTitle("Access Control");
        auto main = platform::NavigationController::withRootViewController(screen);
        main->setNavigationBarTranslucent(false);
        app().keyWindow()->setRootViewController(main);
        field = std::make_shared<platform::TextField>(Rect::make(20, top, 280, 36));
        field->setAccessibilityLabel("Server");
        screen->view()->addSubview(field);
    }
    // The first line the command printed, after its step.
    std::string firstLineOf(const std::string& command) {
        printed.clear();
        session.execute(command);
        return printed.empty() ? std::string() : printed.front();
    }

    std::vector<std::string> printed;
    app::AppSession session{[this](const std::string& line) { printed.push_back(line); }};
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::TableView> albums;
    std::shared_ptr<OneAlbum> album = std::make_shared<OneAlbum>();
    std::shared_ptr<NotificationView> banner;
    std::shared_ptr<platform::TextField> field;
    std::map<std::string, int> taps;
};

TEST_F(RunnerReachTest, ANameIsTakenOnlyWhereAFingerCouldTakeIt) {
    std::shared_ptr<platform::AlertView> alert;
    std::shared_ptr<platform::PopoverController> popover;
    std::unique_ptr<SlowPage> page;
    std::shared_ptr<platform::WebView> web;
    std::shared_ptr<CustomActivityView> waitBox;
    struct Case {
        const char* name;
        const char* profile;
        std::function<void()> arrange;
        std::string command;
        // The refusal printed first, or nothing for a command taken.
        std::optional<std::string> refusal;
        // Taps on the photos and rows chosen after it.
        std::map<std::string, int> tapped;
        int rowsChosen = 0;
        std::function<void()> check = [] {};
    };
    std::vector<Case> cases = {
        {"nothing over the photo", "phone480", [] {}, "tap \"Photo 1\"", std::nullopt, {{"Photo 1", 1}}, 0},
        {"a photo under the tip",
         "phone480",
         [&] { showTip(); },
         "tap \"Photo 1\"",
         "! \"Photo 1\" is covered by View \"Photo tip\" #10 at 60 90",
         {},
         0,
         [&] { EXPECT_TRUE(screen->view()->viewWithTag(10)) << "the tip stays"; }},
        {"a finger held under the tip",
         "phone480",
         [&] { showTip(); },
         "hold \"Photo 2\" 0.6",
         "! \"Photo 2\" is covered by View \"Photo tip\" #10 at 170 90",
         {},
         0},
        {"a row of a list under the tip",
         "phone480",
         [&] { showTip(); },
         "row \"Albums\" 0.0",
         "! \"Albums\" is covered by View \"Photo tip\" #10 at 160 260",
         {},
         0},
        {"the front-most list's row under the tip",
         "phone480",
         [&] { showTip(); },
         "row 0.0",
         "! the table TableView \"Albums\" is covered by View \"Photo tip\" #10 at 160 260",
         {},
         0},
        {"the tip itself",
         "phone480",
         [&] { showTip(); },
         "tap \"Photo tip\"",
         std::nullopt,
         {},
         0,
         [&] { EXPECT_FALSE(screen->view()->viewWithTag(10)); }},
        {"a photo under the preview's backdrop",
         "phone480",
         [&] { showPreview(); },
         "tap \"Photo 2\"",
         "! \"Photo 2\" is covered by View at 170 90",
         {},
         0},
        {"the preview's close mark",
         "phone480",
         [&] { showPreview(); },
         "tap \"Close preview\"",
         std::nullopt,
         {},
         0},
        {"a photo under an alert",
         "phone480",
         [&] {
             alert = std::make_shared<platform::AlertView>("Delete", "Really?",
                                                           std::weak_ptr<platform::AlertViewDelegate>{},
                                                           "Cancel", std::vector<std::string>{"Delete"});
             alert->show();
         },
         "tap \"Photo 1\"",
         "! \"Photo 1\" is covered by the alert \"Delete\"",
         {},
         0,
         [&] { EXPECT_TRUE(alert->isShowing()); }},
        {"a photo beside an open popover",
         "tablet",
         [&] {
             popover =
                 std::make_shared<platform::PopoverController>(std::make_shared<platform::ViewController>());
             popover->setPopoverContentSize({200, 200});
             ASSERT_TRUE(popover->presentPopoverFromRect(Rect::make(400, 300, 10, 10), screen->view(),
                                                         platform::PopoverArrowDirectionUp, false));
         },
         "tap \"Photo 1\"",
         "! \"Photo 1\" is covered by the popover (a tap outside it closes it)",
         {},
         0,
         [&] { EXPECT_TRUE(popover->isPopoverVisible()); }},
        {"a wait box shown while a page loads",
         "phone480",
         [&] {
             page = std::make_unique<SlowPage>();
             web = std::make_shared<platform::WebView>(Rect::make(0, 360, 320, 100));
             screen->view()->addSubview(web);
             auto go = std::make_shared<platform::Button>(Rect::make(230, 40, 80, 44),
                                                          platform::ButtonType::System);
             go->setAccessibilityLabel("Go");
             go->addAction(platform::ControlEventTouchUpInside, [&](platform::Control&) {
                 platform::UrlRequest request;
                 request.url = page->url();
                 web->loadRequest(request);
                 waitBox = std::make_shared<CustomActivityView>("", "Loading...");
                 waitBox->show();
             });
             screen->view()->addSubview(go);
         },
         "tap \"Go\"",
         std::nullopt,
         {},
         0,
         [&] {
             EXPECT_TRUE(web->isSettled()) << "the wait box ended the step's wait for the page";
             EXPECT_EQ(web->currentUrl(), page->url());
             waitBox->close();
         }},
    };
    // A banner on the main stack's view over the way to the job list: all of
    // it on a phone, all but a strip above it on a tablet, its words hidden.
    // It is listed, a finger on it opens nothing, and the name beneath it is
    // refused as covered while it is up.
    for (const auto& [profile, middle] : {std::pair{"tablet", "384 974"}, std::pair{"phone480", "160 445"},
                                          std::pair{"phone568", "160 533"}}) {
        for (const auto& [type, words] :
             {std::pair{NotificationViewType::Success, std::string("Your account is ready to print.")},
              std::pair{NotificationViewType::Error, std::string("Connection error. Please try again.")}}) {
            cases.push_back(
                {"a banner over the way to the job list",
                 profile,
                 [&, profile = profile, type = type, words = words] {
                     showBannerOverPrintouts(profile, type, words);
                 },
                 "tap \"Your printouts\"",
                 "! \"Your printouts\" is covered by View \"notification\" at " + std::string(middle),
                 {},
                 0,
                 [&, words = words] {
                     EXPECT_NE(session.describe().find("Label \"" + words + "\""), std::string::npos);
                     EXPECT_EQ(session.describe().find("] Button \"Your printouts\""), std::string::npos);
                     // On the banner, beside its words.
                     const Rect bounds = app().screenBounds();
                     EXPECT_FALSE(session.tapAt({bounds.width() - 20, bounds.height() - 10}));
                     EXPECT_TRUE(taps.empty());
                 }});
        }
    }
    const auto notTaken = [&] {
        EXPECT_EQ(app().firstResponder(), nullptr);
        EXPECT_EQ(session.describe().find("] TextField \"Server\""), std::string::npos);
    };
    cases.push_back({"a field wholly under the navigation bar",
                     "phone480",
                     [&] { showFieldUnderTheBar(24); },
                     "tap \"Server\"",
                     "! \"Server\" is covered by NavigationBar \"Access Control\" at 160 42",
                     {},
                     0,
                     notTaken});
    // As the access-control sign-in moves its form up for the keyboard.
    cases.push_back({"a field under the status bar and the navigation bar",
                     "phone480",
                     [&] { showFieldUnderTheBar(4); },
                     "tap \"Server\"",
                     "! \"Server\" is covered by NavigationBar \"Access Control\" at 160 22",
                     {},
                     0,
                     notTaken});
    cases.push_back({"a field half under the navigation bar",
                     "phone480",
                     [&] { showFieldUnderTheBar(46); },
                     "tap \"Server\"",
                     std::nullopt,
                     {},
                     0,
                     [&] { EXPECT_EQ(app().firstResponder(), field); }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" on the ") + c.profile);
        showGrid(c.profile);
        taps.clear();
        album->chosen = 0;
        c.arrange();
        const std::string answer = firstLineOf(c.command);
        if (c.refusal) {
            EXPECT_EQ(answer, *c.refusal);
        } else {
            EXPECT_EQ(answer.rfind("! ", 0), std::string::npos) << answer;
        }
        EXPECT_EQ(taps, c.tapped);
        EXPECT_EQ(album->chosen, c.rowsChosen);
        c.check();
        alert.reset();
        popover.reset();
        banner.reset();
        field.reset();
    }
}

}  // namespace
}  // namespace lumora::test
