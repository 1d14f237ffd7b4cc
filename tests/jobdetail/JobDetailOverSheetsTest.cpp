// A tablet's job notification over what a person may have up: the
// activation's sheets that the main navigation presents (the public
// sign-up, the enterprise server's form, the access-control sign-in) and a
// source's menu, a popover from a pane's bar button. Home takes each away,
// the details are the one sheet in front, and their Close, where it is
// drawn, takes the click.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Screens/PluginViewController.h"
#include "Platform/UI/ActionSheet.h"
#include "tests/jobdetail/JobDetailFixture.h"
#include "tests/runner/ScreenOrderChecks.h"
#include "tests/runner/TargetFrames.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

TEST_F(JobDetailTest, OnATabletAJobNotificationComesInFrontOfTheActivationsAndAMenu) {
    struct Up {
        const char* name;
        std::function<void()> show;
        // The screen on top while it is up.
        std::string top;
    };
    const auto fromSettings = [](const char* switchLabel) {
        return [switchLabel] {
            ASSERT_EQ(ScreenInput::tap("Settings"), InputResult::Done);
            step(0.5);
            ASSERT_EQ(ScreenInput::tap(switchLabel), InputResult::Done);
            step(0.5);
            ASSERT_TRUE(settleQueues());
            step(0.5);
        };
    };
    const std::vector<Up> ups = {
        {"the public sign-up", fromSettings("Public printing switch"), "RequestActivationViewController"},
        {"the enterprise server's form", fromSettings("Enterprise printing switch"),
         "VerifyHostnameEnterpriseViewController"},
        {"the access-control sign-in", fromSettings("Access control switch"),
         "KVACAuthorizationViewController"},
        {"a source's menu from a pane's bar button",
         [this] {
             ASSERT_EQ(ScreenInput::tap("Pictures"), InputResult::Done);
             step(0.5);
             auto split = std::dynamic_pointer_cast<PluginSplitViewController>(
                 shell->navControl()->topViewController());
             ASSERT_TRUE(split);
             auto pane =
                 std::dynamic_pointer_cast<platform::NavigationController>(split->masterViewController());
             ASSERT_TRUE(pane && pane->leftBarItem());
             auto menu = std::make_shared<platform::ActionSheet>(
                 "Choose the print quality", std::weak_ptr<platform::ActionSheetDelegate>{}, "Cancel",
                 std::nullopt, std::vector<std::string>{"High", "Low"});
             menu->showFromBarButtonItem(pane->leftBarItem(), false);
             ASSERT_EQ(platform::ActionSheet::frontSheet(), menu);
         },
         "PluginSplitViewController"},
    };
    // The public account not activated, so its switch starts the sign-up.
    activatePublic(false);
    storeJobAs({.jobId = "N-1", .status = 4});
    for (const auto& up : ups) {
        SCOPED_TRACE(up.name);
        launchOn("tablet");
        up.show();
        ASSERT_EQ(topClass(), up.top);

        ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
        step(0.5);
        auto shown = std::dynamic_pointer_cast<JobHistoryDetailViewController>(
            platform::Application::sharedApplication().topViewController());
        ASSERT_TRUE(shown) << topClass();
        EXPECT_EQ(dashboard()->presentedViewController(), shown->navigationController());
        EXPECT_EQ(shell->navControl()->presentedViewController(), shown->navigationController())
            << "the activation's sheet went";
        EXPECT_TRUE(app().visiblePopovers().empty()) << "no popover of a screen that went";
        EXPECT_FALSE(platform::ActionSheet::frontSheet());

        // Close, where the runner's page shows it, is drawn there by the
        // details' sheet, and a click there closes them.
        app::AppSession session{[](const std::string&) {}};
        session.describe();
        const auto close = middleOfTarget(session.targetFrames(), "Close");
        ASSERT_TRUE(close) << session.targetFrames();
        EXPECT_TRUE(drawnThereBy(*shown->navigationController()->view(), *close));
        EXPECT_TRUE(session.tapAt(*close));
        step(1);
        EXPECT_FALSE(dashboard()->presentedViewController());
        EXPECT_EQ(topClass(), "DashBoardViewController");

        shell->applicationWillTerminate(app());
        app().reset();
    }
}

}  // namespace
}  // namespace lumora::test
