// The runner's session as its faces drive it, without an application on
// screen: help prints the table's text and no description, a refused
// command is one "!" line and fails the run, quit ends it, and what a
// command printed reaches the browser face's page as it reaches the
// terminal.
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
    for (const Case& c :
         {Case{"bogus 1", "! unknown command (help lists them): bogus"}, Case{"tap", "! tap lacks T: tap T"},
          Case{"push AboutViewController", "! no navigation on screen"},
          Case{"push NobodyRegisteredViewController", "! no screen named NobodyRegisteredViewController"},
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

TEST_F(RunnerSessionTest, ThePageGetsWhatTheCommandPrintedAndTheTerminalStillDoes) {
    const std::string help = session.executeCollecting("help");
    EXPECT_EQ(help, session.commands().help() + "\n");
    EXPECT_EQ(takePrinted(), std::vector<std::string>{session.commands().help()});

    const std::string refused = session.executeCollecting("bogus");
    EXPECT_EQ(refused.rfind("! unknown command (help lists them): bogus\n== (no screen) ==", 0), 0u)
        << refused;
    std::string terminal;
    for (const auto& line : takePrinted()) terminal += line + "\n";
    EXPECT_EQ(refused, terminal);

    // A check that held printed nothing (the page then shows the screen).
    EXPECT_EQ(session.executeCollecting("expect \"(no screen)\""), "");
}

// The page's requests run on the main thread while a command lets the loop
// turn, so a second command can run inside the first.
TEST_F(RunnerSessionTest, ACommandThePageSendsDuringAnotherKeepsBothAnswersWhole) {
    std::string inner;
    session.commands().add({.name = "slow",
                            .usage = "slow",
                            .description = "lets the page in",
                            .handler =
                                [&inner](app::AppSession& s, const app::CommandWords&) {
                                    s.say("slow begins");
                                    inner = s.executeCollecting("bogus");
                                    s.say("slow ends");
                                    return app::CommandAnswer{};
                                },
                            .describesAfter = false});
    const std::string outer = session.executeCollecting("slow");
    EXPECT_EQ(inner.rfind("! unknown command (help lists them): bogus\n== (no screen) ==", 0), 0u) << inner;
    EXPECT_EQ(inner.find("slow"), std::string::npos) << inner;
    EXPECT_EQ(outer, "slow begins\n" + inner + "slow ends\n");
}

// The runner's `push` asks the application's catalogue, like every other
// place that opens a screen by name: a name nobody registered (the exact
// spelling counts) gives nothing.
TEST(RunnerScreenNamedTest, AScreenIsMadeByTheCatalogue) {
    const auto about = app::makeScreenNamed("AboutViewController");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->className(), "AboutViewController");
    for (const char* name : {"aboutviewcontroller", "ScreenNobodyBuiltViewController", ""}) {
        EXPECT_EQ(app::makeScreenNamed(name), nullptr) << name;
    }
}

}  // namespace
}  // namespace lumora::test
