// The manual clock's rule: time jumps on its own only while every counted
// thread waits on the clock and no outside work is held. A wait of the main
// loop "until a condition, or N seconds of test time" must therefore still
// be met when what it waits for is an exchange with a peer that answers
// late in real time, whichever thread carries the exchange.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "Platform/Runtime/OutsideWork.h"
#include "Platform/Runtime/ParkingLot.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/support/ManualClockFixture.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

class OutsideWorkTest : public lumora::test::ManualClockFixture {};

// A peer on a socket pair, served by a thread of its own (as a server or a
// browser is): it reads one request and answers after `delay` of real time,
// or never when `answers` is false (then it waits until the test hangs up).
class LatePeer {
public:
    LatePeer(std::chrono::milliseconds delay, bool answers) {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
        server_ = std::thread([this, delay, answers] {
            char request;
            if (::read(fds_[1], &request, 1) != 1) return;
            // The peer is slow in real time: it looks for a hang-up meanwhile.
            pollfd hangUp{fds_[1], POLLRDHUP, 0};
            if (::poll(&hangUp, 1, answers ? static_cast<int>(delay.count()) : -1) != 0) return;
            // The client may hang up between the poll and the answer.
            [[maybe_unused]] auto n = ::send(fds_[1], "!", 1, MSG_NOSIGNAL);
        });
    }
    ~LatePeer() {
        hangUp();
        server_.join();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    // The client's side of one exchange: true when the answer came.
    bool exchange() {
        if (::send(fds_[0], "?", 1, MSG_NOSIGNAL) != 1) return false;
        char answer;
        return ::read(fds_[0], &answer, 1) == 1;
    }
    // Ends a client's wait and the peer's with it.
    void hangUp() { ::shutdown(fds_[0], SHUT_RDWR); }

private:
    int fds_[2] = {-1, -1};
    std::thread server_;
};

// Runs `exchange` on a thread of the given kind and posts its outcome to the
// main loop, as the system's workers hand their results to the screens.
struct ExchangeThread {
    std::function<void()> join;
};

ExchangeThread startExchange(bool throughRuntime, std::function<bool()> exchange, std::atomic<int>& outcome) {
    auto body = [exchange, &outcome] {
        const bool answered = exchange();
        RunLoop::main().post([&outcome, answered] { outcome = answered ? 1 : 2; });
    };
    if (throughRuntime) {
        auto thread = std::make_shared<Thread>(Runtime::startThread("exchange", body));
        return {[thread] { thread->join(); }};
    }
    // A thread outside the Runtime (as the browser's reader is) tells the
    // clock what it waits for; the hold ends once the outcome is posted.
    auto hold = std::make_shared<OutsideWork>("the late peer's answer");
    auto thread = std::make_shared<std::thread>([body, hold] {
        body();
        hold->end();
    });
    return {[thread] { thread->join(); }};
}

}  // namespace

TEST_F(OutsideWorkTest, AWaitIsMetWhileTheExchangeItNeedsRunsLongerThanItsTestTime) {
    struct Case {
        const char* name;
        bool throughRuntime;
    };
    for (const Case c : {Case{"a Runtime thread waiting on its socket", true},
                         Case{"a thread outside the Runtime holding the work", false}}) {
        SCOPED_TRACE(c.name);
        const auto start = elapsed();
        LatePeer peer(300ms, true);
        std::atomic<int> outcome{0};
        // A screen's timer keeps the main loop waking on the clock meanwhile.
        const TimerId tick = RunLoop::main().addTimer(seconds(0.25), true, [] {});
        auto exchange = startExchange(
            c.throughRuntime, [&] { return peer.exchange(); }, outcome);
        // Two seconds of test time; the peer takes 300 ms of real time.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return outcome != 0; }, seconds(2)));
        EXPECT_EQ(outcome.load(), 1);
        EXPECT_LT(elapsed() - start, seconds(2));
        RunLoop::main().cancelTimer(tick);
        exchange.join();
    }
}

TEST_F(OutsideWorkTest, AHoldPastItsAllowanceLetsTheTimeOutsMeantForItFire) {
    LatePeer peer(0ms, false);
    std::atomic<int> outcome{0};
    OutsideWork hold("a peer that never answers", 50ms);
    std::thread client([&] { peer.exchange(); });
    // The peer never answers: after the hold's real allowance the clock runs
    // the wait out, as a time-out in the system would be run out.
    EXPECT_FALSE(RunLoop::main().runUntil([&] { return outcome != 0; }, seconds(30)));
    EXPECT_EQ(elapsed(), 30s);
    peer.hangUp();
    client.join();
}

TEST_F(OutsideWorkTest, EndingTheLastHoldLetsTimeJumpAgain) {
    OutsideWork hold("work that ends at once", 60s);
    EXPECT_TRUE(hold.held());
    std::atomic<bool> ended{false};
    std::thread ender([&] {
        // Ends the work once the main loop waits on the clock.
        while (ParkingLot::census().parked == 0) std::this_thread::yield();
        hold.end();
        ended = true;
    });
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, seconds(5)));
    EXPECT_EQ(elapsed(), 5s);
    ender.join();
    EXPECT_TRUE(ended.load());
    EXPECT_FALSE(hold.held());
}
