// A script waiting for a text and tapping a point: `expect TEXT within S`
// lets the application run on the runtime clock until the text shows in
// the description or a change line, and no longer than S; `point X Y` taps
// whatever a click there would reach and refuses points off the screen.
// Every number a command takes is read as `within` reads its seconds, and
// one it does not take fails the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationServices.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestFixture.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::test {
namespace {

using platform::Rect;

class RunnerExpectPointTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A small phone: the refusals name its size.
        app().setDeviceProfile(*platform::DeviceState::profileNamed("phone480"));
        screen = std::make_shared<platform::ViewController>();
        app().keyWindow()->setRootViewController(screen);
        go = std::make_shared<platform::Button>(platform::ButtonType::System);
        go->setTitleForState("Go", platform::ControlStateNormal);
        go->setFrame(Rect::make(20, 100, 100, 44));
        go->addAction(platform::ControlEventTouchUpInside, [this](platform::Control&) { ++goTaps; });
        screen->view()->addSubview(go);
        status = std::make_shared<platform::Label>(Rect::make(20, 200, 200, 20));
        screen->view()->addSubview(status);
    }

    // What the command answers, run as a script line.
    app::CommandAnswer run(const std::string& line) {
        return session.commands().run(session, app::splitCommand(line));
    }
    double secondsPassed(platform::Duration since) {
        return std::chrono::duration<double>(elapsed() - since).count();
    }

    std::vector<std::string> printed;
    app::AppSession session{[this](const std::string& line) { printed.push_back(line); }};
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::Button> go;
    std::shared_ptr<platform::Label> status;
    int goTaps = 0;
};

TEST_F(RunnerExpectPointTest, ScriptLinesOfExpectAndPointAreReadOrRefusedWithTheirReason) {
    struct Case {
        const char* line;
        std::optional<std::string> answer;
        // A plain expect lets the screen settle first, as it always has.
        bool timeless = true;
    };
    const std::vector<Case> cases = {
        // Shown already: no wait at all, up to the longest one allowed.
        {"expect \"Go\" within 0", std::nullopt},
        {"expect Go within 600", std::nullopt},
        {"expect Go within 2.5", std::nullopt},
        // Only a last pair of words "within S" is a wait: in quotes, or
        // with no text before it, it is the text.
        {"expect \"Go within 5\"", "expected on screen: Go within 5", false},
        {"expect within 5", "expected on screen: within 5", false},
        {"expect \"Go\" within", "expected on screen: Go within", false},
        {"expect \"Go\" within -1", "within takes seconds from 0 to 600: -1"},
        {"expect \"Go\" within 600.5", "within takes seconds from 0 to 600: 600.5"},
        {"expect \"Go\" within soon", "within takes seconds from 0 to 600: soon"},
        {"expect \"Go\" within 1e2", "within takes seconds from 0 to 600: 1e2"},
        {"expect \"Go\" within inf", "within takes seconds from 0 to 600: inf"},
        {"expect \"Go\" within 1.2.3", "within takes seconds from 0 to 600: 1.2.3"},
        // The phone's screen is 320 x 480 points, counted from 0.
        {"point x 10", "a point is two numbers of points: x 10"},
        {"point 10 0x10", "a point is two numbers of points: 10 0x10"},
        {"point 10 --1", "a point is two numbers of points: 10 --1"},
        {"point -1 10", "the point -1 10 is outside the screen (320 x 480 points)"},
        {"point 320 10", "the point 320 10 is outside the screen (320 x 480 points)"},
        {"point 10 480", "the point 10 480 is outside the screen (320 x 480 points)"},
        {"point 319.5 479.5", "nothing at 319.5 479.5 takes a tap"},
        {"point 0 0", "nothing at 0 0 takes a tap"},
    };
    for (const auto& c : cases) {
        const auto before = elapsed();
        EXPECT_EQ(run(c.line), c.answer) << c.line;
        if (c.timeless) {
            EXPECT_EQ(elapsed(), before) << c.line << ": no time passes";
        }
    }
    EXPECT_EQ(goTaps, 0);
}

