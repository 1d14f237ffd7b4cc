// The runner's session over a screen: while an alert or a popup is up its
// buttons are the only targets, counted from 1 alike by `alert N`, `tap N`
// and a click of the browser face, and nothing beneath takes a finger; the
// change lines tell of banners and of the wait box's message, and `expect`
// reads them until the next step; only what is drawn is a target; a
// script's walk stops at its first failed line; pictures go on after those
// a folder holds; the wheel scrolls what lies under the pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/SmartPopup.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/runner/TargetFrames.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestFixture.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/ScriptWalk.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::Point;
using platform::Rect;
using platform::ScreenInput;

class ClickLog : public platform::AlertViewDelegate {
public:
    std::vector<int> clicked;
    void alertViewClickedButtonAtIndex(platform::AlertView&, int index) override { clicked.push_back(index); }
};

class RunnerScreenTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        SmartPopup::instance().reset();
        screen = std::make_shared<platform::ViewController>();
        app().keyWindow()->setRootViewController(screen);
        go = std::make_shared<platform::Button>(platform::ButtonType::System);
        go->setTitleForState("Go", platform::ControlStateNormal);
        go->setFrame(Rect::make(20, 100, 100, 44));
        go->addAction(platform::ControlEventTouchUpInside, [this](platform::Control&) { ++goTaps; });
        screen->view()->addSubview(go);
    }
    void TearDown() override {
        SmartPopup::instance().reset();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }

    // The lines printed since the last call, as one text.
    std::string takePrinted() {
        std::string text;
        for (const auto& line : printed) text += line + "\n";
        printed.clear();
        return text;
    }
    // The middle of the target the browser face lists under `label`.
    Point middleOf(const std::string& label) {
        const auto at = middleOfTarget(session.targetFrames(), label);
        if (!at) ADD_FAILURE() << "no target " << label << " in " << session.targetFrames();
        return at.value_or(Point{-1, -1});
    }
    std::string showRefusalPopup(std::vector<std::string>& pressed) {
        auto cancel = SmartPopupButton::buttonWithTextAndBlock(
            "Cancel", [&pressed](const std::string&) { pressed.push_back("Cancel"); });
        // The title stands beside the image, as high as the image: the
        // application's own picture, as it shows the popup.
        const auto id = SmartPopup::instance().showWithTypeImageTitleMessageAndButtonBlocks(
            kSmartPopupTypeImage, platform::Image::imageNamed("icon_fails_small"), "Server refused",
            "The server's certificate was rejected.", {cancel});
        session.settle();
        return id;
    }

    std::vector<std::string> printed;
    app::AppSession session{[this](const std::string& line) { printed.push_back(line); }};
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::Button> go;
    int goTaps = 0;
};

TEST_F(RunnerScreenTest, AnAlertsButtonsAreTheOnlyTargetsCountedFromOneByEveryFace) {
    auto log = std::make_shared<ClickLog>();
    const auto showAlert = [&] {
        auto alert = std::make_shared<platform::AlertView>("Delete", "Really?", log, "Cancel",
                                                           std::vector<std::string>{"Delete", "Archive"});
        alert->show();
        return alert;
    };
    auto alert = showAlert();
    const std::string description = session.describe();
    EXPECT_NE(description.find("-- alert \"Delete\": alert N or tap N --\n"
                               "[1] alert \"Cancel\"\n[2] alert \"Delete\"\n[3] alert \"Archive\"\n"),
              std::string::npos)
        << description;
    EXPECT_EQ(description.find("] Button \"Go\""), std::string::npos) << "the screen beneath is no target";

    // The second button drawn, whichever face chooses it.
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"alert 2", [&] { session.execute("alert 2"); }},
        {"tap 2", [&] { session.execute("tap 2"); }},
        {"alert by title", [&] { session.execute("alert \"Delete\""); }},
        {"a click on it", [&] { EXPECT_TRUE(session.tapAt(middleOf("Delete"))); }},
    };
    for (const auto& [way, choose] : ways) {
        SCOPED_TRACE(way);
        if (!alert->isShowing()) alert = showAlert();
        session.describe();
        log->clicked.clear();
        choose();
        EXPECT_EQ(log->clicked, std::vector<int>{1});
        EXPECT_FALSE(alert->isShowing());
    }

    alert = showAlert();
    session.describe();
    EXPECT_FALSE(session.tapAt(Point{30, 110})) << "the dimmed screen takes no click";
    EXPECT_EQ(goTaps, 0);
    for (const auto& [line, refusal] : std::vector<std::pair<std::string, std::string>>{
             {"alert 0", "! alert buttons count from 1, as the description lists them"},
             {"alert 4", "! no button 4 on the alert or popup"}}) {
        takePrinted();
        session.execute(line);
        EXPECT_EQ(takePrinted().rfind(refusal + "\n", 0), 0u) << line;
    }
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);
    takePrinted();
    session.execute("alert 1");
    EXPECT_EQ(takePrinted().rfind("! no alert or popup on screen\n", 0), 0u);
}

