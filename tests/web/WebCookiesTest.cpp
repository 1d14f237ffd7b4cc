// The browser's cookie jar against the application's store, when the
// application changes its store while an exchange is under way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Net/CookieStore.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Web/WebBrowser.h"

namespace lumora::test {
namespace {

using platform::Cookie;
using platform::CookieStore;

constexpr auto kBrowserLimit = std::chrono::seconds(30);

// The system's clock; but every reading of the wall clock on a thread other
// than the main one first lets `look` see (and act), so that what another
// thread does at such a moment can be made to happen there. Installed while
// it lives.
class ClockWithAWatcher : public platform::Clock {
public:
    explicit ClockWithAWatcher(std::function<void()> look)
        : look_(std::move(look)), previous_(platform::Runtime::clockPtr()) {}
    ~ClockWithAWatcher() override = default;

    platform::MonoTime now() const override { return std::chrono::steady_clock::now(); }
    platform::WallTime wallNow() const override {
        thread_local bool looking = false;
        if (!looking && !platform::Runtime::isMainThread()) {
            looking = true;
            look_();
            looking = false;
        }
        return std::chrono::system_clock::now();
    }
    bool isRealTime() const override { return true; }

    // Puts the clock that was installed before back.
    std::shared_ptr<platform::Clock> previous() const { return previous_; }

private:
    std::function<void()> look_;
    std::shared_ptr<platform::Clock> previous_;
};

Cookie cookie(const std::string& name, const std::string& value) {
    Cookie c;
    c.name = name;
    c.value = value;
    c.domain = "127.0.0.1";
    return c;
}

std::optional<std::string> valueIn(const CookieStore& store, const std::string& name) {
    for (const auto& c : store.allCookies()) {
        if (c.name == name) return c.value;
    }
    return std::nullopt;
}

// One exchange between the browser and `store`, waited for.
bool exchanged(CookieStore& store) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Told on the main thread, whose loop the wait turns.
    platform::WebBrowser::shared().exchangeCookies(
        store, [done](bool) { platform::dispatchAsyncMain([done] { *done = true; }); });
    return platform::RunLoop::main().runUntil([&] { return done->load(); }, kBrowserLimit);
}

// The application's store, and the change it makes once it sees the page's
// value of the first cookie there. Shared with the clock, which outlives
// the test, and with the exchanges under way.
struct Application {
    CookieStore store;
    std::atomic<bool> changed{false};
    void look() {
        if (!changed && valueIn(store, "first") == "page") {
            changed = true;
            store.setCookie(cookie("second", "application"));
        }
    }
};

// A page changed two cookies in the browser; the application changes the
// second in its store as soon as it sees the page's value of the first
// arrive there (at each reading of the clock by another thread, the moments
// another thread could act in, and then after the exchange). The exchange
// reads and writes the store in one step, so the page's older value of the
// second never overwrites the application's change.
TEST(WebCookieExchangeTest, AnApplicationsChangeDuringAnExchangeStands) {
    auto& browser = platform::WebBrowser::shared();
    std::optional<platform::Error> error;
    auto conn = browser.connection(error);
    ASSERT_TRUE(conn) << (error ? error->description : "");
    auto app = std::make_shared<Application>();
    app->store.setCookie(cookie("first", "one"));
    app->store.setCookie(cookie("second", "one"));
    ASSERT_TRUE(exchanged(app->store));
    const auto byPage = [](const std::string& name) {
        return platform::DevToolsConnection::Json{
            {"name", name}, {"value", "page"}, {"url", "http://127.0.0.1/"}, {"path", "/"}};
    };
    ASSERT_TRUE(conn->call("Storage.setCookies", {{"cookies", {byPage("first"), byPage("second")}}}, {},
                           kBrowserLimit)
                    .ok());

    auto clock = std::make_shared<ClockWithAWatcher>([app] { app->look(); });
    platform::Runtime::setClock(clock);
    const bool done = exchanged(app->store);
    platform::Runtime::setClock(clock->previous());
    ASSERT_TRUE(done);
    app->look();
    EXPECT_EQ(valueIn(app->store, "first"), std::optional<std::string>("page")) << "the page's change came";
    EXPECT_EQ(valueIn(app->store, "second"), std::optional<std::string>("application"))
        << "the application's change stands";

    // The application deletes them: the browser does too.
    app->store.deleteAllCookies();
    EXPECT_TRUE(exchanged(app->store));
}

}  // namespace
}  // namespace lumora::test
