// On a phone a job's details are pushed over a screen that waits for its
// own work behind its wait box: the web page's and the clipboard's
// rendering (held by a stopped browser), the held files' list (held at the
// access-control server, answered or failing), the settings' sign-out
// (held on the facade's queue, ending well or failing) and a job's creation
// on the service details (held on the queue of print jobs). The box is
// covered with its screen: the details are drawn in front and take a point
// on their back button at once. Back while the work runs, the box is there
// again; what the work came to meanwhile (a failure, the next screen)
// waits for the person and is met on the screen. Popped to the root from
// under the details (a file another application opens in this one), the
// screen's box goes and its late answer is not shown: no box, alert or
// next screen of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "App/Kit/AppAdditions.h"
#include "Destinations/AccessControl/KVACFileTableViewController.h"
#include "tests/jobdetail/WaitBoxesFixture.h"
#include "tests/support/StoreFaults.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::localizedString;
using platform::ScreenInput;

// What becomes of the covered screen.
enum class CoverRoad {
    // The person comes back to it while its work still runs.
    BackWhileItRuns,
    // Its work ends while it is covered; the person comes back after.
    AnsweredThenBack,
    // A file another application opens pops the main stack to its root,
    // from under the details.
    PoppedToRoot,
};

const char* coverRoadName(CoverRoad road) {
    switch (road) {
        case CoverRoad::BackWhileItRuns:
            return "BackWhileItRuns";
        case CoverRoad::AnsweredThenBack:
            return "AnsweredThenBack";
        case CoverRoad::PoppedToRoot:
            return "PoppedToRoot";
    }
    return "?";
}

class CoveredWaitBoxTest : public WaitBoxesUnderJobDetailsTest {
public:
    // What the row's work comes to on its screen, shown: the screen it
    // leads to, or the alert its failure shows there, and what holds once
    // the person has read it.
    struct Outcome {
        std::string front;
        std::string alertTitle{};
        std::function<void()> thenHolds = [] {};
    };
    // The rows: each starts its screen's work on phone480, held; the work
    // is in flight (its thread or the browser keeps the clock still).
    Outcome webRendering() {
        auto web = webPageShown();
        return renderingHeld(web, [web] { web->edit(); });
    }
    Outcome clipboardRendering() {
        auto clipboard = copiedPageShown();
        return renderingHeld(clipboard, [clipboard] { clipboard->selectPrinter(); });
    }
    Outcome heldFiles() {
        held = {heldFilesFetching(SimFault::stalling()), [this] { accessServer().releaseStalls(); }, true};
        return {"KVACFileTableViewController"};
    }
    Outcome heldFilesFailing() {
        auto fault = SimFault::status(500);
        fault.stall = true;
        held = {heldFilesFetching(fault), [this] { accessServer().releaseStalls(); }, true};
        return {"KVACFileTableViewController", localizedString("Connection Error"), [this] {
                    EXPECT_EQ(accessServer().requestsTo("/dpr/dpr.asmx/GetFiles").size(), 1u)
                        << "nothing asked again";
                }};
    }
    // The sign-out leaves no service: its end leads to the service
    // selection.
    Outcome settingsSignOut() {
        settingsSigningOut(false);
        return {"ServiceSelectionTableViewController"};
    }
    Outcome settingsSignOutFailing() {
        settingsSigningOut(true);
        return {"MoreViewController", localizedString("Warning")};
    }
    // A created job opens the job list on the screen's stack.
    Outcome jobCreation() {
        jobBeingCreated();
        return {"JobHistoryViewController"};
    }

protected:
    // The page's rendering starts on `screen` (Next) with the browser
    // stopped: it waits for the browser until the release.
    Outcome renderingHeld(const std::shared_ptr<platform::ViewController>& screen,
                          const std::function<void()>& next) {
        EXPECT_TRUE(screen);
        if (!screen) return {};
        stopBrowser();
        next();
        held = {screen, [this] { resumeBrowser(); }, true};
        return {"SelectPrinterViewController"};
    }
    // The details' back button, drawn by the main stack in front.
    std::optional<platform::Point> detailsBack() {
        EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
        return drawnTarget(kBackTarget, *shell->navControl()->view());
    }
    // The work goes on and ends, however its screen stands.
    void workEnds() {
        held.release();
        ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(platform::seconds(120)));
        ASSERT_TRUE(platform::RunLoop::main().runUntil([] { return accesscontrol::isIdle(); },
                                                       platform::seconds(60)));
        step(1);
    }
    // A file another application opens in this one.
    void fileOpenedFromAnotherApplication() {
        const auto file = std::filesystem::path(::testing::TempDir()) / "opened-in.pdf";
        std::ofstream(file, std::ios::binary) << "%PDF-1.4\n%%EOF\n";
        ASSERT_TRUE(shell->handleApplicationOpenURLSourceApplication("file://" + file.string(), "other.app"));
    }

    static constexpr const char* kBackTarget = "btn_top_back_";
};

struct CoveredRow {
    const char* name;
    CoveredWaitBoxTest::Outcome (CoveredWaitBoxTest::*start)();
    CoverRoad road;
};

class CoveredWaitBoxTable : public CoveredWaitBoxTest, public ::testing::WithParamInterface<CoveredRow> {};

