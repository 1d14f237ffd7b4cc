// A phone's job notification pushes a job's details over a screen whose
// work is under way, or whose question is up: the job's creation after the
// printer's terms (accepted with the service creating the job or refusing
// it, or denied), the settings' sign-out, a Dropbox download (that ends
// well or fails) and the photo source's "leave anyway?" question. The work
// is heard to its end whatever covers its screen: its wait box closes, its
// notices show over what the person sees, and the answer acts on the
// screen that asked. Nothing is left up that nobody closes, and what is on
// top takes the tap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "App/Dashboard/PluginFactory.h"
#include "App/Kit/Cloud/DropboxManager.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Settings/MoreViewController.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Photos/AssetsLibrary.h"
#include "Simulator/DropboxSimulator.h"
#include "Sources/CloudStorage/Dropbox/DropboxPluginViewController.h"
#include "tests/dropbox/DropboxScreenFixture.h"
#include "tests/jobdetail/SourceWorkFixture.h"
#include "tests/runner/ScreenOrderChecks.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::localizedString;
using platform::ScreenInput;

// The job details' fixture with the sources' peers on loopback (no Dropbox
// token stored) and an empty photo library.
class WorkUnderJobDetailsTest : public SourceWorkTest {
public:
    // The rows: each starts the work (or asks the question), pushes a job's
    // details over its screen, ends the work there and checks what the
    // person meets.
    void termsAcceptedTheServiceCreatesTheJob();
    void termsAcceptedTheServiceRefusesTheJob();
    void termsDenied();
    void settingsSignOut();
    void dropboxDownloadEnds();
    void dropboxDownloadFails();
    void photoSourceLeaveAnsweredYes();

protected:
    // The job a notification opens: its details pushed on the main stack.
    void openNotifiedJob() {
        storeJobAs({.jobId = "N-1"});
        ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
        step(0.5);
        ASSERT_EQ(mainTop(), "JobHistoryDetailViewController");
    }
    // The same while a request of another thread is held, which keeps the
    // test clock still: the details come without the push's slide.
    void openNotifiedJobAtOnce() {
        ScreenRequest request;
        request.job = storeJobAs({.jobId = "N-1"});
        shell->navControl()->pushViewController(
            ScreenCatalogue::shared().make("JobHistoryDetailViewController", request), false);
        for (int turn = 0; turn < 10; ++turn) platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
        ASSERT_EQ(mainTop(), "JobHistoryDetailViewController");
    }
    // The wait box (any alert) is up.
    bool waitBoxUp() { return app().topAlert() != nullptr; }
    // The banner of `key` shows over the screen the person sees.
    bool bannerOverTheTop(const char* key) {
        const auto top = app().topViewController();
        for (const auto& banner : NotificationView::visibleBanners()) {
            if (!banner->notificationLabel() || banner->notificationLabel()->text() != localizedString(key))
                continue;
            if (top && banner->view()->isDescendantOfView(top->view().get())) return true;
        }
        return false;
    }
    // The top screen of the main stack takes a tap on its drawn back
    // button, and what it leads to comes on top.
    void topTakesBackTo(const std::string& next) {
        ASSERT_FALSE(waitBoxUp()) << app().topAlert()->title();
        ASSERT_FALSE(popupWithoutTargets());
        ASSERT_EQ(ScreenInput::tapBarButton(shell->navControl()->leftBarItem()), InputResult::Done);
        step(1);
        EXPECT_EQ(topClass(), next);
    }

    // The front desk's details, chosen on the printer selection the print
    // entry opened, its two terms up after Print, then a job's details
    // pushed behind them: the terms stay in front.
    std::shared_ptr<ServiceDetailsViewController> termsOverNotifiedJob(const std::string& profile) {
        activateAndSync();
        open(profile, {item("photo.jpg")});
        if (!searchesSettled()) return nullptr;
        screen_->directoryGridDidSelectDirectoryOfType(kSamplePartnerId, "PARTNER");
        step(1);
        auto details =
            std::dynamic_pointer_cast<ServiceDetailsViewController>(shell->navControl()->topViewController());
        if (!details) return nullptr;
        directory_ = details->screenDirectory();
        EXPECT_EQ(ScreenInput::tap(localizedString("Print")), InputResult::Done);
        step(1);
        EXPECT_EQ(topClass(), "DirectoryTermsOfUse");
        openNotifiedJob();
        EXPECT_EQ(topClass(), "DirectoryTermsOfUse") << "the terms stay in front of the details";
        return details;
    }
    void acceptBothTerms() {
        for (int page = 0; page < 2; ++page) {
            ASSERT_EQ(ScreenInput::tap(localizedString("Accept")), InputResult::Done) << page;
            step(1);
        }
    }
    std::size_t simulatedJobs() {
        std::lock_guard lock(sim.state().mutex);
        return sim.state().print.jobs.size();
    }

