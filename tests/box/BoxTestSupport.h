#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/CloudStorage/Box/BoxClient.h"
#include "Platform/CloudStorage/Box/BoxSession.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Runtime/RunLoop.h"
#include "Simulator/BoxSimulator.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {

using namespace lumora::sim;

// The Box session's notifications as they were posted, on any thread.
class BoxNoticeRecorder {
public:
    BoxNoticeRecorder() {
        for (const char* name :
             {platform::kBoxSessionDidBecomeAuthenticated, platform::kBoxSessionDidRefreshTokens,
              platform::kBoxSessionDidReceiveAuthenticationError,
              platform::kBoxSessionDidReceiveRefreshError}) {
            observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, [this, name](const platform::Notification&) {
                    std::lock_guard lock(mutex_);
                    names_.emplace_back(name);
                }));
        }
    }
    std::vector<std::string> names() const {
        std::lock_guard lock(mutex_);
        return names_;
    }
    std::size_t count() const { return names().size(); }
    std::string last() const {
        const auto all = names();
        return all.empty() ? std::string() : all.back();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<platform::NotificationObserver> observers_;
};

// The simulator with its sample tree, trusted for the test's length, and the
// shared session pointed at it with no tokens.
class BoxSimulatorFixture : public ManualClockFixture {
protected:
    void SetUp() override {
        ManualClockFixture::SetUp();
        sim_.seedSample();
        ASSERT_TRUE(sim_.start());
        ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sim_.certificatePem()));
        auto& session = platform::BoxSession::shared();
        session.setClientId(sim_.options().clientId);
        session.setClientSecret(sim_.options().clientSecret);
        session.setBaseAddress(sim_.baseUrl());
        session.setAccessToken("");
        session.setRefreshToken("");
        session.setAccessTokenExpiration({});
    }
    void TearDown() override {
        // The client's threads end before the service they talk to.
        sim_.releaseStalls();
        runUntil([] { return platform::BoxClient::runningCount() == 0; });
        sim_.stop();
        platform::TlsTrustHook::removeAllTrustedCertificates();
        ManualClockFixture::TearDown();
    }
    // Turns the main loop until `done` holds.
    static bool runUntil(const std::function<bool()>& done) {
        return platform::RunLoop::main().runUntil(done, platform::seconds(120));
    }
    // The whole sign-in as the user allows it on the service's page.
    void signIn() {
        auto& session = platform::BoxSession::shared();
        const auto answer = sim_.answerSignIn(session.authorizeURL(), true);
        ASSERT_TRUE(answer);
        const auto before = notices_.count();
        session.performAuthorizationCodeGrant(*answer);
        ASSERT_TRUE(runUntil([&] { return notices_.count() > before; }));
        ASSERT_EQ(notices_.last(), platform::kBoxSessionDidBecomeAuthenticated);
        ASSERT_TRUE(session.isAuthorized());
    }

    BoxSimulator sim_;
    BoxNoticeRecorder notices_;
};

}  // namespace lumora::test
