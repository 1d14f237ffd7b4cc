// Whether a screen is shown has one answer, what is on screen lists it
// (ScreenOrder): the screen's own question, its alerts, a presentation from
// it and the screen a dismissal uncovers all go by it. A screen that stands in a layer
// but is covered or hidden there still hangs from what is on screen; one left
// in the stack of a sheet that was dismissed neither is shown nor hangs from
// it, though its stack still has it on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/SplitViewController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/support/StoreFaults.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;

class Named : public ViewController {
public:
    explicit Named(std::string name) : name_(std::move(name)) {}
    std::string className() const override { return name_; }

private:
    std::string name_;
};

std::shared_ptr<ViewController> named(const std::string& name) {
    return std::make_shared<Named>(name);
}

class ShownScreenTest : public UiTest {
protected:
    // The application's main stack around a dashboard, the window's root.
    std::shared_ptr<NavigationController> mainStack() {
        dashboard = named("Dashboard");
        auto main = NavigationController::withRootViewController(dashboard);
        app().keyWindow()->setRootViewController(main);
        return main;
    }
    // A sign-in flow's stack, presented by the main stack as a sheet.
    std::shared_ptr<NavigationController> signInSheet(const std::shared_ptr<NavigationController>& main,
                                                      std::shared_ptr<ViewController> form) {
        auto flow = NavigationController::withRootViewController(named("Terms"));
        flow->pushViewController(std::move(form), false);
        flow->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
        EXPECT_TRUE(main->presentViewController(flow, false));
        return flow;
    }
    // A split view with its master in a stack, on the main stack.
    std::shared_ptr<SplitViewController> splitWith(std::shared_ptr<ViewController> master, bool masterShown) {
        auto split = std::make_shared<SplitViewController>();
        split->setShowsMasterInPortrait(masterShown);
        split->setViewControllers(
            {NavigationController::withRootViewController(std::move(master)), named("Detail")});
        mainStack()->pushViewController(split, false);
        return split;
    }
    std::shared_ptr<PopoverController> popoverWith(std::shared_ptr<ViewController> content) {
        auto shown = std::make_shared<PopoverController>(std::move(content));
        shown->setPopoverContentSize({200, 200});
        EXPECT_TRUE(shown->presentPopoverFromRect(Rect::make(100, 300, 10, 10), dashboard->view(),
                                                  PopoverArrowDirectionUp, false));
        return shown;
    }

    // A wait box of the screen's own work, shown.
    static std::shared_ptr<AlertView> alertOf(const std::shared_ptr<ViewController>& screen) {
        auto box =
            std::make_shared<AlertView>("Please wait", "Loading...", std::weak_ptr<AlertViewDelegate>{},
                                        std::nullopt, std::vector<std::string>{});
        box->setScreen(screen);
        box->show();
        return box;
    }
    // What is on screen lists the alert.
    static bool listsAlert(const std::shared_ptr<AlertView>& alert) {
        const auto layers = ScreenOrder::layers();
        return std::any_of(layers.begin(), layers.end(), [&](const ScreenLayer& layer) {
            return layer.kind == ScreenLayer::Kind::Alert && layer.alert == alert;
        });
    }

    std::shared_ptr<ViewController> dashboard;
    std::shared_ptr<PopoverController> popover;
};

