// The platform service's resolution contract: one outcome per resolution,
// our own time-out, and no callback from inside the caller's own call.
#include <gtest/gtest.h>

#include "Platform/Runtime/RunLoop.h"
#include "tests/discovery/DiscoveryTestDoubles.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {
namespace {

using platform::seconds;

// Counts both outcomes apart, so a test can tell a report that is missing from one that came
// twice. lastError keeps the latest failure and is overwritten by a second one.
class CountingServiceDelegate : public platform::NetServiceDelegate {
public:
    void netServiceWillResolve(platform::NetService&) override { ++willResolve; }
    void netServiceDidResolveAddress(platform::NetService&) override { ++resolved; }
    void netServiceDidNotResolve(platform::NetService&, const platform::NetServiceError& error) override {
        ++notResolved;
        lastError = error;
    }
    int willResolve = 0;
    int resolved = 0;
    int notResolved = 0;
    platform::NetServiceError lastError;
};

class NetServiceTest : public ::testing::Test {
protected:
    NetServiceTest() : scoped_(false) {
        service_ = std::make_shared<FakeNetService>("Lab Printer", "_ipp._tcp.", "local.");
        service_->setDelegate(&delegate_);
    }
    // Moves the manual clock and lets the loop run what fell due.
    void pass(platform::Duration d) {
        scoped_.clock().advance(d);
        platform::RunLoop::current().runFor(platform::Duration::zero());
    }

    // Members are destroyed in reverse order, so the fixture lets go of the service before the
    // delegate it was given and before the manual clock goes.
    ScopedManualClock scoped_;
    CountingServiceDelegate delegate_;
    std::shared_ptr<FakeNetService> service_;
};

TEST_F(NetServiceTest, ResolutionThatNeverAnswersFailsAtItsTimeOut) {
    service_->resolveWithTimeout(seconds(15));
    EXPECT_EQ(delegate_.willResolve, 1);
    // 14.9 s leaves the 15 s time-out 0.1 s away, so the next step lands on the limit itself: the
    // failure is due at 15 s, not after it.
    pass(seconds(14.9));
    EXPECT_EQ(delegate_.notResolved, 0);
    EXPECT_TRUE(service_->isResolving());
    pass(seconds(0.1));
    EXPECT_EQ(delegate_.notResolved, 1);
    EXPECT_EQ(delegate_.lastError.code, platform::NetServiceError::kTimedOut);
    EXPECT_EQ(service_->cancels, 1) << "the backend's resolution is dropped at the time-out";
    // The backend answering late reaches nobody.
    service_->answer("lab.local.", {"10.0.0.5"}, 631);
    EXPECT_EQ(delegate_.resolved, 0);
    EXPECT_TRUE(service_->hostName().empty());
}

TEST_F(NetServiceTest, AnswerEndsTheResolutionOnceAndCancelsTheTimeOut) {
    service_->resolveWithTimeout(seconds(15));
    service_->answer("lab.local.", {"10.0.0.5"}, 631, {{"rp", "ipp/print"}});
    // The second answer differs in host and port, so taking it would show in the values below as
    // well as in the count.
    service_->answer("other.local.", {"10.0.0.6"}, 632);
    // 30 s is twice the time-out, so a timer left running would have fired by now.
    pass(seconds(30));
    EXPECT_EQ(delegate_.resolved, 1);
    EXPECT_EQ(delegate_.notResolved, 0);
    EXPECT_EQ(service_->hostName(), "lab.local.");
    EXPECT_EQ(service_->port(), 631);
    EXPECT_EQ(service_->txtRecord().at("rp"), "ipp/print");
}

TEST_F(NetServiceTest, StopEndsTheResolutionWithoutACallback) {
    service_->resolveWithTimeout(seconds(15));
    service_->stop();
    EXPECT_FALSE(service_->isResolving());
    EXPECT_EQ(service_->cancels, 1);
    pass(seconds(30));
    // A failure from the backend after the stop must stay silent too; the sum below covers both
    // kinds of outcome.
    service_->fail(7);
    EXPECT_EQ(delegate_.resolved + delegate_.notResolved, 0);
}

TEST_F(NetServiceTest, RefusedStartIsReportedFromTheLoopNotFromInsideTheCall) {
    service_->refuseStart = true;
    service_->resolveWithTimeout(seconds(15));
    EXPECT_EQ(delegate_.notResolved, 0);
    // The loop has not turned since the call, so the zero count above shows that nothing was
    // reported from inside it. This zero-length run delivers the waiting failure.
    platform::RunLoop::current().runFor(platform::Duration::zero());
    EXPECT_EQ(delegate_.notResolved, 1);
    EXPECT_EQ(delegate_.lastError.code, 42);
    pass(seconds(30));
    EXPECT_EQ(delegate_.notResolved, 1) << "the time-out must not report a second outcome";
}

TEST_F(NetServiceTest, ServiceReleasedWhileResolvingLeavesNoTimerBehind) {
    service_->resolveWithTimeout(seconds(15));
    // The delegate outlives the service here, so a time-out report that still came would be
    // counted.
    service_.reset();
    pass(seconds(30));
    EXPECT_EQ(delegate_.notResolved, 0);
}

}  // namespace
}  // namespace lumora::test