TEST_F(RunnerScreenTest, APopupIsDescribedAnsweredLikeAnAlertAndTakesEveryTapWhileUp) {
    std::vector<std::string> pressed;
    const std::vector<std::pair<std::string, std::function<void()>>> answers = {
        {"alert 1", [&] { session.execute("alert 1"); }},
        {"alert by title", [&] { session.execute("alert \"Cancel\""); }},
        {"tap 1", [&] { session.execute("tap 1"); }},
        {"a click on its button", [&] { EXPECT_TRUE(session.tapAt(middleOf("Cancel"))); }},
    };
    for (const auto& [way, answer] : answers) {
        SCOPED_TRACE(way);
        pressed.clear();
        showRefusalPopup(pressed);
        const std::string description = session.describe();
        EXPECT_NE(description.find("SmartPopupPanel #90002\n"), std::string::npos) << description;
        EXPECT_NE(description.find("Label \"Server refused\""), std::string::npos) << description;
        EXPECT_NE(description.find("-- popup \"Server refused\": alert N or tap N --\n"
                                   "[1] SmartPopupButton \"Cancel\"\n"),
                  std::string::npos)
            << description;

        // Nothing beneath the popup gets a finger, by label or by point.
        EXPECT_EQ(ScreenInput::tap("Go"), InputResult::Blocked);
        EXPECT_FALSE(session.tapAt(Point{30, 110}));
        EXPECT_EQ(goTaps, 0);

        answer();
        session.settle();
        EXPECT_EQ(pressed, std::vector<std::string>{"Cancel"});
        EXPECT_TRUE(SmartPopup::instance().activePopups().empty());
        EXPECT_EQ(app().frontOverlay(), nullptr);
    }
    EXPECT_TRUE(session.tapAt(Point{30, 110}));
    EXPECT_EQ(goTaps, 1);
}

TEST_F(RunnerScreenTest, BannersAndTheWaitBoxAreToldAsTheyChangeAndExpectReadsThemUntilTheNextStep) {
    session.checkChanges();
    takePrinted();
    // Without a timer only its owner keeps a banner.
    const auto ready = NotificationView::showNotificationTypeWithTimerDelegateShowView(
        "Your account is ready to print.", NotificationViewType::Success, false, {}, screen->view());
    session.checkChanges();
    session.checkChanges();  // told once
    EXPECT_EQ(takePrinted(), "* banner: Your account is ready to print.\n");

    // The progress banner is made once and shown again with new texts.
    auto progress = std::make_shared<NotificationView>(NotificationView::kProgressInterface);
    for (const char* text : {"Sending 1 of 2", "Sending 2 of 2"}) {
        progress->showTypeWithTimerDelegateShowView(text, NotificationViewType::Progress, false, {},
                                                    screen->view());
        session.checkChanges();
        EXPECT_EQ(takePrinted(), std::string("* banner: ") + text + "\n");
    }

    auto box = std::make_shared<CustomActivityView>("", "Requesting your account...");
    box->show();
    session.checkChanges();
    box->setMessage("Synchronising...");
    session.checkChanges();
    box->close();
    session.checkChanges();
    EXPECT_EQ(takePrinted(), "* wait box: Requesting your account...\n* wait box: Synchronising...\n");

    // Looking and waiting keep this step's lines; the next step drops them.
    for (const char* line :
         {"wait 1", "show", "expect \"banner: Sending 2 of 2\"", "expect \"wait box: Synchronising...\""}) {
        session.execute(line);
        EXPECT_FALSE(session.failed()) << line;
    }
    session.execute("tap \"Go\"");
    session.execute("expect \"wait box: Synchronising...\"");
    EXPECT_TRUE(session.failed());
}

