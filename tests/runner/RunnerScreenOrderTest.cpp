// What is drawn in front is what takes the touch and what the text names
// first: stacks of sheets and popovers on a phone and a tablet, each read
// from the picture at a point where the front one covers what lies behind,
// against the button a click there reaches and the screen the runner's text
// lists first; the window holds nothing the order leaves out, and no popup
// without targets is up. A popup's backdrop laid over the window stands in
// front of every layer, popovers too. A sheet stays in front when the screen that asked
// for it is covered or taken away, goes with the sheet it was presented
// from within, and a second sheet beside one that is up, or one asked by a
// screen that is not shown or whose layer has gone (popped, a popped split
// view's pane, a hidden popover's content), is refused and logged: the
// scanner asked for so never starts its camera, and a covered scanner that
// a dismissal takes ends its scan. A banner laid over the screens on a
// stack's view (or a sheet's) stays in front of a screen pushed after it, is
// listed, takes the finger where it is drawn and its Cancel acts.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Widgets/NotificationView.h"
#include "Destinations/AccessControl/QRCodeViewController.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/SplitViewController.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/render/RenderFixture.h"
#include "tests/runner/ScreenOrderChecks.h"
#include "tests/support/StoreFaults.h"
#include "tests/ui/UiTestFixture.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {
namespace {

using lumora::NotificationView;
using lumora::NotificationViewType;
using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

// A screen of one colour, named for the text, whose view is one button of
// that name that counts its taps.
class PlainScreen : public platform::ViewController {
public:
    PlainScreen(std::string name, Color colour, std::map<std::string, int>& taps)
        : name_(std::move(name)), colour_(colour), taps_(taps) {}
    std::string className() const override { return name_; }

protected:
    void loadView() override {
        auto button = std::make_shared<platform::Button>(
            platform::Application::sharedApplication().screenBounds(), platform::ButtonType::Custom);
        button->setBackgroundColor(colour_);
        button->setAccessibilityLabel(name_ + " button");
        button->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                    platform::ViewAutoresizingFlexibleHeight);
        button->addAction(platform::ControlEventTouchUpInside,
                          [this](platform::Control&) { ++taps_[name_]; });
        setView(button);
    }

private:
    std::string name_;
    Color colour_;
    std::map<std::string, int>& taps_;
};

constexpr Color kGrey{200, 200, 200, 255};
constexpr Color kOrderBlue{0, 0, 255, 255};
constexpr Color kOrderRed{255, 0, 0, 255};
constexpr Color kGreen{0, 160, 0, 255};
constexpr Color kYellow{255, 220, 0, 255};

class RunnerScreenOrderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The banners' interfaces and pictures.
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        app().setDeviceProfile(*platform::DeviceState::profileNamed("tablet"));
    }
    void TearDown() override {
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }

    std::shared_ptr<PlainScreen> screen(const std::string& name, Color colour) {
        return std::make_shared<PlainScreen>(name, colour, taps);
    }
    std::shared_ptr<PlainScreen> sheet(const std::string& name, Color colour) {
        auto made = screen(name, colour);
        made->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
        return made;
    }
    // A popover of that screen, 200 points square, below a small rectangle
    // of the view.
    std::shared_ptr<platform::PopoverController> popoverFrom(
        const std::shared_ptr<platform::View>& view, Point at,
        std::shared_ptr<platform::ViewController> content) {
        auto popover = std::make_shared<platform::PopoverController>(std::move(content));
        popover->setPopoverContentSize({200, 200});
        EXPECT_TRUE(popover->presentPopoverFromRect(Rect::make(at.x, at.y, 10, 10), view,
                                                    platform::PopoverArrowDirectionUp, false));
        return popover;
    }
    // A split view showing both panes, each a stack around a screen.
    std::shared_ptr<platform::SplitViewController> splitOf(std::shared_ptr<platform::ViewController> master,
                                                           std::shared_ptr<platform::ViewController> detail) {
        auto split = std::make_shared<platform::SplitViewController>();
        split->setShowsMasterInPortrait(true);
        split->setViewControllers(
            {platform::NavigationController::withRootViewController(std::move(master)),
             platform::NavigationController::withRootViewController(std::move(detail))});
        app().keyWindow()->setRootViewController(split);
        return split;
    }

    std::map<std::string, int> taps;
    app::AppSession session{[](const std::string&) {}};
};

