// A step of the runner that starts a page's load ends only once that load
// has: whether the screen shows its web view while the page comes or keeps
// it hidden until then, the description after the step holds the page, not
// a load under way.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "tests/runner/RunnerWebScreen.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/LoopbackPages.h"

namespace lumora::test {
namespace {

using platform::Rect;

// A page that comes a while after it is asked for, as over a slow network.
class SlowPage {
public:
    SlowPage() {
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            res.set_content("<!DOCTYPE html><p>came at last</p>", "text/html; charset=utf-8");
        });
        port_ = listenOnLoopback(server_, thread_);
    }
    ~SlowPage() {
        server_.stop();
        thread_.join();
    }
    SlowPage(const SlowPage&) = delete;
    SlowPage& operator=(const SlowPage&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/slow"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// On the real clock, as the runner runs: the browser's answers come in real
// time, and a step's settling is measured in it.
class RunnerWebSettleTest : public RunnerWebScreen {
protected:
    void SetUp() override {
        RunnerWebScreen::SetUp();
        go = std::make_shared<platform::Button>(platform::ButtonType::System);
        go->setTitleForState("Go", platform::ControlStateNormal);
        go->setFrame(Rect::make(20, 100, 100, 44));
        go->addAction(platform::ControlEventTouchUpInside, [this](platform::Control&) {
            platform::UrlRequest request;
            request.url = page.url();
            web->loadRequest(request);
        });
        screen->view()->addSubview(go);
    }

    SlowPage page;
    std::shared_ptr<platform::Button> go;
};

TEST_F(RunnerWebSettleTest, AStepEndsOnceThePageItAskedForHasLoadedShownOrHidden) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden while loading" : "shown while loading");
        web->setHidden(hidden);
        printed.clear();
        session.execute("tap \"Go\"");
        EXPECT_FALSE(web->isLoading()) << "the step ended while the page was loading";
        EXPECT_TRUE(web->isSettled());
        EXPECT_EQ(web->currentUrl(), page.url());
        ASSERT_FALSE(printed.empty());
        if (!hidden) {
            EXPECT_NE(printed.front().find("\"" + page.url() + "\""), std::string::npos) << printed.front();
        }
        EXPECT_EQ(printed.front().find("(loading)"), std::string::npos) << printed.front();
    }
}

// A load that waits for the person, as a page's sign-in does while its alert
// asks for a name and a password, is no load the runner waits on: with an
// alert up the application is idle, and each step while the alert is up
// goes on at once rather than after the runner's limit for a page.
class RunnerWebAlertTest : public RunnerWebScreen {};

TEST_F(RunnerWebAlertTest, AnAlertUpLetsTheStepEndWhileAPageStillLoads) {
    PageServer pages;
    platform::UrlRequest request;
    request.url = pages.url("/slow");
    web->loadRequest(request);
    ASSERT_TRUE(
        platform::RunLoop::main().runUntil([&] { return !pages.paths().empty(); }, platform::seconds(60)))
        << "the server never saw the request";

    app::AppSession::runUntilIdle(platform::seconds(0.3));
    EXPECT_FALSE(app::AppSession::applicationIdle(platform::seconds(0.1)))
        << "a page on its way holds the step";

    auto alert = std::make_shared<platform::AlertView>("Authentication Required", "",
                                                       std::weak_ptr<platform::AlertViewDelegate>{}, "Cancel",
                                                       std::vector<std::string>{"Log In"});
    alert->show();
    app::AppSession::runUntilIdle(platform::seconds(2));
    EXPECT_TRUE(app::AppSession::applicationIdle(platform::seconds(0.1)))
        << "the alert is up: the load waits for the person";
    EXPECT_FALSE(web->isSettled());

    alert->dismissWithClickedButtonIndex(0, false);
    app::AppSession::runUntilIdle(platform::seconds(0.3));
    EXPECT_FALSE(app::AppSession::applicationIdle(platform::seconds(0.1)))
        << "the alert gone, the page holds again";
    pages.release();
}

}  // namespace
}  // namespace lumora::test