// The runner names, and a click reaches, only what a person sees: a button
// faded out (as a list fades when its refresh failed), cut off by a view
// that clips or by the screen's edge, or under a view that paints over it
// (an empty state laid on a list) is no target, and a click there does
// nothing; a bare container over it, or a view covering part of it, leaves
// it a target.
TEST_F(RunnerScreenTest, OnlyWhatIsDrawnAndReachableIsATarget) {
    using platform::View;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool target;
    };
    const auto laidOver = [this](Rect frame, bool painted) {
        auto cover = std::make_shared<View>(frame);
        if (painted) cover->setBackgroundColor(platform::Color::fromRgb(229, 232, 232));
        screen->view()->addSubview(cover);
    };
    const std::vector<Case> cases = {
        {"shown", [] {}, true},
        {"faded out", [this] { go->setAlpha(0); }, false},
        {"in a container faded out",
         [this] {
             auto list = std::make_shared<View>(Rect::make(0, 0, 320, 400));
             list->setAlpha(0);
             screen->view()->addSubview(list);
             list->addSubview(go);
         },
         false},
        {"outside a container that clips",
         [this] {
             auto strip = std::make_shared<View>(Rect::make(0, 0, 320, 60));
             strip->setClipsToBounds(true);
             screen->view()->addSubview(strip);
             strip->addSubview(go);
         },
         false},
        {"below the screen's edge", [this] { go->setFrame(Rect::make(20, 2000, 100, 44)); }, false},
        {"under a view that paints", [&] { laidOver(Rect::make(0, 80, 320, 300), true); }, false},
        {"under a bare container", [&] { laidOver(Rect::make(0, 80, 320, 300), false); }, true},
        {"half under a view that paints", [&] { laidOver(Rect::make(0, 122, 320, 300), true); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& sub : std::vector(screen->view()->subviews())) sub->removeFromSuperview();
        go->setFrame(Rect::make(20, 100, 100, 44));
        go->setAlpha(1);
        screen->view()->addSubview(go);
        goTaps = 0;
        c.arrange();
        const std::string description = session.describe();
        EXPECT_EQ(description.find("] Button \"Go\"") != std::string::npos, c.target) << description;
        EXPECT_EQ(session.targetFrames().find("Go\t") != std::string::npos, c.target);
        EXPECT_EQ(session.tapAt(Point{30, 110}), c.target);
        EXPECT_EQ(goTaps, c.target ? 1 : 0);
    }
}

// Two groups of printers in a list, the second one empty: its head has no
// height, and nothing of it is drawn.
struct PrinterGroups : platform::TableViewDataSource, platform::TableViewDelegate {
    std::size_t numberOfSectionsInTableView(platform::TableView&) override { return 2; }
    std::size_t tableViewNumberOfRowsInSection(platform::TableView&, std::size_t section) override {
        return section == 0 ? 1 : 0;
    }
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override {
        auto cell = std::make_shared<platform::TableViewCell>();
        cell->textLabel().setText("Office printer");
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(platform::TableView&,
                                                                std::size_t section) override {
        return section == 0 ? "These printers can print your files."
                            : "These printers cannot print your files.";
    }
    std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&,
                                                            std::size_t section) override {
        return section == 0 ? 22.0 : 0.0;
    }
};