TEST_F(ShownScreenTest, OneAnswerSaysWhetherAScreenIsShownAndEveryDecisionGoesByIt) {
    struct Row {
        const char* name;
        // Builds what is on screen and answers the screen asked about.
        std::function<std::shared_ptr<ViewController>()> make;
        bool shown;
        bool inWindow;
        // A sheet asked from it: nothing when it is shown but its context
        // presents already.
        std::optional<bool> presents;
        // The reason a refused presentation logs.
        const char* refusal = "";
        // Shown behind a sheet in front of its layer: what it puts in front
        // of itself (its alerts) is covered with it.
        bool behindASheet = false;
    };
    const std::vector<Row> rows = {
        {"the window's root stack's top", [&] { return mainStack()->topViewController(); }, true, true, true},
        {"a screen its stack covers",
         [&] {
             auto main = mainStack();
             main->pushViewController(named("Details"), false);
             return dashboard;
         },
         false, true, false, "it is not shown in NavigationController (Details)"},
        {"a screen popped from its stack",
         [&] {
             auto main = mainStack();
             auto details = named("Details");
             main->pushViewController(details, false);
             main->popViewControllerAnimated(false);
             return details;
         },
         false, false, false, "it is not on screen"},
        {"a form on top of a sheet's stack",
         [&] {
             auto form = named("Form");
             signInSheet(mainStack(), form);
             return form;
         },
         true, true, true},
        {"the screen behind the sheet its stack presents",
         [&] {
             signInSheet(mainStack(), named("Form"));
             return dashboard;
         },
         true, true, std::nullopt, "", true},
        // Its stack still has it on top: only what is on screen tells that
        // nobody sees it.
        {"a form left on top of its stack after its sheet was dismissed",
         [&] {
             auto form = named("Form");
             auto main = mainStack();
             auto flow = signInSheet(main, form);
             main->dismissViewController(false);
             EXPECT_EQ(flow->topViewController(), form);
             return form;
         },
         false, false, false, "it is not on screen"},
        {"a split view's master shown beside its detail",
         [&] {
             auto master = named("Master");
             splitWith(master, true);
             return master;
         },
         true, true, true},
        {"a split view's master it hides",
         [&] {
             auto master = named("Master");
             splitWith(master, false);
             return master;
         },
         false, true, false, "it is not shown in SplitViewController"},
        {"a popover's content",
         [&] {
             mainStack();
             auto menu = named("Menu");
             popover = popoverWith(menu);
             return menu;
         },
         true, true, true},
        {"the content of a popover that went",
         [&] {
             mainStack();
             auto menu = named("Menu");
             popover = popoverWith(menu);
             popover->dismissPopoverAnimated(false);
             return menu;
         },
         false, false, false, "it is not on screen"},
    };
    for (const char* profile : {"phone480", "tablet"}) {
        for (const auto& row : rows) {
            // A popover and a split view's panes side by side are a tablet's.
            const bool tabletOnly = std::string(row.name).find("popover") != std::string::npos ||
                                    std::string(row.name).find("split") != std::string::npos;
            if (tabletOnly && std::string(profile) != "tablet") continue;
            SCOPED_TRACE(std::string(row.name) + " on the " + profile);
            app().reset();
            app().setDeviceProfile(*DeviceState::profileNamed(profile));
            auto screen = row.make();
            ASSERT_TRUE(screen);
            EXPECT_EQ(screen->isShown(), row.shown);
            EXPECT_EQ(ScreenOrder::isShown(*screen), row.shown);
            EXPECT_EQ(screen->isInWindowHierarchy(), row.inWindow);
            const auto screens = ScreenOrder::screens();
            EXPECT_EQ(std::find(screens.begin(), screens.end(), screen) != screens.end(), row.shown);
            // An alert of the screen (its wait box) stands with it, and
            // behind a sheet with it.
            EXPECT_EQ(ScreenOrder::isUncovered(*screen), row.shown && !row.behindASheet);
            auto box = alertOf(screen);
            EXPECT_EQ(box->isOnScreen(), row.shown && !row.behindASheet);
            EXPECT_EQ(app().topAlert() == box, row.shown && !row.behindASheet);
            EXPECT_EQ(listsAlert(box), row.shown && !row.behindASheet);
            box->dismissWithClickedButtonIndex(0, false);
            if (!row.presents) continue;
            lumora::test::LoggedLines logged;
            auto sheet = named("Sheet");
            EXPECT_EQ(screen->presentViewController(sheet, false), *row.presents);
            EXPECT_EQ(sheet->isShown(), *row.presents);
            if (!*row.presents) {
                EXPECT_EQ(
                    logged.with(std::string(screen->className()) + " did not present Sheet: " + row.refusal)
                        .size(),
                    1u)
                    << logged.with("did not present").size();
                EXPECT_FALSE(sheet->isViewLoaded()) << "a refused sheet never loads";
            }
            popover.reset();
        }
    }
}

// A screen covered in its stack takes its wait box out of sight and reach
// with it: the screen in front is described, drawn and tapped as if the box
// were not there, and the box is not told until it is seen. Uncovered, the
// screen has its box in front again; let go, it leaves the box nowhere.
TEST_F(ShownScreenTest, AScreensAlertIsCoveredWithItAndBackWithIt) {
    auto main = mainStack();
    auto form = named("Form");
    main->pushViewController(form, false);
    int heard = 0;
    auto told = NotificationCenter::defaultCenter().addObserver(AlertView::kShownNotification,
                                                                [&](const Notification&) { ++heard; });
    auto box = alertOf(form);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(ScreenInput::tap("Go"), InputResult::Blocked);

    int taps = 0;
    auto details = named("Details");
    auto go = std::make_shared<Button>();
    go->setTitleForState("Go", ControlStateNormal);
    go->setFrame(Rect::make(20, 100, 80, 40));
    go->addAction(ControlEventTouchUpInside, [&taps](Control&) { ++taps; });
    details->view()->addSubview(go);
    main->pushViewController(details, false);
    EXPECT_FALSE(box->isOnScreen());
    EXPECT_TRUE(box->isShowing());
    EXPECT_EQ(app().topAlert(), nullptr);
    EXPECT_TRUE(app().visibleAlerts().empty());
    EXPECT_EQ(app().shownAlerts().size(), 1u);
    EXPECT_EQ(app().describeScreen().find("Please wait"), std::string::npos);
    EXPECT_EQ(ScreenInput::tap("Go"), InputResult::Done);
    EXPECT_EQ(taps, 1);
    box->setMessage("Still loading...");
    EXPECT_EQ(heard, 1) << "a box nobody sees is not told";

    main->popViewControllerAnimated(false);
    EXPECT_EQ(app().topAlert(), box) << "back with its screen";
    EXPECT_NE(app().describeScreen().find("Still loading..."), std::string::npos);

    main->pushViewController(details, false);
    main->popToRootViewControllerAnimated(false);
    form.reset();
    EXPECT_FALSE(box->isOnScreen()) << "a screen let go leaves its box nowhere";
    EXPECT_EQ(ScreenInput::tap("Go"), InputResult::NotFound);
    told.reset();
    box->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(app().shownAlerts().empty());
}