    // "Welcome.pdf" chosen and Next, its download held by the service
    // until a job's details cover the source; then the service answers
    // the download as `fault` says.
    std::shared_ptr<DropboxPluginViewController> downloadUnderNotifiedJob(
        const std::string& profile, sim::DropboxSimulator::Fault fault) {
        // Public printing on, for the printer selection to search.
        activatePublic(true);
        auto source = dropboxSignedIn(profile);
        if (!source) return nullptr;
        EXPECT_EQ(ScreenInput::tap("Welcome.pdf"), InputResult::Done);
        dropbox_.scriptFault("/2/files/download", fault);
        EXPECT_EQ(ScreenInput::tap("Next"), InputResult::Done);
        EXPECT_TRUE(dropbox_.waitForRequestTo("/2/files/download", 1, std::chrono::seconds(60)));
        EXPECT_TRUE(source->loadingPrint());
        openNotifiedJobAtOnce();
        EXPECT_EQ(source->appearanceState(), platform::AppearanceState::Disappeared);
        dropbox_.releaseStalls();
        EXPECT_TRUE(until([&] { return !source->loadingPrint(); })) << "the download's end is heard";
        // The person reads the details longer than a banner stays.
        step(NotificationView::kTimerSeconds + 1);
        EXPECT_EQ(mainTop(), "JobHistoryDetailViewController") << "the details stay where the person is";
        return source;
    }
};

void WorkUnderJobDetailsTest::termsAcceptedTheServiceCreatesTheJob() {
    auto details = termsOverNotifiedJob("phone480");
    ASSERT_TRUE(details) << topClass();
    acceptBothTerms();
    ASSERT_TRUE(until([&] { return mainTop() == "JobHistoryViewController"; }))
        << mainTop() << (waitBoxUp() ? ", the wait box up" : "");
    step(1);
    EXPECT_EQ(simulatedJobs(), 1u);
    EXPECT_FALSE(details->jobActivityView()->isShowing());
    EXPECT_TRUE(bannerShows(localizedString("notification20")));
    EXPECT_EQ(topClass(), "JobHistoryViewController");
    topTakesBackTo("DashBoardViewController");
}

void WorkUnderJobDetailsTest::termsAcceptedTheServiceRefusesTheJob() {
    auto details = termsOverNotifiedJob("phone568");
    ASSERT_TRUE(details) << topClass();
    // The service refuses the creation.
    sim::SimFault refused;
    refused.failsBeforeRoute = true;
    refused.httpStatus = 400;
    refused.cloudStatus = 1;
    refused.cloudSeverity = 2;
    sim.scriptFault(std::string("/ppl/job/") + kSamplePartnerId + "/", refused);
    acceptBothTerms();
    ASSERT_TRUE(until([&] { return !details->jobActivityView()->isShowing(); }))
        << "the wait box ends with the job";
    step(1);
    EXPECT_EQ(simulatedJobs(), 0u);
    EXPECT_TRUE(bannerOverTheTop("notification21")) << "told over the details";
    EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
    topTakesBackTo("ServiceDetailsViewController");
}

void WorkUnderJobDetailsTest::termsDenied() {
    auto details = termsOverNotifiedJob("phone480");
    ASSERT_TRUE(details) << topClass();
    ASSERT_EQ(ScreenInput::tap(localizedString("Deny")), InputResult::Done);
    step(1);
    EXPECT_TRUE(bannerOverTheTop("notification19")) << "told over the details";
    EXPECT_EQ(details->submittedRequest(), 0u);
    EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
    topTakesBackTo("ServiceDetailsViewController");
    EXPECT_EQ(simulatedJobs(), 0u);
}

void WorkUnderJobDetailsTest::settingsSignOut() {
    activatePublic(true);
    launchOn("phone568");
    // Printing on Wi-Fi printers stays on, so the sign-out asks for no
    // other service.
    setLocalPrintersActive(true);
    ASSERT_EQ(ScreenInput::tap("Settings"), InputResult::Done);
    step(0.5);
    auto settings = std::dynamic_pointer_cast<MoreViewController>(shell->navControl()->topViewController());
    ASSERT_TRUE(settings) << mainTop();
    // The sign-out is held on its queue until the details cover the
    // settings.
    auto& queue = KVLumoraService::sharedKVLumoraService().informationSyncQueue();
    queue.setSuspended(true);
    ASSERT_EQ(ScreenInput::tap("Public printing switch"), InputResult::Done);
    ASSERT_TRUE(settings->loadingView()->isShowing());
    openNotifiedJob();
    queue.setSuspended(false);
    ASSERT_TRUE(until([&] { return !settings->loadingView()->isShowing(); }))
        << "the wait box ends with the sign-out";
    step(1);
    const auto account = mainAccount("PPL");
    EXPECT_FALSE(account && account->IsActivated().value_or(false));
    EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
    topTakesBackTo("MoreViewController");
}