TEST_P(CoveredWaitBoxTable, TheBoxIsCoveredWithItsScreenAndGoesWithIt) {
    const auto& row = GetParam();
    profile_ = "phone480";
    storeJobAs({.jobId = "N-1", .status = 4});
    const auto outcome = (this->*row.start)();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(held.screen.lock()) << "the row's screen did not start its work";
    ASSERT_TRUE(waitBoxUp()) << "the work runs behind its wait box\n" << alertsUp();

    // The notification pushes the details over the screen; its box is
    // covered with it, and the details' back is drawn and takes a point.
    LoggedLines logged;
    ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
    screensMoved();
    EXPECT_FALSE(waitBoxUp()) << "the box is covered with its screen\n" << alertsUp();
    const auto back = detailsBack();
    ASSERT_TRUE(back);

    switch (row.road) {
        case CoverRoad::BackWhileItRuns:
            ASSERT_TRUE(pointAt(*back)) << "the details took no tap";
            screensMoved();
            EXPECT_EQ(top(), held.screen.lock());
            EXPECT_TRUE(waitBoxUp()) << "its box is back while the work runs";
            workEnds();
            if (HasFatalFailure()) return;
            EXPECT_FALSE(waitBoxUp()) << alertsUp();
            break;
        case CoverRoad::AnsweredThenBack:
            workEnds();
            if (HasFatalFailure()) return;
            EXPECT_EQ(alertsUp(), "") << "its end waits for the person";
            EXPECT_EQ(topClass(), "JobHistoryDetailViewController") << "its end waits for the person";
            ASSERT_TRUE(pointAt(*detailsBack())) << "the details took no tap";
            step(1);
            EXPECT_FALSE(waitBoxUp()) << alertsUp();
            break;
        case CoverRoad::PoppedToRoot: {
            fileOpenedFromAnotherApplication();
            screensMoved();
            EXPECT_EQ(topClass(), "SelectPrinterViewController");
            workEnds();
            if (HasFatalFailure()) return;
            EXPECT_FALSE(held.screen.lock() && held.screen.lock()->isInWindowHierarchy());
            EXPECT_EQ(alertsUp(), "") << "no box or alert of a screen that went";
            EXPECT_TRUE(app().shownAlerts().empty()) << "none is left open behind the screen that went";
            EXPECT_EQ(topClass(), "SelectPrinterViewController") << "nothing of its work over the one opened";
            EXPECT_EQ(shell->sourceToPrint(), "OPENIN");
            EXPECT_FALSE(logged.with("has gone").empty() && logged.with("screen went").empty() &&
                         logged.with("taken away").empty() && logged.with("let go").empty())
                << "the log says nothing of what was dropped";
            // What is in front takes the tap: the printer selection's
            // refresh, drawn on its bar.
            const auto front = drawnTarget("btn_top_refresh_", *shell->navControl()->view());
            ASSERT_TRUE(front);
            EXPECT_TRUE(pointAt(*front)) << "nothing took the tap";
            return;
        }
    }
    // Back on its screen, the person meets what the work came to.
    ASSERT_TRUE(until([&] { return topClass() == outcome.front; })) << topClass();
    if (outcome.alertTitle.empty()) {
        EXPECT_EQ(alertsUp(), "");
    } else {
        ASSERT_TRUE(app().topAlert()) << "the failure is told on its screen";
        EXPECT_EQ(app().topAlert()->title(), outcome.alertTitle);
        // The person reads it before anything is asked again.
        step(1);
        EXPECT_EQ(app().topAlert()->title(), outcome.alertTitle);
    }
    outcome.thenHolds();
}

const CoveredRow kCoveredRows[] = {
    {"TheWebPagesRendering", &CoveredWaitBoxTest::webRendering, CoverRoad::BackWhileItRuns},
    {"TheWebPagesRendering", &CoveredWaitBoxTest::webRendering, CoverRoad::PoppedToRoot},
    {"TheClipboardPagesRendering", &CoveredWaitBoxTest::clipboardRendering, CoverRoad::BackWhileItRuns},
    {"TheClipboardPagesRendering", &CoveredWaitBoxTest::clipboardRendering, CoverRoad::PoppedToRoot},
    {"TheHeldFiles", &CoveredWaitBoxTest::heldFiles, CoverRoad::BackWhileItRuns},
    {"TheHeldFiles", &CoveredWaitBoxTest::heldFiles, CoverRoad::PoppedToRoot},
    {"TheHeldFilesFailing", &CoveredWaitBoxTest::heldFilesFailing, CoverRoad::BackWhileItRuns},
    {"TheHeldFilesFailing", &CoveredWaitBoxTest::heldFilesFailing, CoverRoad::AnsweredThenBack},
    {"TheHeldFilesFailing", &CoveredWaitBoxTest::heldFilesFailing, CoverRoad::PoppedToRoot},
    {"TheSettingsSignOut", &CoveredWaitBoxTest::settingsSignOut, CoverRoad::BackWhileItRuns},
    {"TheSettingsSignOut", &CoveredWaitBoxTest::settingsSignOut, CoverRoad::AnsweredThenBack},
    // A sign-out that ends well is not popped from under the details here:
    // the printer selection the file opens queues its directory fetch behind
    // the held sign-out, and whichever of the two runs first decides whether
    // the shell's own account notice comes. The tablet's rows take the
    // settings away while a sign-out that ends well runs.
    {"TheSettingsSignOutFailing", &CoveredWaitBoxTest::settingsSignOutFailing, CoverRoad::AnsweredThenBack},
    {"TheSettingsSignOutFailing", &CoveredWaitBoxTest::settingsSignOutFailing, CoverRoad::PoppedToRoot},
    {"TheServiceDetailsJobCreation", &CoveredWaitBoxTest::jobCreation, CoverRoad::BackWhileItRuns},
};

INSTANTIATE_TEST_SUITE_P(Phone, CoveredWaitBoxTable, ::testing::ValuesIn(kCoveredRows),
                         [](const ::testing::TestParamInfo<CoveredRow>& row) {
                             return std::string(row.param.name) + "_" + coverRoadName(row.param.road);
                         });

}  // namespace
}  // namespace lumora::test