// What a screen puts in front of itself is covered with it, however it is
// covered (a screen pushed over it, a sheet its stack presents): an alert
// first shown while it is covered is told, and its first field takes the
// keyboard, once it is seen; covered again, it lets the keyboard go; a
// phone's action sheet stands aside with its cover. Both are in front again
// on the return, and go with the screen when it goes, on the next turn of
// the main loop.
TEST_F(ShownScreenTest, WhatAScreenPutsInFrontOfItselfIsCoveredWithItAndGoesWithIt) {
    struct Cover {
        const char* name;
        // Covers the form on the main stack; answers what uncovers it.
        std::function<std::function<void()>(const std::shared_ptr<NavigationController>&)> cover;
    };
    const std::vector<Cover> covers = {
        {"a screen pushed over it",
         [](const std::shared_ptr<NavigationController>& main) -> std::function<void()> {
             main->pushViewController(named("Details"), false);
             return [main] { main->popViewControllerAnimated(false); };
         }},
        {"a sheet its stack presents",
         [](const std::shared_ptr<NavigationController>& main) -> std::function<void()> {
             EXPECT_TRUE(main->presentViewController(
                 NavigationController::withRootViewController(named("Details")), false));
             return [main] { main->dismissViewController(false); };
         }},
    };
    for (const auto& cover : covers) {
        SCOPED_TRACE(cover.name);
        app().reset();
        app().setDeviceProfile(*DeviceState::profileNamed("phone480"));
        auto main = mainStack();
        auto form = named("Form");
        main->pushViewController(form, false);
        auto typing = std::make_shared<TextField>(Rect::make(20, 100, 200, 30));
        form->view()->addSubview(typing);
        typing->becomeFirstResponder();
        int heard = 0;
        auto told = NotificationCenter::defaultCenter().addObserver(AlertView::kShownNotification,
                                                                    [&](const Notification&) { ++heard; });

        auto uncover = cover.cover(main);
        EXPECT_FALSE(ScreenOrder::isUncovered(*form));
        auto alert =
            std::make_shared<AlertView>("Sign in", "Your account", std::weak_ptr<AlertViewDelegate>{},
                                        "Cancel", std::vector<std::string>{"OK"});
        alert->setAlertViewStyle(AlertViewStyle::LoginAndPasswordInput);
        alert->setScreen(form);
        alert->show();
        auto sheet =
            std::make_shared<ActionSheet>("Choose the print quality", std::weak_ptr<ActionSheetDelegate>{},
                                          "Cancel", std::nullopt, std::vector<std::string>{"High"});
        sheet->setScreen(form);
        sheet->showInView(form->view());
        EXPECT_EQ(heard, 0) << "an alert nobody sees is not told";
        EXPECT_FALSE(listsAlert(alert));
        EXPECT_FALSE(alert->textFieldAtIndex(0)->isFirstResponder());
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_FALSE(sheet->isOnScreen());
        EXPECT_EQ(ActionSheet::frontSheet(), nullptr);
        EXPECT_EQ(app().frontOverlay(), nullptr) << "its cover takes no finger";
        const auto overlays = ScreenOrder::overlays(ScreenOrder::layers());
        EXPECT_TRUE(overlays.empty()) << overlays.front()->className();

        uncover();
        EXPECT_EQ(heard, 1) << "told once seen";
        EXPECT_EQ(app().topAlert(), alert);
        EXPECT_TRUE(alert->textFieldAtIndex(0)->isFirstResponder()) << "its first field takes the keyboard";
        EXPECT_FALSE(typing->isFirstResponder());
        EXPECT_EQ(ActionSheet::frontSheet(), sheet);
        EXPECT_TRUE(app().frontOverlay()) << "the sheet's cover is in front again";

        // Covered again, no key reaches it; back, it has the keyboard again
        // and is not told again.
        auto uncoverAgain = cover.cover(main);
        EXPECT_EQ(app().firstResponder(), nullptr);
        uncoverAgain();
        EXPECT_TRUE(alert->textFieldAtIndex(0)->isFirstResponder());
        EXPECT_EQ(heard, 1);

        // Popped from its stack: it lets go of what it holds first, and on
        // the next turn what it left goes with it.
        main->popToRootViewControllerAnimated(false);
        EXPECT_FALSE(alert->isOnScreen());
        EXPECT_EQ(ActionSheet::frontSheet(), nullptr);
        lumora::test::LoggedLines logged;
        RunLoop::main().runFor(Duration::zero());
        EXPECT_FALSE(alert->isShowing());
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_TRUE(app().shownAlerts().empty());
        EXPECT_EQ(logged.with("went with its screen").size(), 2u);
        told.reset();
    }
}

}  // namespace