TEST_F(RunnerExpectPointTest, WithinWaitsForATextUntilItShowsAndNoLonger) {
    // The text comes 2 s after the line starts: in the description (a
    // label's text, set by a timer), or only in a change line (a mail the
    // simulator sent, which nothing on the main loop hears of). Each round
    // has a text of its own: the change lines of the step stay while no
    // command acts.
    std::string mail;
    platform::Duration mailAt = platform::Duration::max();
    session.setMailWatcher(
        [&] { return elapsed() >= mailAt ? std::vector<std::string>{mail} : std::vector<std::string>{}; });
    struct Source {
        const char* what;
        std::function<std::string(const std::string&)> text;
        // Makes the text come in 2 s.
        std::function<void(const std::string&)> arrange;
        bool toldAsChange;
    };
    const std::vector<Source> sources = {
        {"a label", [](const std::string& mark) { return "Ready " + mark; },
         [this](const std::string& mark) {
             platform::RunLoop::main().performAfter(platform::seconds(2),
                                                    [this, mark] { status->setText("Ready " + mark); });
         },
         false},
        {"a change line", [](const std::string& mark) { return "mail sent: to ann" + mark + "@example.com"; },
         [&, this](const std::string& mark) {
             mail = "to ann" + mark + "@example.com";
             mailAt = elapsed() + platform::seconds(2);
         },
         true},
    };
    struct Wait {
        const char* within;
        bool shows;
        double least;
        double most;
    };
    for (const auto& source : sources) {
        for (const Wait& wait : {Wait{"5", true, 2.0, 2.4}, Wait{"1", false, 1.0, 1.0}}) {
            SCOPED_TRACE(std::string(source.what) + " within " + wait.within);
            const std::string text = source.text(wait.within);
            printed.clear();
            source.arrange(wait.within);
            const auto before = elapsed();
            const auto answer = run("expect \"" + text + "\" within " + wait.within);
            const double waited = secondsPassed(before);
            if (wait.shows) {
                EXPECT_EQ(answer, std::nullopt);
            } else {
                EXPECT_EQ(answer, "expected on screen within 1 s: " + text);
            }
            EXPECT_GE(waited, wait.least);
            EXPECT_LE(waited, wait.most);
            // A change line is told as it comes, as the terminal tells it.
            const bool told = std::find(printed.begin(), printed.end(), "* " + text) != printed.end();
            EXPECT_EQ(told, source.toldAsChange && wait.shows);
            // A text that comes too late shows before the next round.
            platform::RunLoop::main().runFor(platform::seconds(2));
        }
    }
}

// A walk waits for a button by its name among the targets: a text in single
// quotes keeps the double quotes of a name, as the description writes it,
// so the text is the target's line and not the button's name in the tree,
// which stays while a view drawn over the button keeps it from a finger.
TEST_F(RunnerExpectPointTest, AButtonIsAwaitedByItsNameAmongTheTargets) {
    auto cover = std::make_shared<platform::View>(Rect::make(0, 80, 320, 100));
    cover->setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
    screen->view()->addSubview(cover);
    EXPECT_EQ(run("expect \"Go\" within 0"), std::nullopt) << "the tree names the covered button";
    EXPECT_EQ(run("expect '] Button \"Go\"' within 1"), "expected on screen within 1 s: ] Button \"Go\"");
    cover->removeFromSuperview();
    const auto before = elapsed();
    EXPECT_EQ(run("expect '] Button \"Go\"' within 1"), std::nullopt);
    EXPECT_EQ(elapsed(), before) << "a listed target is no wait";
}

