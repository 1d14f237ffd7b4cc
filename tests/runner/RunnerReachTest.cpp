// The runner acts on a name only where a finger could: a photo under a
// first-use tip, under a preview's dark backdrop, under an alert or beside
// an open popover is refused with what covers it, and nothing beneath
// changes; a wait box shown while a page loads does not end the step's wait
// for the page (only the page's own sign-in does: RunnerWebSettleTest).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Widgets/CustomActivityView.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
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
    void TearDown() override { app().reset(); }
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
    const std::vector<Case> cases = {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
    }
}

}  // namespace
}  // namespace lumora::test