void WorkUnderJobDetailsTest::dropboxDownloadEnds() {
    auto source = downloadUnderNotifiedJob("phone480", {.stall = true});
    ASSERT_TRUE(source);
    // Back from the details, the person meets the printer selection, as
    // without the notification.
    ASSERT_EQ(ScreenInput::tapBarButton(shell->navControl()->leftBarItem()), InputResult::Done);
    ASSERT_TRUE(until([&] { return topClass() == "SelectPrinterViewController"; })) << topClass();
    ASSERT_TRUE(settled()) << "its searches answer";
}

void WorkUnderJobDetailsTest::dropboxDownloadFails() {
    auto source = downloadUnderNotifiedJob("phone568", {.status = 500, .stall = true});
    ASSERT_TRUE(source);
    topTakesBackTo("DropboxPluginViewController");
    step(0.5);
    EXPECT_TRUE(bannerOverTheTop("notification14")) << "its failure, told on its return";
    EXPECT_EQ(topClass(), "DropboxPluginViewController");
}

void WorkUnderJobDetailsTest::photoSourceLeaveAnsweredYes() {
    addPhoto();
    launchOn("phone568");
    ASSERT_EQ(ScreenInput::tap("Pictures"), InputResult::Done);
    step(1);
    ASSERT_EQ(ScreenInput::tap("Camera Roll"), InputResult::Done);
    step(1);
    ASSERT_EQ(ScreenInput::tap("Photo 1"), InputResult::Done);
    ASSERT_EQ(ScreenInput::tapBarButton(shell->navControl()->leftBarItem()), InputResult::Done);
    step(1);
    ASSERT_EQ(mainTop(), "ChoosePicturePluginViewController");
    ASSERT_EQ(ScreenInput::tapBarButton(shell->navControl()->leftBarItem()), InputResult::Done);
    step(0.5);
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->message(), localizedString("hint71"));
    openNotifiedJob();
    ASSERT_EQ(ScreenInput::chooseAlertButton(localizedString("Yes")), InputResult::Done);
    step(1);
    // The photo source left from under the details, which stay.
    EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
    std::vector<std::string> stack;
    for (const auto& screen : shell->navControl()->viewControllers()) stack.push_back(screen->className());
    EXPECT_EQ(stack, (std::vector<std::string>{"DashBoardViewController", "JobHistoryDetailViewController"}));
    topTakesBackTo("DashBoardViewController");
}

struct WorkRow {
    const char* name;
    void (WorkUnderJobDetailsTest::*walk)();
};

const WorkRow kRows[] = {
    {"TheTermsAcceptedTheServiceCreatesTheJob",
     &WorkUnderJobDetailsTest::termsAcceptedTheServiceCreatesTheJob},
    {"TheTermsAcceptedTheServiceRefusesTheJob",
     &WorkUnderJobDetailsTest::termsAcceptedTheServiceRefusesTheJob},
    {"TheTermsDenied", &WorkUnderJobDetailsTest::termsDenied},
    {"TheSettingsSignOut", &WorkUnderJobDetailsTest::settingsSignOut},
    {"ADropboxDownloadEndsUnderTheDetails", &WorkUnderJobDetailsTest::dropboxDownloadEnds},
    {"ADropboxDownloadFailsUnderTheDetails", &WorkUnderJobDetailsTest::dropboxDownloadFails},
    {"ThePhotoSourcesLeaveQuestionAnsweredYes", &WorkUnderJobDetailsTest::photoSourceLeaveAnsweredYes},
};

class WorkUnderJobDetailsTable : public WorkUnderJobDetailsTest,
                                 public ::testing::WithParamInterface<WorkRow> {};

TEST_P(WorkUnderJobDetailsTable, TheWorkIsHeardToItsEndAndWhatIsOnTopTakesTheTap) {
    (this->*GetParam().walk)();
    EXPECT_FALSE(waitBoxUp()) << "no wait box is left up";
    EXPECT_TRUE(windowViewsOutsideTheOrder().empty()) << windowViewsOutsideTheOrder();
}

INSTANTIATE_TEST_SUITE_P(Phone, WorkUnderJobDetailsTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<WorkRow>& row) { return row.param.name; });

}  // namespace
}  // namespace lumora::test
