#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <thread>

#include "App/Kit/Cloud/BoxAuthorization.h"
#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Simulator/BoxSimulator.h"
#include "tests/box/BoxShellFixture.h"
#include "tests/support/StoreFaults.h"

namespace lumora::test {

using namespace lumora::sim;
namespace {

// The holder over the shell, against the Box simulator, launched.
class BoxHolderTest : public BoxShellTest {
protected:
    void SetUp() override {
        BoxShellTest::SetUp();
        platform::UserDefaults::standardUserDefaults().setString("FirstRun", "1strun");
        launch();
    }
};

TEST_F(BoxHolderTest, OneHolderWhoseHandlersRunOnceForEachNotice) {
    std::set<BoxManager*> made;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            auto* one = &BoxManager::sharedManager();
            std::lock_guard lock(mutex);
            made.insert(one);
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(*made.begin(), shell->boxManager());
    // Another launch reads the settings again but registers nothing more.
    holder().reloadSettings();
    const auto dismissed = holder().dismissCount();
    signIn();
    EXPECT_EQ(holder().dismissCount(), dismissed + 1);
    EXPECT_EQ(KeychainAppService::boxToken(), holder().session().refreshToken());
}

TEST_F(BoxHolderTest, EachRenewalOverwritesTheStoredTokenAndARestartRenewsIt) {
    signIn();
    const auto first = KeychainAppService::boxToken();
    ASSERT_TRUE(first);
    sim_.expireAccessTokens();
    const auto before = notices_.count();
    holder().boxAPIHeartbeat();
    ASSERT_TRUE(runUntil([&] { return notices_.count() > before; }));
    ASSERT_TRUE(runUntil([] { return platform::BoxClient::runningCount() == 0; }));
    EXPECT_EQ(notices_.last(), platform::kBoxSessionDidRefreshTokens);
    const auto second = KeychainAppService::boxToken();
    EXPECT_NE(second, first);
    EXPECT_EQ(second, holder().session().refreshToken());
    // A restart puts the stored token back and renews it.
    holder().reloadSettings();
    EXPECT_FALSE(holder().isActive());
    ASSERT_TRUE(runUntil([&] { return holder().isActive(); }));
    ASSERT_TRUE(runUntil([] { return platform::BoxClient::runningCount() == 0; }));
    EXPECT_NE(KeychainAppService::boxToken(), second);
}

TEST_F(BoxHolderTest, SignOutRevokesFirstAndAFailedRevokeStillSignsOut) {
    for (const int revokeStatus : {0, 500}) {
        SCOPED_TRACE(revokeStatus);
        signIn();
        sim_.clearLog();
        if (revokeStatus) sim_.scriptFault("/oauth2/revoke", {.status = revokeStatus});
        holder().logoutFromBox();
        EXPECT_EQ(sim_.requestsTo("/oauth2/revoke").size(), 1u);
        EXPECT_EQ(sim_.liveRefreshTokenCount(), revokeStatus ? 1 : 0);
        EXPECT_FALSE(holder().isActive());
        EXPECT_EQ(holder().session().accessToken(), "INVALID_ACCESS_TOKEN");
        EXPECT_EQ(holder().session().refreshToken(), "INVALID_REFRESH_TOKEN");
        EXPECT_EQ(KeychainAppService::boxToken(), "INVALID_REFRESH_TOKEN");
        // After a restart the user stays out.
        const auto before = notices_.count();
        holder().reloadSettings();
        ASSERT_TRUE(runUntil([&] { return notices_.count() > before; }));
        EXPECT_EQ(notices_.last(), platform::kBoxSessionDidReceiveRefreshError);
        EXPECT_FALSE(holder().isActive());
        EXPECT_EQ(KeychainAppService::boxToken(), "INVALID_REFRESH_TOKEN");
    }
}

// The sheet's container: one spinner, the redirect granted once and never
// loaded, Cancel heard only by observers of any sender.
TEST_F(BoxHolderTest, TheSignInContainerSpinsOnceGrantsOnceAndCancelsQuietly) {
    auto container = BoxAuthorizationNavigationController::make(holder().session());
    container->signInPageDidStartLoad();
    const auto spinner = container->activityView();
    container->signInPageDidStartLoad();
    EXPECT_EQ(container->activityView(), spinner);
    EXPECT_TRUE(spinner->isAnimating());
    container->signInPageDidFinishLoad();
    EXPECT_FALSE(container->hasActivityView());
    container->signInPageDidStartLoad();
    EXPECT_NE(container->activityView(), spinner);
    EXPECT_TRUE(container->activityView()->isAnimating());

    // Its answer signs in once, however often the page reports it.
    const auto before = notices_.count();
    const auto redirect = sim_.answerSignIn(holder().session().authorizeURL(), true);
    ASSERT_TRUE(redirect);
    EXPECT_FALSE(container->signInPageShouldLoadRedirect(*redirect));
    EXPECT_FALSE(container->signInPageShouldLoadRedirect(*redirect));
    ASSERT_TRUE(runUntil([&] { return notices_.count() > before; }));
    step(0.1);
    EXPECT_EQ(notices_.count(), before + 1);
    EXPECT_EQ(sim_.requestsTo("/oauth2/token").size(), 1u);

    // Cancel: the holder does not hear it (no dismissal of its own).
    const auto dismissed = holder().dismissCount();
    const auto heard = notices_.count();
    container->signInPageDidCancel();
    step(0.1);
    EXPECT_EQ(notices_.count(), heard + 1);
    EXPECT_EQ(notices_.last(), platform::kBoxSessionDidReceiveAuthenticationError);
    EXPECT_EQ(holder().dismissCount(), dismissed);
}

// A screen that shows a sheet already refuses the sign-in's: the holder says
// so (and the log why), and the sign-in's end leaves that other sheet up.
TEST_F(BoxHolderTest, ASignInSheetTheScreenRefusesIsNotTakenForShown) {
    LoggedLines logged;
    // The first start's terms go first: the dashboard presents no sheet
    // beside the one its navigation presents.
    dismissTerms();
    auto presenter = dashboard();
    ASSERT_TRUE(presenter);
    auto other = std::make_shared<platform::ViewController>();
    ASSERT_TRUE(presenter->presentViewController(other, false));
    EXPECT_FALSE(holder().login(*presenter));
    EXPECT_EQ(logged.with("did not present BoxAuthorizationNavigationController").size(), 1u);
    holder().dismissDialog();
    EXPECT_EQ(presenter->presentedViewController(), other);

    // Without the other sheet the sign-in's shows, and its end closes it.
    presenter->dismissViewController(false);
    ASSERT_TRUE(holder().login(*presenter));
    EXPECT_TRUE(presenter->presentedViewController());
    holder().dismissDialog();
    step(0.1);
    EXPECT_FALSE(presenter->presentedViewController());
}

// The sign-in's end closes the sheet that sign-in presented, once: an answer
// refused long after it ended, or a code exchange that fails once the sheet
// was cancelled, leaves alone the sheet its screen shows since; a later
// sign-in still closes its own.
TEST_F(BoxHolderTest, TheSignInsEndClosesItsOwnSheetOnly) {
    dismissTerms();
    auto presenter = dashboard();
    ASSERT_TRUE(presenter);
    // The service's answer when the user allows the page the sheet shows.
    const auto allowedOn = [&](const std::shared_ptr<platform::ViewController>& shown) {
        auto container = std::dynamic_pointer_cast<BoxAuthorizationNavigationController>(shown);
        return container ? sim_.answerSignIn(container->page()->authorizeUrl(), true) : std::nullopt;
    };
    const struct {
        const char* name;
        bool cancelled;  // else the sign-in succeeds and its answer comes again
    } cases[] = {
        {"a sign-in answer handed over again after the sign-in ended", false},
        {"a code exchange that fails after the sheet was cancelled", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(holder().login(*presenter));
        auto container = std::dynamic_pointer_cast<BoxAuthorizationNavigationController>(
            presenter->presentedViewController());
        ASSERT_TRUE(container);
        const auto answer = allowedOn(container);
        ASSERT_TRUE(answer);
        auto other = std::make_shared<platform::ViewController>();
        auto before = notices_.count();
        if (c.cancelled) {
            // The page hands its answer to the exchange, which the service
            // refuses; before the main loop hears of it, the person cancels
            // and the screen shows another sheet.
            sim_.scriptFault("/oauth2/token", {.status = 500});
            EXPECT_FALSE(container->signInPageShouldLoadRedirect(*answer));
            container->signInPageDidCancel();
            ASSERT_FALSE(presenter->presentedViewController());
            ASSERT_TRUE(presenter->presentViewController(other, false));
            // The cancel's notice, then the exchange's.
            ASSERT_TRUE(runUntil([&] { return notices_.count() >= before + 2; }));
        } else {
            // As the shell's address hand-off gives it.
            holder().completeSignIn(*answer);
            ASSERT_TRUE(runUntil([&] { return notices_.count() > before; }));
            EXPECT_EQ(notices_.last(), platform::kBoxSessionDidBecomeAuthenticated);
            step(0.1);
            ASSERT_FALSE(presenter->presentedViewController());
            // The screen shows another sheet; then the same answer again,
            // which the grant refuses.
            ASSERT_TRUE(presenter->presentViewController(other, false));
            before = notices_.count();
            holder().completeSignIn(*answer);
            ASSERT_TRUE(runUntil([&] { return notices_.count() > before; }));
        }
        EXPECT_EQ(notices_.last(), platform::kBoxSessionDidReceiveAuthenticationError);
        step(0.1);
        EXPECT_EQ(presenter->presentedViewController(), other);
        presenter->dismissViewController(false);
    }

    ASSERT_TRUE(holder().login(*presenter));
    const auto answer = allowedOn(presenter->presentedViewController());
    ASSERT_TRUE(answer);
    const auto before = notices_.count();
    holder().completeSignIn(*answer);
    ASSERT_TRUE(runUntil([&] { return notices_.count() > before; }));
    EXPECT_EQ(notices_.last(), platform::kBoxSessionDidBecomeAuthenticated);
    step(0.1);
    EXPECT_FALSE(presenter->presentedViewController());
    // Its sheet closed on its answer: no cancel is told.
    EXPECT_EQ(notices_.count(), before + 1);
}

}  // namespace
}  // namespace lumora::test