TEST_F(RunnerScreenOrderTest, WhatIsDrawnInFrontTakesTheTapAndHeadsTheText) {
    struct Stack {
        const char* name;
        const char* profile;
        // Builds the stack (a refused step is expected where `logged` says).
        std::function<void()> build;
        // The screen the text names first ("== name =="), and what is drawn
        // in front at the point (a colour, or else what `check` says) and
        // takes a click there.
        std::string heading;
        Point at;
        std::optional<Color> colour;
        std::string taker;
        // A refusal the log holds, when a presentation was refused.
        std::string logged;
        // What else the text lists (a banner), and what else holds.
        std::string listed = "";
        std::function<void()> check = [] {};
    };
    std::vector<std::shared_ptr<platform::PopoverController>> popovers;
    std::shared_ptr<QRCodeViewController> scanner;
    std::shared_ptr<NotificationView> newest;
    // Every stack's point lies where its front sheet or popover covers
    // another sheet, a popover or a pane of the root.
    const Point overlap{160, 420};
    // A popover's screen presents a sign-in; the root behind them.
    const auto signInOverAPopover = [&] {
        auto root = screen("Root", kGrey);
        app().keyWindow()->setRootViewController(root);
        auto content = screen("Settings", kGreen);
        popovers.push_back(popoverFrom(root->view(), {100, 300}, content));
        EXPECT_TRUE(content->presentViewController(sheet("SignIn", kOrderRed), false));
        return root;
    };
    std::vector<Stack> stacks = {
        {"a sheet from a popover's screen", "tablet", [&] { signInOverAPopover(); }, "SignIn", overlap,
         kOrderRed, "SignIn", ""},
        {"a sheet from a pane", "tablet",
         [&] {
             auto detail = screen("Detail", kGrey);
             splitOf(screen("Master", kGreen), detail);
             ASSERT_TRUE(detail->presentViewController(sheet("Selection", kOrderRed), false));
         },
         "Selection", overlap, kOrderRed, "Selection", ""},
        {"a sheet over a sheet", "tablet",
         [&] {
             auto root = screen("Root", kGrey);
             app().keyWindow()->setRootViewController(root);
             auto first = sheet("List", kOrderBlue);
             ASSERT_TRUE(root->presentViewController(first, false));
             ASSERT_TRUE(first->presentViewController(sheet("Details", kOrderRed), false));
         },
         "Details", overlap, kOrderRed, "Details", ""},
        {"a popover over a sheet", "tablet",
         [&] {
             auto root = screen("Root", kGrey);
             app().keyWindow()->setRootViewController(root);
             auto first = sheet("List", kOrderBlue);
             ASSERT_TRUE(root->presentViewController(first, false));
             popovers.push_back(popoverFrom(first->view(), {50, 100}, screen("Menu", kGreen)));
         },
         "List", overlap, kGreen, "Menu", ""},
        {"a second sheet while the stack around the screen presents", "tablet",
         [&] {
             auto dashboard = screen("Dashboard", kGrey);
             auto main = platform::NavigationController::withRootViewController(dashboard);
             app().keyWindow()->setRootViewController(main);
             ASSERT_TRUE(main->presentViewController(sheet("SignUp", kOrderRed), false));
             EXPECT_FALSE(dashboard->presentViewController(sheet("Details", kYellow), false));
         },
         "SignUp", overlap, kOrderRed, "SignUp",
         "Dashboard did not present Details: NavigationController (Dashboard) already presents SignUp"},
        {"a second sheet while the other pane presents", "tablet",
         [&] {
             auto master = screen("Master", kGreen);
             auto detail = screen("Detail", kGrey);
             splitOf(master, detail);
             ASSERT_TRUE(master->presentViewController(sheet("Selection", kOrderRed), false));
             EXPECT_FALSE(detail->presentViewController(sheet("Details", kYellow), false));
         },
         "Selection", overlap, kOrderRed, "Selection",
         "Detail did not present Details: Master already presents Selection"},
    };
    // The application's main stack with a screen pushed on its dashboard.
    const auto mainStack = [&](std::shared_ptr<platform::ViewController> top) {
        auto main = platform::NavigationController::withRootViewController(screen("Dashboard", kGreen));
        app().keyWindow()->setRootViewController(main);
        if (top) main->pushViewController(std::move(top), false);
        return main;
    };
    for (const char* profile : {"phone480", "tablet"}) {
        // The asking screen covered, then taken away: its sheet stays.
        for (const auto& [name, leave] :
             std::vector<std::pair<const char*, std::function<void(platform::NavigationController&)>>>{
                 {"a sheet whose asking screen a push covers",
                  [&](auto& main) { main.pushViewController(screen("Details", kYellow), false); }},
                 {"a sheet whose asking screen a pop takes away",
                  [](auto& main) { main.popToRootViewControllerAnimated(false); }}}) {
            stacks.push_back({name, profile,
                              [&, leave = leave] {
                                  auto choice = screen("Choice", kGrey);
                                  auto main = mainStack(choice);
                                  ASSERT_TRUE(
                                      choice->presentViewController(sheet("Scanner", kOrderRed), false));
                                  leave(*main);
                              },
                              "Scanner", overlap, kOrderRed, "Scanner", ""});
        }
        stacks.push_back(
            {"a sheet dismissed from below while a screen inside it presents", profile,
             [&] {
                 auto main = mainStack(nullptr);
                 auto dashboard = main->topViewController();
                 auto choice = screen("Choice", kGrey);
                 auto printouts =
                     platform::NavigationController::withRootViewController(screen("List", kOrderBlue));
                 printouts->pushViewController(choice, false);
                 printouts->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
                 ASSERT_TRUE(dashboard->presentViewController(printouts, false));
                 ASSERT_TRUE(choice->presentViewController(sheet("Scanner", kOrderRed), false));
                 // The asking screen closes the sheet it asked for, never the
                 // one it stands in.
                 choice->dismissViewController(false);
                 ASSERT_EQ(dashboard->presentedViewController(), printouts);
                 ASSERT_TRUE(choice->presentViewController(sheet("Scanner", kOrderRed), false));
                 dashboard->dismissViewController(false);
             },
             "Dashboard", overlap, kGreen, "Dashboard", ""});
        stacks.push_back(
            {"a sheet asked by a screen its stack covers", profile,
             [&] {
                 auto main = mainStack(screen("Details", kYellow));
                 EXPECT_FALSE(main->viewControllers().front()->presentViewController(
                     sheet("Other", kOrderRed), false));
             },
             "Details", overlap, kYellow, "Details",
             "Dashboard did not present Other: it is not shown in NavigationController (Details)"});
    }
    // A banner laid over the screens on the stack's view (as the shell
    // shows its news on the main stack's), its words and its Cancel: it
    // stays in front of a screen the stack shows after it came.
    const auto bannerOn = [&](platform::View& host) {
        const Rect bounds = host.bounds();
        auto banner =
            std::make_shared<platform::View>(Rect::make(0, bounds.height() - 60, bounds.width(), 60));
        banner->setBackgroundColor(kYellow);
        auto words = std::make_shared<platform::Label>(Rect::make(10, 10, 150, 40));
        words->setText("Your account is ready to print.");
        banner->addSubview(words);
        auto cancel = std::make_shared<platform::Button>(Rect::make(bounds.width() - 90, 10, 80, 40),
                                                         platform::ButtonType::Custom);
        cancel->setBackgroundColor(kOrderRed);
        cancel->setAccessibilityLabel("Banner cancel");
        cancel->addAction(platform::ControlEventTouchUpInside,
                          [this](platform::Control&) { ++taps["Banner"]; });
        banner->addSubview(cancel);
        host.addSubview(banner);
    };
    for (const char* profile : {"phone480", "tablet"}) {
        const auto device = *platform::DeviceState::profileNamed(profile);
        const Size size{device.screenWidth, device.screenHeight};
        // On the banner beside its words (a glyph there draws dark).
        const Point onBanner{195, size.height - 30};
        const Point onCancel{size.width - 50, size.height - 30};
        // On a banner's right end, where only its background is drawn.
        const Point onEdge{size.width - 10, size.height - 10};
        const auto overPushed = [&] {
            auto main = mainStack(nullptr);
            bannerOn(*main->view());
            main->pushViewController(screen("Details", kOrderBlue), false);
        };
        stacks.push_back({"a banner on the stack's view over a screen pushed after it", profile, overPushed,
                          "Details", onBanner, kYellow, "", "", "Label \"Your account is ready to print.\""});
        stacks.push_back({"the Cancel of a banner over a screen pushed after it", profile, overPushed,
                          "Details", onCancel, kOrderRed, "Banner", "", "[Banner cancel]"});
        // The application's notice on the stack's view, then the screen's
        // own banner on its view: the newest stands in front, whichever view
        // holds each, in the picture and in the text.
        stacks.push_back(
            {"a screen's banner newer than a notice on its stack's view", profile,
             [&] {
                 auto main = mainStack(nullptr);
                 ASSERT_TRUE(NotificationView::showGeneralNotificationTypeWithTimerShowView(
                     "Connection error. Please try again.", NotificationViewType::Error, true, main->view()));
                 auto details = screen("Details", kOrderBlue);
                 main->pushViewController(details, false);
                 newest = NotificationView::showNotificationTypeWithTimerDelegateShowView(
                     "Sending your files again...", NotificationViewType::Information, true, {},
                     details->view());
             },
             "Details", onEdge, std::nullopt, "", "", "Label \"Sending your files again...\"",
             [&, onEdge] {
                 EXPECT_TRUE(drawnThereBy(*newest->view(), onEdge)) << "an older banner is drawn over it";
                 const auto text = session.describe();
                 EXPECT_GT(text.find("Sending your files again..."), text.find("Connection error")) << text;
             }});
        stacks.push_back({"a banner inside a sheet", profile,
                          [&] {
                              auto main = mainStack(nullptr);
                              auto signUp = platform::NavigationController::withRootViewController(
                                  screen("SignUp", kOrderBlue));
                              ASSERT_TRUE(main->topViewController()->presentViewController(signUp, false));
                              bannerOn(*signUp->view());
                          },
                          "SignUp", profile == std::string("tablet") ? onCancel : onBanner,
                          profile == std::string("tablet") ? kOrderRed : kYellow,
                          profile == std::string("tablet") ? "Banner" : "", "",
                          "Label \"Your account is ready to print.\""});
        // A screen whose layer has gone presents nothing: the sheet never
        // loads (the scanner's camera never starts), and the log says why.
        stacks.push_back(
            {"a scanner asked for by a screen popped from its stack", profile,
             [&] {
                 auto choice = screen("Choice", kGrey);
                 auto main = mainStack(choice);
                 main->popToRootViewControllerAnimated(false);
                 scanner = std::make_shared<QRCodeViewController>();
                 EXPECT_FALSE(choice->presentViewController(
                     platform::NavigationController::withRootViewController(scanner), false));
             },
             "Dashboard", overlap, kGreen, "Dashboard",
             "Choice did not present NavigationController (QRCodeViewController): it is not on screen", "",
             [&] {
                 EXPECT_FALSE(scanner->isViewLoaded());
                 EXPECT_FALSE(scanner->isCapturing());
             }});
        // Taken away while a sheet it asked for covered it, it is told it
        // left: its scan ends.
        stacks.push_back({"a covered scanner dismissed from below", profile,
                          [&] {
                              auto choice = screen("Choice", kGrey);
                              auto main = mainStack(choice);
                              scanner = std::make_shared<QRCodeViewController>();
                              ASSERT_TRUE(choice->presentViewController(
                                  platform::NavigationController::withRootViewController(scanner), false));
                              ASSERT_TRUE(scanner->isCapturing());
                              ASSERT_TRUE(scanner->presentViewController(sheet("Help", kOrderBlue), false));
                              main->dismissViewController(false);
                          },
                          "Choice", overlap, kGrey, "Choice", "", "",
                          [&] {
                              EXPECT_FALSE(scanner->isScanning());
                              EXPECT_FALSE(scanner->isCapturing());
                          }});
    }
    stacks.push_back(
        {"a sheet asked for by a pane of a split view popped from its stack", "tablet",
         [&] {
             auto master = screen("Master", kOrderBlue);
             auto split = std::make_shared<platform::SplitViewController>();
             split->setShowsMasterInPortrait(true);
             split->setViewControllers(
                 {platform::NavigationController::withRootViewController(master),
                  platform::NavigationController::withRootViewController(screen("Detail", kGrey))});
             auto main = mainStack(split);
             main->popToRootViewControllerAnimated(false);
             EXPECT_FALSE(master->presentViewController(sheet("Selection", kOrderRed), false));
         },
         "Dashboard", overlap, kGreen, "Dashboard", "Master did not present Selection: it is not on screen"});
    stacks.push_back({"a sheet asked for by a hidden popover's screen", "tablet",
                      [&] {
                          auto root = screen("Root", kGrey);
                          app().keyWindow()->setRootViewController(root);
                          auto menu = screen("Menu", kGreen);
                          auto popover = popoverFrom(root->view(), {100, 300}, menu);
                          popover->dismissPopoverAnimated(false);
                          EXPECT_FALSE(menu->presentViewController(sheet("SignIn", kOrderRed), false));
                      },
                      "Root", overlap, kGrey, "Root", "Menu did not present SignIn: it is not on screen"});
    stacks.push_back({"a sheet asked by a hidden pane", "tablet",
                      [&] {
                          auto master = screen("Master", kGreen);
                          splitOf(master, screen("Detail", kGrey))->setShowsMasterInPortrait(false);
                          EXPECT_FALSE(master->presentViewController(sheet("Selection", kOrderRed), false));
                      },
                      "SplitViewController", overlap, kGrey, "Detail",
                      "Master did not present Selection: it is not shown in SplitViewController"});
    // A banner on a popover's stack's view is drawn in its bubble, and so
    // listed with it.
    stacks.push_back({"a banner on a popover's stack's view", "tablet",
                      [&] {
                          auto root = screen("Root", kGrey);
                          app().keyWindow()->setRootViewController(root);
                          auto menu =
                              platform::NavigationController::withRootViewController(screen("Menu", kGreen));
                          popovers.push_back(popoverFrom(root->view(), {100, 300}, menu));
                          bannerOn(*menu->view());
                      },
                      "Root", Point{205, 518}, kYellow, "", "", "Label \"Your account is ready to print.\""});
    stacks.push_back({"a popup's backdrop laid over a popover", "tablet",
                      [&] {
                          auto root = screen("Root", kGrey);
                          app().keyWindow()->setRootViewController(root);
                          popovers.push_back(popoverFrom(root->view(), {100, 300}, screen("Menu", kGreen)));
                          auto backdrop = std::make_shared<platform::View>(app().keyWindow()->bounds());
                          backdrop->setBackgroundColor(Color{0, 0, 0, 102});
                          auto tip = std::make_shared<platform::Button>(Rect::make(60, 380, 200, 80),
                                                                        platform::ButtonType::Custom);
                          tip->setBackgroundColor(kYellow);
                          tip->setAccessibilityLabel("Tip");
                          tip->addAction(platform::ControlEventTouchUpInside,
                                         [this](platform::Control&) { ++taps["Tip"]; });
                          backdrop->addSubview(tip);
                          app().keyWindow()->addSubview(backdrop);
                      },
                      "Root", overlap, kYellow, "Tip", ""});
    stacks.push_back(
        {"a root sheet presented while a popover's screen's sheet is up", "tablet",
         [&] {
             ASSERT_TRUE(signInOverAPopover()->presentViewController(sheet("SignUp", kOrderBlue), false));
         },
         "SignIn", overlap, kOrderRed, "SignIn", ""});
    for (const auto& stack : stacks) {
        SCOPED_TRACE(std::string(stack.name) + " on the " + stack.profile);
        app().reset();
        app().setDeviceProfile(*platform::DeviceState::profileNamed(stack.profile));
        popovers.clear();
        taps.clear();
        LoggedLines logged;
        stack.build();
        if (!stack.logged.empty()) {
            EXPECT_EQ(logged.with(stack.logged).size(), 1u);
        }

        const std::string text = session.describe();
        EXPECT_EQ(text.substr(0, text.find('\n')), "== " + stack.heading + " ==") << text;
        if (!stack.listed.empty()) {
            EXPECT_NE(text.find(stack.listed), std::string::npos) << text;
        }
        const auto picture = platform::renderScreenImage(app());
        if (const auto& c = stack.colour) {
            EXPECT_TRUE(near(pixelAt(*picture, stack.at.x, stack.at.y), Rgba{c->red, c->green, c->blue, 255}))
                << "drawn there: " << ::testing::PrintToString(pixelAt(*picture, stack.at.x, stack.at.y));
        }
        EXPECT_EQ(windowViewsOutsideTheOrder(), "");
        EXPECT_FALSE(popupWithoutTargets());
        // A banner's words take the finger and do nothing with it.
        EXPECT_EQ(session.tapAt(stack.at), !stack.taker.empty());
        std::map<std::string, int> tapped;
        if (!stack.taker.empty()) tapped[stack.taker] = 1;
        EXPECT_EQ(taps, tapped);
        stack.check();
        scanner.reset();
        newest.reset();
    }
}

}  // namespace
}  // namespace lumora::test