// The text names what a person sees and nothing else: a view of no size, or
// off the screen or outside an ancestor that clips but for a sliver, is left
// out,
// as is an empty group's head of no height; a container of no size whose
// views are drawn stays, as the holder of their lines. What the text leaves
// out, `expect` does not find and no tap reaches by its name.
TEST_F(RunnerScreenTest, TheTextListsOnlyWhatIsDrawnOnTheScreen) {
    using platform::Label;
    using platform::View;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<View>()> arrange;  // the view named "Note", or holding it
        bool listed;
    };
    const auto note = [](Rect frame) {
        auto label = std::make_shared<Label>(frame);
        label->setText("Note");
        label->setAccessibilityLabel("Note");
        label->setTapHandler([] {});
        return label;
    };
    const std::vector<Case> cases = {
        {"on the screen", [&] { return note(Rect::make(20, 300, 200, 20)); }, true},
        {"of no height", [&] { return note(Rect::make(20, 300, 200, 0)); }, false},
        {"of no width", [&] { return note(Rect::make(20, 300, 0, 20)); }, false},
        {"just below the screen's edge",
         [&] { return note(Rect::make(20, app().screenBounds().maxY(), 200, 20)); }, false},
        {"its top 10 points above the screen's edge",
         [&] { return note(Rect::make(20, app().screenBounds().maxY() - 10, 200, 20)); }, true},
        {"but a sliver above the screen's edge",
         [&] { return note(Rect::make(20, app().screenBounds().maxY() - 9, 200, 20)); }, false},
        {"small and whole on the screen", [&] { return note(Rect::make(20, 300, 6, 6)); }, true},
        {"left of the screen", [&] { return note(Rect::make(-200, 300, 200, 20)); }, false},
        {"outside a container that clips",
         [&] {
             auto strip = std::make_shared<View>(Rect::make(0, 200, 320, 60));
             strip->setClipsToBounds(true);
             strip->addSubview(note(Rect::make(20, 70, 200, 20)));
             return strip;
         },
         false},
        {"in a container of no size that does not clip",
         [&] {
             auto holder = std::make_shared<View>(Rect::make(0, 200, 0, 0));
             holder->addSubview(note(Rect::make(20, 100, 200, 20)));
             return holder;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = c.arrange();
        screen->view()->addSubview(shown);
        const std::string description = session.describe();
        EXPECT_EQ(description.find("Label \"Note\"") != std::string::npos, c.listed) << description;
        if (c.listed && std::string(c.name).find("container") != std::string::npos) {
            EXPECT_NE(description.find("\n  View\n    Label \"Note\""), std::string::npos) << description;
        }
        takePrinted();
        session.execute("expect Note");
        const std::string expected = takePrinted();
        EXPECT_EQ(expected.rfind("! expected on screen: Note\n", 0) == 0, !c.listed) << expected;
        session.execute("tap \"Note\"");
        const std::string tapped = takePrinted();
        EXPECT_EQ(tapped.rfind("! \"Note\" is not on screen\n", 0) == 0, !c.listed) << tapped;
        shown->removeFromSuperview();
    }

    // The head of an empty group has no height: its title is not drawn.
    auto groups = std::make_shared<PrinterGroups>();
    auto list =
        std::make_shared<platform::TableView>(Rect::make(0, 64, 320, 416), platform::TableViewStyle::Plain);
    list->setDataSource(groups);
    list->setDelegate(groups);
    screen->view()->addSubview(list);
    list->reloadData();
    const std::string description = session.describe();
    EXPECT_NE(description.find("SectionHeader \"These printers can print your files.\""), std::string::npos)
        << description;
    EXPECT_NE(description.find("Office printer"), std::string::npos) << description;
    EXPECT_EQ(description.find("cannot print"), std::string::npos) << description;
}

// A banner, a wait box or an alert is told as it shows, a line each and in
// the order they showed, however short its life and whatever lies over it:
// shown and gone again inside one `wait`, or inside the command that
// brought it; an alert under a wait box that came after it. `expect` reads
// what was told.
TEST_F(RunnerScreenTest, WhatCameAndWentWithinOneStepIsToldAsItShowed) {
    using platform::RunLoop;
    const auto waitBox = [](const std::string& message) {
        auto box = std::make_shared<CustomActivityView>("Please wait", message);
        box->show();
        return box;
    };
    const auto errorAlert = [] {
        auto alert = std::make_shared<platform::AlertView>(
            "Activation Error", "The activation code is not valid.",
            std::weak_ptr<platform::AlertViewDelegate>{}, "Dismiss", std::vector<std::string>{});
        alert->show();
        return alert;
    };
    const auto onTap = [this](std::function<void()> act) {
        go->addAction(platform::ControlEventTouchUpInside, [act](platform::Control&) { act(); });
    };
    std::vector<std::shared_ptr<platform::AlertView>> kept;
    struct Case {
        const char* name;
        const char* line;
        std::function<void()> arrange;
        std::string told;
        bool gone;  // nothing of it on screen once the step ends
    };
    const std::vector<Case> cases = {
        {"a banner shown after 1 s with its 5 s timer, inside one wait", "wait 10",
         [this] {
             RunLoop::main().addTimer(platform::seconds(1), false, [this] {
                 NotificationView::showNotificationTypeWithTimerDelegateShowView(
                     "Nothing was handed on.", NotificationViewType::Alert, true, {}, screen->view());
             });
         },
         "* banner: Nothing was handed on.\n", true},
        {"a banner shown and closed by the tap's own action", "tap \"Go\"",
         [&] {
             onTap([this] {
                 NotificationView::showNotificationTypeWithTimerDelegateShowView(
                     "Nothing was handed on.", NotificationViewType::Alert, false, {}, screen->view())
                     ->close();
             });
         },
         "* banner: Nothing was handed on.\n", true},
        {"a wait box shown and closed by the tap's own action", "tap \"Go\"",
         [&] { onTap([&] { waitBox("Creating print job")->close(); }); },
         "* wait box: Please wait: Creating print job\n", true},
        {"a wait box shown, changed and closed inside one wait", "wait 10",
         [&] {
             RunLoop::main().performAfter(platform::seconds(1),
                                          [&] { kept.push_back(waitBox("Activating...")); });
             RunLoop::main().performAfter(platform::seconds(2),
                                          [&] { kept.back()->setMessage("Synchronising..."); });
             RunLoop::main().performAfter(platform::seconds(3), [&] {
                 std::static_pointer_cast<CustomActivityView>(kept.back())->close();
             });
         },
         "* wait box: Please wait: Activating...\n* wait box: Please wait: Synchronising...\n", true},
        {"an alert under a wait box that came after it", "tap \"Go\"",
         [&] {
             onTap([&] {
                 kept.push_back(errorAlert());
                 kept.push_back(waitBox("Sending the activation mail..."));
             });
         },
         "* alert: Activation Error: The activation code is not valid.\n"
         "* wait box: Please wait: Sending the activation mail...\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app::AppSession runner{[this](const std::string& line) { printed.push_back(line); }};
        runner.checkChanges();
        c.arrange();
        takePrinted();
        runner.execute(c.line);
        EXPECT_EQ(NotificationView::visibleBanners().empty() && !app().topAlert(), c.gone)
            << "gone before the runner looked";
        std::string told;
        for (const auto& line : printed) {
            if (line.rfind("* ", 0) == 0) told += line + "\n";
        }
        EXPECT_EQ(told, c.told);
        runner.execute("expect \"" + c.told.substr(2, c.told.find('\n') - 2) + "\"");
        EXPECT_FALSE(runner.failed());
        printed.clear();
        go->removeAllActions();
        while (app().topAlert()) app().topAlert()->dismissWithClickedButtonIndex(0, false);
        kept.clear();
    }
}

// An alert, and a wait box over it, that come 2 s into a wait for a screen
// that does not come are told then, not when the wait gives up; the wait
// takes its time all the same.
TEST_F(RunnerScreenTest, AnAlertThatShowsWhileExpectWaitsIsToldAsItShows) {
    using platform::RunLoop;
    std::vector<std::shared_ptr<platform::AlertView>> kept;
    RunLoop::main().performAfter(platform::seconds(2), [&] {
        kept.push_back(std::make_shared<platform::AlertView>(
            "Activation Error", "The activation code is not valid.",
            std::weak_ptr<platform::AlertViewDelegate>{}, "Dismiss", std::vector<std::string>{}));
        kept.back()->show();
        kept.push_back(std::make_shared<CustomActivityView>("Please wait", "Checking connection"));
        kept.back()->show();
    });
    std::vector<std::pair<std::string, platform::Duration>> timed;
    app::AppSession runner{[&](const std::string& line) { timed.emplace_back(line, elapsed()); }};
    runner.checkChanges();
    timed.clear();
    const auto before = elapsed();
    runner.execute("expect == MoreViewController == within 10");
    EXPECT_TRUE(runner.failed());
    ASSERT_GE(timed.size(), 3u);
    EXPECT_EQ(timed[0].first, "* alert: Activation Error: The activation code is not valid.");
    EXPECT_EQ(timed[1].first, "* wait box: Please wait: Checking connection");
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_GE(timed[i].second - before, platform::seconds(2)) << timed[i].first;
        EXPECT_LE(timed[i].second - before, platform::seconds(2.5)) << timed[i].first;
    }
    // The wait ends when its time is up: the screen it ended on, then why.
    const auto& last = timed.back();
    EXPECT_EQ(last.first, "! expected on screen within 10 s: == MoreViewController ==");
    EXPECT_EQ(last.second - before, platform::seconds(10));
    while (app().topAlert()) app().topAlert()->dismissWithClickedButtonIndex(0, false);
}

// A script's walk stops at its first failed line (a check that did not
// hold, a refused command, a `while` whose command was refused), runs and
// asks for nothing after it, and its stop line names the line and what the
// screen showed; a value asked on the terminal has a line of its own.
TEST_F(RunnerScreenTest, AWalkStopsAtItsFirstFailedLineAndNamesItWithWhatTheScreenShows) {
    struct Case {
        const char* name;
        std::string script;
        // The line the walk stopped at (0: none), and what the stop line ends with.
        int stoppedAt;
        std::string stopLine;
        int taps;
        std::vector<std::string> asked;
        std::function<void()> arrange = [] {};
    };
    const auto alert = [] {
        std::make_shared<platform::AlertView>("Activation Error", "Your account could not be set up.",
                                              std::weak_ptr<platform::AlertViewDelegate>(), "OK",
                                              std::vector<std::string>{})
            ->show();
    };
    std::shared_ptr<NotificationView> banner;
    const std::vector<Case> cases = {
        {"every line holds",
         "tap \"Go\"\nexpect $WORD\n# a note\n\nexpect $WORD\ntap \"Go\"\n",
         0,
         "",
         2,
         {"WORD"}},
        {"a failed expect",
         "tap \"Go\"\nexpect Nowhere\ntap \"Go\"\n",
         2,
         "! the walk stopped at line 2, expect Nowhere; on screen: ViewController",
         1,
         {}},
        {"a failed wait",
         "expect Nowhere within 2\ntap \"Go\"\n",
         1,
         "! the walk stopped at line 1, expect Nowhere within 2; on screen: ViewController",
         0,
         {}},
        {"a number that is none",
         "wait soon\ntap \"Go\"\n",
         1,
         "! the walk stopped at line 1, wait soon; on screen: ViewController",
         0,
         {}},
        {"a refused tap",
         "# first\n\ntap \"Nope\"\ntap \"Go\"\n",
         3,
         "! the walk stopped at line 3, tap \"Nope\"; on screen: ViewController",
         0,
         {}},
        {"an unset value after a failure",
         "tap \"Nope\"\ntype \"Activation code\" $CODE\n",
         1,
         "! the walk stopped at line 1, tap \"Nope\"; on screen: ViewController",
         0,
         {}},
        {"an empty answer for a value",
         "type \"Go\" $CODE\ntap \"Go\"\n",
         1,
         "! the walk stopped at line 1, type \"Go\" $CODE; on screen: ViewController",
         0,
         {"CODE"}},
        {"a while whose command is refused",
         "while \"Go\" tap \"Nope\"\ntap \"Go\"\n",
         1,
         "! the walk stopped at line 1, while \"Go\" tap \"Nope\"; on screen: ViewController",
         0,
         {}},
        {"a tap under an alert and a banner",
         "tap \"Go\"\ntap \"Go\"\n",
         1,
         "! the walk stopped at line 1, tap \"Go\"; on screen: alert \"Activation Error: Your account could "
         "not be set up.\", banner \"Connection error. Please try again.\"",
         0,
         {},
         [&] {
             alert();
             // Without a timer only its owner keeps a banner.
             banner = NotificationView::showNotificationTypeWithTimerDelegateShowView(
                 "Connection error. Please try again.", NotificationViewType::Error, false, {},
                 screen->view());
         }},
        {"quit", "tap \"Go\"\nquit\ntap \"Go\"\n", 0, "", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app().reset();
        app().keyWindow()->setRootViewController(screen);
        goTaps = 0;
        c.arrange();
        app::AppSession runner{[this](const std::string& line) { printed.push_back(line); }};
        std::istringstream script(c.script);
        std::map<std::string, std::string> values;
        std::vector<std::string> asked;
        const auto end = app::walkScript(runner, script, values, [&](const std::string& name) {
            asked.push_back(name);
            return name == "WORD" ? std::string("Go") : std::string();
        });
        EXPECT_EQ(end.held, c.stoppedAt == 0);
        EXPECT_EQ(end.line, c.stoppedAt);
        if (c.stoppedAt != 0) {
            EXPECT_EQ(app::stoppedLine(end), c.stopLine);
        }
        EXPECT_EQ(end.quit, std::string(c.name) == "quit");
        EXPECT_EQ(goTaps, c.taps);
        EXPECT_EQ(asked, c.asked);
        printed.clear();
        while (app().topAlert()) app().topAlert()->dismissWithClickedButtonIndex(0, false);
        if (banner) banner->close();
        banner.reset();
    }
}

TEST_F(RunnerScreenTest, AnEmptyAnswerNamesTheValueTheCommandLacksAndTheEchoHasALineOfItsOwn) {
    app::AppSession runner{[this](const std::string& line) { printed.push_back(line); }};
    std::istringstream script("type \"Activation code\" $CODE\n");
    std::istringstream terminal("\n");
    std::ostringstream prompt;
    std::map<std::string, std::string> values;
    const auto end = app::walkScript(runner, script, values, [&](const std::string& name) {
        const auto answer = app::askForValue(name, terminal, prompt, false);
        printed.push_back(prompt.str());
        return answer;
    });
    EXPECT_FALSE(end.held);
    ASSERT_GE(printed.size(), 3u);
    EXPECT_EQ(printed[0], "CODE: \n");
    EXPECT_EQ(printed[1], "> type \"Activation code\" ");
    EXPECT_EQ(printed[2], "! type lacks TEXT: type T TEXT");
}

TEST(RunnerAskTest, ThePromptEndsItsLineUnlessThePersonsEnterDid) {
    struct Case {
        const char* name;
        std::string input;
        bool echoed;
        std::string answer;
        std::string shown;
    };
    for (const Case& c : {Case{"typed at a terminal", "4711\n", true, "4711", "CODE: "},
                          Case{"read from a pipe", "4711\n", false, "4711", "CODE: \n"},
                          Case{"an empty line from a pipe", "\n", false, "", "CODE: \n"},
                          Case{"the terminal's input ended", "", true, "", "CODE: \n"}}) {
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(app::askForValue("CODE", in, out, c.echoed), c.answer) << c.name;
        EXPECT_EQ(out.str(), c.shown) << c.name;
    }
}

// `while`: the command runs as long as the text shows (a partner's terms,
// as many as it has), none when it does not; a command the screen does not
// answer, and one refused, end it as failures.
TEST_F(RunnerScreenTest, WhileRunsItsCommandAsLongAsTheTextShows) {
    struct Case {
        const char* name;
        int shownFor;  // taps before "Go" hides; -1: never
        const char* line;
        int taps;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"shown twice", 2, "while \"Go\" tap \"Go\"", 2, ""},
        {"not shown", 0, "while \"Go\" tap \"Go\"", 0, ""},
        {"never changes", -1, "while Go tap \"Go\"", 20, "! still on screen after 20 times: Go"},
        {"refused command", 2, "while \"Go\" tap \"Nope\"", 0, "! "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app::AppSession runner{[this](const std::string& line) { printed.push_back(line); }};
        goTaps = 0;
        go->setHidden(c.shownFor == 0);
        go->addAction(platform::ControlEventTouchUpInside, [this, shownFor = c.shownFor](platform::Control&) {
            if (goTaps == shownFor) go->setHidden(true);
        });
        takePrinted();
        EXPECT_TRUE(runner.execute(c.line));
        EXPECT_EQ(goTaps, c.taps);
        EXPECT_EQ(runner.failed(), !c.refusal.empty());
        const std::string output = takePrinted();
        if (!c.refusal.empty()) {
            EXPECT_NE(output.find(c.refusal), std::string::npos) << output;
            std::size_t bangs = 0;
            for (auto at = output.find("\n! "); at != std::string::npos; at = output.find("\n! ", at + 1))
                ++bangs;
            EXPECT_EQ(bangs, 1u) << output;
        }
        go->removeAllActions();
        go->addAction(platform::ControlEventTouchUpInside, [this](platform::Control&) { ++goTaps; });
        go->setHidden(false);
    }
}

TEST_F(RunnerScreenTest, PicturesGoOnAfterTheHighestNumberTheFolderHolds) {
    TempDir shots("runner-shots");
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(shots.path() / name, std::ios::binary) << bytes;
    };
    write("007-tap.png", "first run");
    write("012-change.png", "first run");
    write("notes.txt", "");
    write("x-13-show.png", "");
    session.checkChanges();  // the screen's first appearance is no picture here
    session.setShotsFolder(shots.path());
    session.execute("show");
    EXPECT_TRUE(std::filesystem::exists(shots.path() / "013-show.png"));
    EXPECT_EQ(readFile(shots.path() / "012-change.png"), "first run");
    EXPECT_EQ(readFile(shots.path() / "007-tap.png"), "first run");

    TempDir empty("runner-shots");
    session.setShotsFolder(empty.path() / "new");
    session.execute("show");
    EXPECT_TRUE(std::filesystem::exists(empty.path() / "new" / "001-show.png"));
}

TEST_F(RunnerScreenTest, TheWheelScrollsTheFrontMostScrollViewUnderThePointerThatHasRoom) {
    auto outer = std::make_shared<platform::ScrollView>(Rect::make(0, 200, 320, 200));
    outer->setContentSize({320, 1000});
    auto inner = std::make_shared<platform::ScrollView>(Rect::make(0, 0, 160, 100));
    inner->setContentSize({160, 400});
    outer->addSubview(inner);
    screen->view()->addSubview(outer);

    struct Step {
        const char* what;
        Point at;
        double dy;
        bool scrolled;
        double inner;
        double outer;
    };
    for (const Step& s : {Step{"over the inner one", {50, 250}, 60, true, 60, 0},
                          Step{"to its end", {50, 250}, 1000, true, 300, 0},
                          Step{"past its end: its holder moves", {50, 250}, 60, true, 300, 60},
                          Step{"beside it", {250, 250}, 5000, true, 300, 800},
                          Step{"no room left", {250, 250}, 100, false, 300, 800},
                          Step{"no scroll view there", {50, 150}, -60, false, 300, 800},
                          Step{"back up", {250, 250}, -800, true, 300, 0}}) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(session.scrollAt(s.at, 0, s.dy), s.scrolled);
        EXPECT_EQ(inner->contentOffset().y, s.inner);
        EXPECT_EQ(outer->contentOffset().y, s.outer);
    }
}

}  // namespace
}  // namespace lumora::test
