// A step of the runner that starts a page's load ends only once that load
// has, and its picture shows the page: whether the screen shows its web
// view while the page comes, keeps it hidden until then or shows it in a
// popover, the description after the step holds the page, not a load under
// way; only a sign-in the page asks of the person ends the wait sooner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Web/WebViewDelegate.h"
#include "Simulator/WebTestSite.h"
#include "tests/runner/RunnerWebScreen.h"
#include "tools/lumora-app/ScreenTargets.h"

namespace lumora::test {
namespace {

using platform::Rect;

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

// Wherever the web view is (shown while its page comes, hidden until then,
// on a screen in a tablet's popover, whose content is drawn in its bubble
// rather than in the window), the step ends with its page loaded, and, if
// shown, drawn.
TEST_F(RunnerWebSettleTest, AStepEndsOnceThePageItAskedForHasLoadedAndIsDrawn) {
    struct Place {
        const char* name;
        const char* device;
        bool hidden;
        bool inPopover;
    };
    for (const Place& place : {Place{"shown while loading", "phone480", false, false},
                               Place{"hidden while loading", "phone480", true, false},
                               Place{"in a popover", "tablet", false, true}}) {
        SCOPED_TRACE(place.name);
        app().setDeviceProfile(*platform::DeviceState::profileNamed(place.device));
        web->setHidden(place.hidden);
        std::shared_ptr<platform::PopoverController> popover;
        if (place.inPopover) {
            auto content = std::make_shared<platform::ViewController>();
            content->view()->setFrame(Rect::make(0, 0, 320, 480));
            content->view()->addSubview(go);
            content->view()->addSubview(web);
            popover = std::make_shared<platform::PopoverController>(content);
            popover->setPopoverContentSize({320, 480});
            ASSERT_TRUE(popover->presentPopoverFromRect(Rect::make(400, 100, 10, 10), screen->view(),
                                                        platform::PopoverArrowDirectionUp, false));
        }
        printed.clear();
        session.execute("tap \"Go\"");
        EXPECT_FALSE(web->isLoading()) << "the step ended while the page was loading";
        EXPECT_TRUE(web->isSettled());
        EXPECT_EQ(web->currentUrl(), page.url());
        ASSERT_FALSE(printed.empty());
        if (!place.hidden) {
            EXPECT_NE(printed.front().find("\"" + page.url() + "\""), std::string::npos) << printed.front();
            EXPECT_TRUE(ScreenPicture().isBlue(app::windowFrame(*web).center()))
                << "the step ended before the page was drawn";
        }
        EXPECT_EQ(printed.front().find("(loading)"), std::string::npos) << printed.front();
        if (popover) popover->dismissPopoverAnimated(false);
    }
}

// A page's sign-in, held as the web source holds it: its prompt asks the
// person for a name and a password.
struct SignInPrompt : platform::WebViewDelegate {
    void webViewDidReceiveAuthenticationChallenge(
        platform::WebView&, std::shared_ptr<platform::WebAuthenticationChallenge> asked) override {
        challenge = std::move(asked);
        prompt = std::make_shared<platform::AlertView>("Authentication Required", "",
                                                       std::weak_ptr<platform::AlertViewDelegate>{}, "Cancel",
                                                       std::vector<std::string>{"Log In"});
        prompt->setAlertViewStyle(platform::AlertViewStyle::LoginAndPasswordInput);
        prompt->show();
    }
    std::shared_ptr<platform::WebAuthenticationChallenge> challenge;
    std::shared_ptr<platform::AlertView> prompt;
};

// A load that waits for the person, as a page's sign-in does while its
// prompt asks for a name and a password, is no load the runner waits on:
// each step while the prompt is up goes on at once rather than after the
// runner's limit for a page. Answered, the page holds the step again until
// it has come. (Any other alert, a wait box among them, leaves the page
// holding the step: RunnerReachTest.)
class RunnerWebSignInTest : public RunnerWebScreen {};

TEST_F(RunnerWebSignInTest, ThePagesOwnSignInPromptLetsTheStepEndWhileThePageWaits) {
    sim::WebTestSite site;
    ASSERT_TRUE(site.start());
    auto prompt = std::make_shared<SignInPrompt>();
    web->setDelegate(prompt);
    platform::UrlRequest request;
    request.url = site.url("/protected");
    web->loadRequest(request);
    app::AppSession::runUntilIdle(platform::seconds(0.3));
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return prompt->challenge != nullptr; },
                                                   platform::seconds(60)))
        << "the page never asked for a sign-in";
    EXPECT_TRUE(web->waitsForSignIn());
    app::AppSession::runUntilIdle(platform::seconds(2));
    EXPECT_TRUE(app::AppSession::applicationIdle(platform::seconds(0.1)))
        << "the prompt is up: the load waits for the person";
    EXPECT_FALSE(web->isSettled());

    prompt->challenge->useCredential({sim::WebTestSite::kUser, sim::WebTestSite::kPassword});
    prompt->prompt->dismissWithClickedButtonIndex(1, false);
    EXPECT_FALSE(web->waitsForSignIn());
    session.settle();
    EXPECT_TRUE(web->isSettled()) << "the step ended before the signed-in page came";
    EXPECT_EQ(site.challenges(), 1);
}

}  // namespace
}  // namespace lumora::test
