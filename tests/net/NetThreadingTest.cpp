/*
 * Runs HttpConnection exchanges on Runtime threads against the local simulator, to check
 * cancelling from another thread and the sharing of one cookie store. Each test starts its
 * workers, acts while they may still be running, and joins them before it reads what they wrote.
 * The cancel tests cover a request known to be stalled and one at an unknown stage. The cookie
 * test ends with a probe request that shows what the store sends back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Net/CookieStore.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/Connectivity/HttpConnection.h"
#include "tests/net/NetTestSupport.h"

namespace lumora::test {
namespace {

class NetThreadingTest : public SimulatorTest {};

TEST_F(NetThreadingTest, CancelFromAnotherThreadEndsTheExchangeWithoutError) {
    sim->scriptFault("/test/echo/", SimFault::stalling());
    auto c = std::make_shared<HttpConnection>(env);
    c->configWithURL(url("/test/echo/"));
    // The fixture runs on the system clock, so a timeout this long leaves the cancel, not the
    // timeout, to end the stalled exchange.
    c->configTimeoutInterval(600);
    std::optional<platform::Error> error;
    std::optional<platform::Data> body;
    auto worker =
        platform::Runtime::startThread("exchange", [&] { body = c->executeRequestIsFirstTry(error, false); });
    while (sim->stalledCount() == 0) std::this_thread::yield();
    // The wait above makes sure the request has reached the simulator, so this cancels an exchange
    // in progress.
    c->cancel();
    worker.join();
    sim->releaseStalls();
    EXPECT_FALSE(error);
    // A cancelled exchange answers an empty body, not a missing one, and sets no error.
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->empty());
    EXPECT_TRUE(c->isCancelled());
    EXPECT_TRUE(c->isFinished());
    EXPECT_TRUE(env->errors.empty());
    EXPECT_TRUE(env->timeouts.empty());
    EXPECT_EQ(env->active.load(), 0);
}

TEST_F(NetThreadingTest, CancelRacingTheStartNeverHangs) {
    for (int i = 0; i < 20; ++i) {
        auto c = std::make_shared<HttpConnection>(env);
        c->configWithURL(url("/test/echo/?size=100000"));
        std::optional<platform::Error> error;
        auto worker =
            platform::Runtime::startThread("exchange", [&] { c->executeRequestIsFirstTry(error, false); });
        // Nothing waits for the worker here, so the cancel may land before, during or after the
        // exchange. Only the finished state is the same in each case, so only that is checked.
        c->cancel();
        worker.join();
        EXPECT_TRUE(c->isFinished());
    }
}

TEST_F(NetThreadingTest, ConnectionsOnManyThreadsShareOneCookieStore) {
    constexpr int kThreads = 4;
    std::vector<platform::Thread> workers;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        // The index t is captured by value because the loop changes it while workers run. The rest
        // is captured by reference and outlives them, as they are joined below.
        workers.push_back(platform::Runtime::startThread("cookies", [&, t] {
            for (int i = 0; i < 5; ++i) {
                std::optional<platform::Error> error;
                auto set = std::make_shared<HttpConnection>(env);
                set->configWithURL(url("/test/cookie/?name=c" + std::to_string(t) +
                                       "&value=" + std::to_string(i) + "&path=/"));
                set->executeRequestIsFirstTry(error, false);
                if (error) ++failures;
                // The result is dropped: the call is there to read the store while other threads
                // may be writing to it.
                platform::CookieStore::shared().cookiesForUrl(*platform::Url::parse(url("/")));
            }
        }));
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
    auto cookies = platform::CookieStore::shared().cookiesForUrl(*platform::Url::parse(url("/")));
    // Each thread reuses one cookie name, so its five values replace one another in order and
    // leave one cookie per thread, holding 4.
    ASSERT_EQ(cookies.size(), static_cast<std::size_t>(kThreads));
    for (const auto& c : cookies) EXPECT_EQ(c.value, "4");

    std::optional<platform::Error> error;
    auto probe = std::make_shared<HttpConnection>(env);
    probe->configWithURL(url("/test/echo/probe"));
    probe->executeRequestIsFirstTry(error, false);
    auto sent = sim->requestsTo("/test/echo/probe").at(0).header("Cookie").value_or("");
    for (int t = 0; t < kThreads; ++t)
        EXPECT_NE(sent.find("c" + std::to_string(t) + "=4"), std::string::npos) << sent;
}

}  // namespace
}  // namespace lumora::test
