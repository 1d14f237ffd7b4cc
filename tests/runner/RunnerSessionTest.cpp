// The runner's session as its faces drive it, without an application on
// screen: help prints the table's text and no description, a refused
// command is one "!" line and fails the run, quit ends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UI/ViewController.h"
#include "tests/ui/UiTestFixture.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/ScreenNamed.h"

namespace lumora::test {
namespace {

class RunnerSessionTest : public UiTest {
protected:
    std::vector<std::string> printed;
    app::AppSession session{[this](const std::string& line) { printed.push_back(line); }};

    // The lines printed since the last call.
    std::vector<std::string> takePrinted() {
        std::vector<std::string> lines;
        lines.swap(printed);
        return lines;
    }
};

TEST_F(RunnerSessionTest, HelpPrintsTheTablesTextAlone) {
    EXPECT_TRUE(session.execute("help"));
    EXPECT_EQ(takePrinted(), std::vector<std::string>{session.commands().help()});
    EXPECT_FALSE(session.failed());
}

TEST_F(RunnerSessionTest, ARefusedCommandIsOneBangLineBeforeTheScreenAndFailsTheRun) {
    struct Case {
        const char* line;
        const char* error;
    };
    for (const Case& c : {Case{"bogus 1", "! unknown command (help lists them): bogus"},
                          Case{"tap", "! unknown command (help lists them): tap"},
                          Case{"push NoSuchScreen", "! no screen NoSuchScreen"},
                          Case{"push AboutViewController", "! no navigation on screen"},
                          Case{"rotate sideways", "! rotate portrait|landscape"},
                          Case{"back", "! nothing to go back from"}}) {
        app::AppSession fresh([this](const std::string& line) { printed.push_back(line); });
        EXPECT_TRUE(fresh.execute(c.line));
        const auto lines = takePrinted();
        ASSERT_GE(lines.size(), 2u) << c.line;
        EXPECT_EQ(lines[0], c.error);
        EXPECT_EQ(lines[1].rfind("== (no screen) ==", 0), 0u) << lines[1];
        EXPECT_TRUE(fresh.failed()) << c.line;
    }
    EXPECT_TRUE(session.execute("show"));
    EXPECT_FALSE(session.failed());
}

TEST_F(RunnerSessionTest, AnExpectationPrintsOnlyWhenItDoesNotHold) {
    EXPECT_TRUE(session.execute("expect \"(no screen)\""));
    EXPECT_TRUE(takePrinted().empty());
    EXPECT_FALSE(session.failed());
    EXPECT_TRUE(session.execute("expect Dashboard \"of mine\""));
    EXPECT_EQ(takePrinted(), std::vector<std::string>{"! expected on screen: Dashboard of mine"});
    EXPECT_TRUE(session.failed());
}

TEST_F(RunnerSessionTest, QuitEndsTheSessionWithoutShowingTheScreen) {
    EXPECT_FALSE(session.execute("quit"));
    EXPECT_TRUE(takePrinted().empty());
    // The next line is a session's again (the browser face goes on).
    EXPECT_TRUE(session.execute("show"));
}

TEST(RunnerScreenNamedTest, AScreenIsMadeByItsNameOnly) {
    const auto about = app::makeScreenNamed("AboutViewController");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->className(), "AboutViewController");
    for (const char* name : {"", "aboutviewcontroller", "DashBoardViewController ", "NoSuchScreen"}) {
        EXPECT_EQ(app::makeScreenNamed(name), nullptr) << name;
    }
}

}  // namespace
}  // namespace lumora::test