// The screen a wait ended on is printed and pictured, so a walk shows the
// job "Ready" it waited for; a screen printed already is not printed again.
TEST_F(RunnerExpectPointTest, TheScreenAWaitEndedOnIsShownOnceAndPictured) {
    TempDir shots("runner-shots");
    session.setShotsFolder(shots.path());
    status->setText("Processing");
    session.execute("show");
    struct Case {
        const char* name;
        std::string line;
        const char* comes;  // the label's text 2 s after the line starts; none: unchanged
        bool printed;
        bool failed;
    };
    for (const Case& c :
         {Case{"the awaited text came", "expect \"Ready\" within 5", "Ready", true, false},
          Case{"the screen was printed already", "expect \"Ready\" within 5", nullptr, false, false},
          Case{"it never came", "expect \"Done\" within 3", "Still working", true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.comes) {
            platform::RunLoop::main().performAfter(
                platform::seconds(2), [this, text = std::string(c.comes)] { status->setText(text); });
        }
        const auto picturesBefore = std::distance(std::filesystem::directory_iterator(shots.path()), {});
        printed.clear();
        session.execute(c.line);
        EXPECT_EQ(session.failed(), c.failed);
        const auto pictures = std::distance(std::filesystem::directory_iterator(shots.path()), {});
        std::string output;
        for (const auto& line : printed) output += line + "\n";
        if (c.printed) {
            EXPECT_EQ(output.rfind("== ViewController ==\n", 0), 0u) << output;
            EXPECT_NE(output.find(std::string("Label \"") + c.comes + "\""), std::string::npos) << output;
            EXPECT_EQ(pictures, picturesBefore + 1);
        } else {
            EXPECT_EQ(output, "");
            EXPECT_EQ(pictures, picturesBefore);
        }
    }
}

TEST_F(RunnerExpectPointTest, APointTapsTheViewThereAndNothingWhereNoneTakesIt) {
    struct Case {
        const char* what;
        const char* line;
        std::optional<std::string> answer;
        int taps;
    };
    for (const Case& c :
         {Case{"the button's middle", "point 70 122", std::nullopt, 1},
          Case{"its top left corner", "point 20 100", std::nullopt, 2},
          Case{"just past its right edge", "point 120 122", "nothing at 120 122 takes a tap", 2},
          Case{"the label, which takes no tap", "point 30 210", "nothing at 30 210 takes a tap", 2}}) {
        EXPECT_EQ(run(c.line), c.answer) << c.what;
        EXPECT_EQ(goTaps, c.taps) << c.what;
    }
    // Through the session as a script line: a refusal fails the step.
    session.execute("point 400 10");
    EXPECT_TRUE(session.failed());
    EXPECT_EQ(printed.front(), "! the point 400 10 is outside the screen (320 x 480 points)");
}

TEST_F(RunnerExpectPointTest, EveryNumberACommandTakesIsReadAsWithinReadsItsSeconds) {
    auto scroll = std::make_shared<platform::ScrollView>(Rect::make(0, 250, 320, 200));
    scroll->setTag(7);
    scroll->setContentSize({320, 1000});
    auto row = std::make_shared<platform::Label>(Rect::make(0, 0, 320, 44));
    row->setText("First row");
    scroll->addSubview(row);
    screen->view()->addSubview(scroll);
    struct Case {
        std::string line;
        std::optional<std::string> refusal;  // none: taken
    };
    const std::vector<Case> cases = {
        {"wait soon", "wait takes seconds from 0 to 600: soon"},
        {"wait -5", "wait takes seconds from 0 to 600: -5"},
        {"wait 2s", "wait takes seconds from 0 to 600: 2s"},
        {"wait 2 s", "wait takes seconds from 0 to 600: 2 s"},
        {"wait 600.5", "wait takes seconds from 0 to 600: 600.5"},
        {"wait 1e2", "wait takes seconds from 0 to 600: 1e2"},
        {"hold \"Go\" 2s", "hold takes seconds from 0 to 600: 2s"},
        {"hold \"Go\" 601", "hold takes seconds from 0 to 600: 601"},
        {"pinch #7 x", "a pinch's factor is a number above 0, up to 100: x"},
        {"pinch #7 -2", "a pinch's factor is a number above 0, up to 100: -2"},
        {"pinch #7 1.5x", "a pinch's factor is a number above 0, up to 100: 1.5x"},
        {"scroll #7 0 down", "a drag is two numbers of points: 0 down"},
        {"scroll #7 1O 0", "a drag is two numbers of points: 1O 0"},
        {"loc north south",
         "loc takes a latitude from -90 to 90 and a longitude from -180 to 180: north south"},
        {"loc 91 0", "loc takes a latitude from -90 to 90 and a longitude from -180 to 180: 91 0"},
        {"loc 0 -180.5", "loc takes a latitude from -90 to 90 and a longitude from -180 to 180: 0 -180.5"},
        {"loc 48.85N 2.35",
         "loc takes a latitude from -90 to 90 and a longitude from -180 to 180: 48.85N 2.35"},
        {"loc 48.85 2.35 10",
         "loc takes a latitude from -90 to 90 and a longitude from -180 to 180: 48.85 2.35 10"},
        {"row a.b", "a row is SECTION.ROW, two whole numbers from 0: a.b"},
        {"row 0.x", "a row is SECTION.ROW, two whole numbers from 0: 0.x"},
        {"row -1.0", "a row is SECTION.ROW, two whole numbers from 0: -1.0"},
        {"row 0.1.2", "a row is SECTION.ROW, two whole numbers from 0: 0.1.2"},
        {"row 3", "a row is SECTION.ROW, two whole numbers from 0: 3"},
        {"accessory #7 0.1x", "a row is SECTION.ROW, two whole numbers from 0: #7 0.1x"},
        {"photo hold 0", "photo hold takes a number of photos from 1 to 10000: 0"},
        {"photo hold 2x", "photo hold takes a number of photos from 1 to 10000: 2x"},
        {"job add J1 4x", "job status is a whole number from 0 to 999: 4x"},
        {"job add J1 -4", "job status is a whole number from 0 to 999: -4"},
        {"job release J1 6x 100", "release type is 1 to 6: 6x"},
        {"job release J1 7 100", "release type is 1 to 6: 7"},
        {"job release J1 6 10s", "seconds left are a whole number within ten years either way, or none: 10s"},
        // A tag is read so too: "#" and a whole number a view's tag holds.
        {"scroll #7x 0 10", "a tag is # and a whole number from 0 to 2147483647: #7x"},
        {"scroll #-1 0 10", "a tag is # and a whole number from 0 to 2147483647: #-1"},
        {"scroll #99999999999 0 10", "a tag is # and a whole number from 0 to 2147483647: #99999999999"},
        {"scroll #2147483648 0 10", "a tag is # and a whole number from 0 to 2147483647: #2147483648"},
        {"scroll # 0 10", "a tag is # and a whole number from 0 to 2147483647: #"},
        {"pinch #7.0 2", "a tag is # and a whole number from 0 to 2147483647: #7.0"},
        {"pinch #+7 2", "a tag is # and a whole number from 0 to 2147483647: #+7"},
        {"hold #7x 1", "a tag is # and a whole number from 0 to 2147483647: #7x"},
        {"tap #0x7", "a tag is # and a whole number from 0 to 2147483647: #0x7"},
        {"type #7e0 x", "a tag is # and a whole number from 0 to 2147483647: #7e0"},
        {"clear #-0", "a tag is # and a whole number from 0 to 2147483647: #-0"},
        {"row #7x 0.0", "a tag is # and a whole number from 0 to 2147483647: #7x"},
        {"accessory #7x 0.1", "a tag is # and a whole number from 0 to 2147483647: #7x"},
        // Good numbers are taken as ever.
        {"wait 0", std::nullopt},
        {"wait 1.5", std::nullopt},
        {"loc -33.8688 151.2093", std::nullopt},
        {"scroll \"Go\" 0 10", "nothing there scrolls"},
        // A finger on a row drags the list that holds it.
        {"scroll \"First row\" 0 10", std::nullopt},
        {"scroll #7 0 40.5", std::nullopt},
        {"scroll #7 0 -0.5", std::nullopt},
        {"scroll #07 0 0", std::nullopt},
        {"photo hold 2", std::nullopt},
        {"photo release", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.refusal) {
            const auto before = elapsed();
            EXPECT_EQ(run(c.line), c.refusal);
            EXPECT_EQ(elapsed(), before) << "no time passes";
        }
        // As a line of a walk: a refused value fails the step, which stops
        // the walk.
        const int failures = session.failures();
        printed.clear();
        session.execute(c.line);
        EXPECT_EQ(session.failures(), failures + (c.refusal ? 1 : 0));
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed.front().rfind("! ", 0) == 0, c.refusal.has_value()) << printed.front();
    }
    const auto location = platform::LocationServices::currentLocation();
    ASSERT_TRUE(location);
    EXPECT_EQ(location->latitude, -33.8688);
    EXPECT_EQ(location->longitude, 151.2093);
    EXPECT_EQ(scroll->contentOffset().y, 50);
    EXPECT_EQ(goTaps, 0);
    platform::LocationServices::reset();
    platform::LocationManager::reset();
}

}  // namespace
}  // namespace lumora::test
