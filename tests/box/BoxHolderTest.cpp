#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "App/Kit/BoxAuthorization.h"
#include "App/Kit/BoxManager.h"
#include "App/Kit/CloudStorageHolders.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Simulator/BoxSimulator.h"
#include "tests/box/BoxTestSupport.h"
#include "tests/shell/ShellFixture.h"

namespace lumora::test {
namespace {

// The holder over the shell, against the Box simulator: the settings point
// it there and the secure store starts empty.
class BoxHolderTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        sim_.seedSample();
        ASSERT_TRUE(sim_.start());
        ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sim_.certificatePem()));
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setString(CloudStorageSettings::kBoxClientId, sim_.options().clientId);
        defaults.setString(CloudStorageSettings::kBoxClientSecret, sim_.options().clientSecret);
        defaults.setString(CloudStorageSettings::kBoxBaseAddress, sim_.baseUrl());
        defaults.setString("FirstRun", "1strun");
        KeychainAppService::setBoxToken(std::nullopt);
        launch();
    }
    void TearDown() override {
        sim_.releaseStalls();
        runUntil([] { return platform::BoxClient::runningCount() == 0; });
        ShellTest::TearDown();
        sim_.stop();
        platform::TlsTrustHook::removeAllTrustedCertificates();
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        for (const char* key : {CloudStorageSettings::kBoxClientId, CloudStorageSettings::kBoxClientSecret,
                                CloudStorageSettings::kBoxBaseAddress})
            defaults.removeObjectForKey(key);
    }
    static bool runUntil(const std::function<bool()>& done) {
        return platform::RunLoop::main().runUntil(done, platform::seconds(120));
    }
    BoxManager& holder() { return BoxManager::sharedManager(); }
    // The user allows the page; its redirect reaches the application as an
    // opened address.
    void signIn() {
        const auto before = notices_.count();
        const auto answer = sim_.answerSignIn(holder().session().authorizeURL(), true);
        ASSERT_TRUE(answer);
        holder().completeSignIn(*answer);
        ASSERT_TRUE(runUntil([&] { return notices_.count() > before; }));
        step(0.1);
        ASSERT_TRUE(holder().isActive());
    }

    BoxSimulator sim_;
    BoxNoticeRecorder notices_;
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

}  // namespace
}  // namespace lumora::test
