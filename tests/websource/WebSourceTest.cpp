// The web source screen on a navigation stack in a window, against a test
// site of its own for each test, in a real headless chromium: addresses, Next's state,
// pages behind Basic authentication and the hand-off of the rendered page
// (how its loads end: WebSourceEndingsTest.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Net/UrlCredentialStorage.h"
#include "Platform/Pdf/PdfDocument.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ScreenInput.h"
#include "Services/Helpers/JobFolders.h"
#include "Simulator/WebTestSite.h"
#include "Sources/Web/WebPluginViewController.h"
#include "tests/websource/WebSourceFixture.h"

namespace lumora::test {

using namespace lumora::sim;
namespace {

using platform::InputResult;
using platform::ScreenInput;

TEST(WebSourceAddress, TypedTextBecomesTheAddressToLoad) {
    const struct {
        const char* typed;
        // Holds no value where the text must be turned down, so one comparison covers both
        // outcomes.
        std::optional<std::string> address;
    } cases[] = {
        {"example.com/path?q=1", "http://example.com/path?q=1"},
        {"127.0.0.1:8080/rows", "http://127.0.0.1:8080/rows"},
        {"http://example.com", "http://example.com"},
        {"https://example.com/a", "https://example.com/a"},
        {"ftp://example.com/file.txt", "ftp://example.com/file.txt"},
        {"HTTPS://Example.com", "HTTPS://Example.com"},
        {"", std::nullopt},
        {"a b", std::nullopt},
        {"http://a b", std::nullopt},
        {"example.com/%zz", std::nullopt},
        {"http://", std::nullopt},
        // The source browses the web, not this device's files or scripts.
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(WebPluginViewController::addressForText(c.typed), c.address);
    }
}

// SetUp has already pushed the screen but entered no address, so these are the values a user meets
// first.
TEST_F(WebSourceTest, StartsEmptyWithNextDisabled) {
    EXPECT_FALSE(screen->emptyView()->isHidden());
    EXPECT_TRUE(screen->webView()->isHidden());
    EXPECT_FALSE(screen->printButton()->isEnabled());
    EXPECT_EQ(screen->title(), platform::localizedString("Web browser"));
    EXPECT_EQ(screen->addrTextField()->placeholder(), platform::localizedString("URL Address"));
    // Next does nothing while disabled.
    screen->edit();
    // The activity view appears as soon as a hand-off begins, so its absence shows that edit()
    // itself turned the call away. The call bypasses the button, whose disabled state would
    // otherwise hide a missing check.
    EXPECT_FALSE(screen->activityView()->isShowing());
}

// Nothing here waits: the refusal has to be complete by the time enter() returns. For the empty
// text enter() only clears the field and presses return.
TEST_F(WebSourceTest, AnAddressThatIsNoneShowsTheBannerAndLoadsNothing) {
    for (const char* typed : {"", "a b"}) {
        SCOPED_TRACE(typed);
        enter(typed);
        EXPECT_TRUE(bannerShows("notification6"));
        EXPECT_FALSE(screen->webView()->isLoading());
        EXPECT_TRUE(screen->webView()->isHidden()) << "the page stays as it was";
        EXPECT_FALSE(screen->addrTextField()->isFirstResponder()) << "the keyboard closes";
    }
}

TEST_F(WebSourceTest, ABareHostIsLoadedOverHttpAndTheFieldShowsTheWholeAddress) {
    const std::string typed = site()->hostAndPort() + "/rows?n=3";
    enter(typed);
    // Checked before any wait: the field is rewritten on return, not when the page arrives.
    EXPECT_EQ(screen->addrTextField()->text(), "http://" + typed);
    // Next starts out disabled on a new screen, so the first time it is enabled marks the end of
    // this load.
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    EXPECT_EQ(screen->webView()->currentUrl(), "http://" + typed);
    EXPECT_NE(pageText().find("row 2"), std::string::npos);
    EXPECT_TRUE(screen->emptyView()->isHidden());
    EXPECT_FALSE(screen->webView()->isHidden());
}

// From the return key on, before the browser has said a word about the
// page, the screen shows a page loading in place of the empty view; at the
// end the mark goes and the page is there.
TEST_F(WebSourceTest, APageAskedForShowsItIsLoadingUntilItsLoadEnds) {
    auto& app = platform::Application::sharedApplication();
    const auto address = site()->url("/rows?n=3");
    enter(address);
    EXPECT_TRUE(screen->emptyView()->isHidden());
    EXPECT_FALSE(screen->webView()->isHidden());
    // Taken straight after enter(), before the test waits on the run loop; a wait here could let
    // the load end and the mark go.
    const auto asked = app.describeScreen();
    EXPECT_NE(asked.find("LumoraWebView"), std::string::npos) << asked;
    EXPECT_NE(asked.find("(loading)"), std::string::npos) << asked;
    // Waits on the web view and the activity indicator together, because the description below
    // must no longer carry the loading mark.
    ASSERT_TRUE(waitFor([&] { return loaded(); }));
    const auto shown = app.describeScreen();
    EXPECT_NE(shown.find("LumoraWebView \"" + address + "\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("(loading)"), std::string::npos) << shown;
    EXPECT_TRUE(screen->printButton()->isEnabled());
}

// The first part calls the screen's web view callbacks by hand, so each state can be checked
// between two events without depending on the browser's timing. The last part repeats the failure
// with a real load.
TEST_F(WebSourceTest, NextIsDisabledFromEveryStartUntilTheLoadEnds) {
    // What the web view tells the screen, in turn: each start disables Next,
    // a finished or failed load enables it; a frame's document changes
    // nothing.
    auto& view = *screen->webView();
    platform::UrlRequest page;
    page.url = site()->url("/rows?n=5");
    // A request whose URL equals its main document's URL is the page itself. The frame request
    // below names the same main document but a URL of its own, and that difference is what the
    // screen has to tell apart.
    page.mainDocumentUrl = page.url;
    platform::UrlRequest frame;
    frame.url = site()->url("/block?h=10");
    frame.mainDocumentUrl = page.url;
    const platform::Error refused{"URLErrorDomain", -1004, "refused"};
    const auto other = platform::WebViewNavigationType::Other;
    EXPECT_FALSE(screen->printButton()->isEnabled());
    // The second round matters for the start as well as for the failure: in round 0 Next is
    // already disabled beforehand, while in round 1 it is enabled, so only there does the start
    // visibly switch it off.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(screen->webViewShouldStartLoadWithRequestNavigationType(view, page, other));
        EXPECT_FALSE(screen->printButton()->isEnabled());
        EXPECT_TRUE(screen->activityIndicator()->isAnimating());
        if (round == 0) {
            screen->webViewDidFinishLoad(view);
        } else {
            screen->webViewDidFailLoadWithError(view, refused);
            EXPECT_TRUE(bannerShows("notification7"));
        }
        EXPECT_TRUE(screen->printButton()->isEnabled());
        EXPECT_FALSE(screen->activityIndicator()->isAnimating());
        // The frame is still allowed to load; only Next must stay as it was.
        EXPECT_TRUE(screen->webViewShouldStartLoadWithRequestNavigationType(view, frame, other));
        EXPECT_TRUE(screen->printButton()->isEnabled()) << "a frame's document";
    }

    // The same through the browser: a page that fails (nothing listens on
    // port 1) enables Next and shows the banner.
    enter("http://127.0.0.1:1/");
    // Next is still enabled from the rounds above, so waiting only for it to be enabled could
    // succeed at once on the old state. Seeing it go off first ties the second wait to this load.
    ASSERT_TRUE(waitFor([&] { return !screen->printButton()->isEnabled(); }));
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
}

TEST_F(WebSourceTest, AProtectedPageAsksOnceAndAWrongPairIsRefused) {
    // Requests are counted relative to this value, so the checks don't depend on where the site's
    // counter starts.
    const int before = site()->protectedRequests();
    load("/protected");
    ASSERT_TRUE(screen->authenticationAlert());
    const auto alert = screen->authenticationAlert();
    EXPECT_EQ(alert->title(), platform::localizedString("Authentication Required"));
    // The message names the host alone, without the port.
    EXPECT_EQ(alert->message(), "127.0.0.1");
    EXPECT_EQ(alert->alertViewStyle(), platform::AlertViewStyle::LoginAndPasswordInput);
    EXPECT_TRUE(screen->isAuthenticating());
    // The page's own request waits for the answer: nothing was asked twice.
    EXPECT_EQ(site()->protectedRequests(), before + 1);
    // The load stays open for as long as the question does, which is why load() also stops waiting
    // when the alert appears.
    EXPECT_TRUE(screen->webView()->isLoading());

    signIn("reader", "wrong");
    ASSERT_TRUE(waitFor([&] { return bannerShows("notification68"); }));
    EXPECT_FALSE(screen->authenticationAlert()) << "no second prompt for the refused pair";
    // One request met the challenge and one carried the wrong pair: from 0, the count goes to 1
    // and then 2. A third would mean the pair was tried again.
    EXPECT_EQ(site()->protectedRequests(), before + 2);
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    EXPECT_FALSE(screen->isAuthenticating());
    // The refused pair is not kept: the next visit asks again.
    EXPECT_FALSE(platform::UrlCredentialStorage::shared().defaultCredentialForProtectionSpace(
        {"http", "127.0.0.1", site()->port(), WebTestSite::kRealm, "basic"}));
}

TEST_F(WebSourceTest, TheRightPairShowsThePageAndIsKeptForItsPlaceAlone) {
    load("/protected");
    ASSERT_TRUE(screen->authenticationAlert());
    signIn(WebTestSite::kUser, WebTestSite::kPassword);
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    EXPECT_NE(pageText().find("protected page"), std::string::npos);
    EXPECT_FALSE(bannerShows("notification68"));
    // A kept pair is looked up by scheme, host, port, realm and method together. SetUp empties the
    // storage, so a pair found here comes from this sign-in.
    const platform::ProtectionSpace space{"http", "127.0.0.1", site()->port(), WebTestSite::kRealm, "basic"};
    auto kept = platform::UrlCredentialStorage::shared().defaultCredentialForProtectionSpace(space);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->user, WebTestSite::kUser);
    // Another realm, port or scheme of the same host is another place.
    for (auto other :
         {platform::ProtectionSpace{"http", "127.0.0.1", site()->port(), "Other", "basic"},
          platform::ProtectionSpace{"http", "127.0.0.1", site()->port() + 1, WebTestSite::kRealm, "basic"},
          platform::ProtectionSpace{"https", "127.0.0.1", site()->port(), WebTestSite::kRealm, "basic"}}) {
        EXPECT_FALSE(platform::UrlCredentialStorage::shared().defaultCredentialForProtectionSpace(other));
    }

    // A new screen (a new page of the browser) gets through without a prompt.
    stack->nav->popViewControllerAnimated(false);
    // The site keeps running on the same port, so the new screen's request falls in the same
    // protection space as the kept pair.
    open();
    load("/protected");
    // load() returns on either an enabled Next or a prompt, so this check tells the two apart.
    EXPECT_FALSE(screen->authenticationAlert());
    EXPECT_NE(pageText().find("protected page"), std::string::npos);
}

TEST_F(WebSourceTest, CancelSendsNoCredential) {
    load("/protected");
    ASSERT_TRUE(screen->authenticationAlert());
    // Counted once the alert is up, so the request that raised it is already included and any
    // increase would come from cancelling.
    const int before = site()->protectedRequests();
    ASSERT_EQ(ScreenInput::chooseAlertButton(platform::localizedString("Cancel")), InputResult::Done);
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    EXPECT_EQ(site()->protectedRequests(), before) << "nothing more was sent";
    EXPECT_NE(pageText().find("Not signed in"), std::string::npos) << "the server's refusal shows";
    EXPECT_FALSE(bannerShows("notification68"));
    EXPECT_FALSE(platform::UrlCredentialStorage::shared().defaultCredentialForProtectionSpace(
        {"http", "127.0.0.1", site()->port(), WebTestSite::kRealm, "basic"}));
}

TEST_F(WebSourceTest, LeavingWhileAskedCancelsTheSignIn) {
    load("/protected");
    ASSERT_TRUE(screen->authenticationAlert());
    // The alert and the web view are fetched before the pop, so both can still be asked about
    // their state once the screen has left the stack.
    auto alert = screen->authenticationAlert();
    auto view = screen->webView();
    const int asked = site()->protectedRequests();
    stack->nav->popViewControllerAnimated(false);
    // Gives work queued by the pop a turn before the alert is checked.
    platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(alert->isShowing());
    EXPECT_FALSE(platform::Application::sharedApplication().topAlert());
    // The page's request is answered (with nothing): its load ends.
    ASSERT_TRUE(waitFor([&] { return !view->isLoading(); }));
    EXPECT_EQ(site()->protectedRequests(), asked) << "no credential went";
}

TEST_F(WebSourceTest, AFormIsPostedOnce) {
    load("/form");
    const int before = site()->formPosts();
    // Clicked after the script's answer: the post's navigation waits for
    // this thread.
    screen->webView()->stringByEvaluatingJavaScriptFromString(
        "setTimeout(function () { document.getElementById('send').click(); }, 0)");
    // The form page left Next enabled, so the post's start has to be seen before its end can be
    // waited for.
    ASSERT_TRUE(waitFor([&] { return !screen->printButton()->isEnabled(); }));
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    // The answer page prints the site's own count: with 0 posts before, it must read "posts 1".
    // The counter is then checked directly, which also catches a post sent after that page was
    // made.
    EXPECT_NE(pageText().find("posts " + std::to_string(before + 1)), std::string::npos);
    EXPECT_EQ(site()->formPosts(), before + 1);
}

TEST_F(WebSourceTest, NextHandsOnePdfItemNamedForTheBrowser) {
    // 25 rows of height 100 make a page 2500 high, the figure used in the page count below.
    load("/rows?n=25&h=100");
    ASSERT_TRUE(screen->printButton()->isEnabled());
    screen->edit();
    EXPECT_TRUE(screen->activityView()->isShowing());
    EXPECT_TRUE(screen->webBackgroundView()->isHidden());
    // edit() returns before the PDF is ready. The fixture's watcher records the hand-off while the
    // run loop turns.
    ASSERT_TRUE(waitFor([&] { return !handOffs.empty(); }));
    ASSERT_EQ(handOffs.size(), 1u);
    EXPECT_EQ(handOffs[0].source, "BROWSER");
    ASSERT_EQ(handOffs[0].items.size(), 1u);
    const auto& item = *handOffs[0].items[0];
    EXPECT_EQ(item.fileName(), "webContent.pdf");
    EXPECT_EQ(item.type(), PrintableContentType::PDF);
    // The item carries no bytes of its own; the document is reached through its file URL.
    EXPECT_FALSE(item.data());
    EXPECT_FALSE(item.shouldRenderOnServer());
    EXPECT_EQ(item.url().filename(), "output.pdf") << "the stored file keeps the renderer's name";
    // Two levels up is the print folder, so the file sits in a subfolder of it rather than
    // directly inside.
    EXPECT_EQ(item.url().parent_path().parent_path(), JobFolders::printFolder());
    auto pdf = platform::PdfDocument::open(item.url());
    ASSERT_TRUE(pdf);
    const auto frame = screen->webView()->frame().size;
    const int sheetContent = static_cast<int>(frame.height);
    // Division rounded up, as a partly filled last sheet still counts. With a frame 600 high,
    // (2500 + 599) / 600 gives 5: four full sheets hold 2400 and the fifth takes the remaining
    // 100.
    EXPECT_EQ(pdf->pageCount(), (2500 + sheetContent - 1) / sheetContent);
    // Each sheet is the web view's frame plus 10 in both directions, while the count above divides
    // by the frame height alone, so the extra is margin and holds no content.
    EXPECT_NEAR(pdf->pageSize(0).width, frame.width + 10, 0.5);
    EXPECT_NEAR(pdf->pageSize(0).height, frame.height + 10, 0.5);
    EXPECT_FALSE(screen->activityView()->isShowing());
    EXPECT_FALSE(screen->webBackgroundView()->isHidden());
    // The fixture swaps the printer selection for a plain view controller, so the test can only
    // tell that something else is now on top.
    EXPECT_NE(stack->nav->topViewController(), screen) << "the printer selection opened";
}

}  // namespace
}  // namespace lumora::test
