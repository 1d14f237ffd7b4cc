// The step's own rules: which page requests end it and how, which are
// refused, the cookies it stores, its alerts and its one end.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Net/Cookie.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/ScreenInput.h"
#include "tests/checkout/CheckoutFixture.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {
namespace {

using platform::UrlRequest;
using platform::WebViewNavigationType;

// Plain pages on the checkout pages' server, each showing its path.
class CheckoutStepTest : public CheckoutScreenTest {
protected:
    // Hides the base's function of the same name, so it has to call that one itself, and first:
    // `pages` does not exist until it has run. The route answers the paths under `/t/`, which lets
    // a test make up a page by naming it.
    static void SetUpTestSuite() {
        CheckoutScreenTest::SetUpTestSuite();
        pages->addRoute("GET", "/t/", [](const SimRequest& r, CloudState&) {
            return SimReply::raw(200, "<html><body><p id=heading>" + xmlEscape(r.path) + "</p></body></html>",
                                 "text/html; charset=utf-8");
        });
    }

    // The step made and its view loaded (its page requested), not shown.
    std::shared_ptr<JobFinalizeWebViewController> loadedStep(
        const std::string& url, std::optional<std::string> cookies = std::nullopt) {
        // Asking for the view is what loads it and starts the page's request. The step is on no
        // navigation stack here, so these tests see its decisions and reports without any pop.
        auto step = makeStep(url, std::move(cookies));
        if (step) step->view();
        return step;
    }
    // Runs what is already due without waiting in real time. Several turns are made so that work
    // queued by an earlier turn gets its chance too.
    static void turns() {
        for (int i = 0; i < 3; ++i) platform::RunLoop::main().runFor(platform::Duration::zero());
    }
    // A top-level navigation the page starts itself.
    static void go(JobFinalizeWebViewController& step, const std::string& url) {
        // The address is pasted between single quotes in the script, so it must not contain one.
        step.aWebView()->stringByEvaluatingJavaScriptFromString("location.href = '" + url + "'");
    }
    // The logged path has no query, so callers pass `/t/failed` and not `/t/failed?QP_ERROR:card`.
    static bool wasRequested(CloudSimulator& server, const std::string& path) {
        for (const auto& r : server.requests()) {
            if (r.path == path) return true;
        }
        return false;
    }
};

// A loopback port nobody listens on.
int checkoutClosedPort() {
    // The address is bound with port 0, which makes the system pick a free port. getsockname then
    // tells which one, and the socket is closed without ever listening, so a connection to that
    // port is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Goes in as the room available and comes back as the size written, which is why it is a
    // variable.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The port is stored in network byte order and has to be turned round before it is put in an
    // address.
    return ntohs(a.sin_port);
}

// Whose document a request is, as the web view tells it.
enum class CheckoutDocument { Itself, ThePage, Unknown };

struct CheckoutRequestCase {
    const char* name;
    std::string url;
    CheckoutDocument document;
    // The answer expected from the step: true lets the browser go on with the request. A marker
    // that ends the step is also refused, so false alone does not mean the step has ended.
    bool loaded;
    std::optional<bool> endsWithSuccess;  // nothing: the step goes on
};

// Puts each request to the step's delegate method directly, so that addresses and document
// relations a browser would hardly produce can be tried as well. The table pairs the immediate
// answer with the end, if any, that follows once the loop has turned.
TEST_F(CheckoutStepTest, MarkersCountInOrderAndOnlyInTheCheckoutPagesOwnTopLevelRequests) {
    const std::string page = pagesUrl("/t/plain");
    const std::string httpHost = "http://127.0.0.1:" + std::to_string(pages->port());
    // Same host, other port. Nothing is sent there, since only the step's answer is asked for; the
    // case shows that the port counts as part of the page's origin.
    const std::string otherPort = "https://127.0.0.1:" + std::to_string(cloud->port());
    const CheckoutRequestCase cases[] = {
        {"done in the query", pagesUrl("/t/x?QP_DONE:DONE"), CheckoutDocument::Itself, false, true},
        {"done in the path", pagesUrl("/t/QP_DONE:DONE"), CheckoutDocument::Itself, false, true},
        {"back", pagesUrl("/t/QP_BACK:x"), CheckoutDocument::Itself, false, false},
        {"error", pagesUrl("/t/x?QP_ERROR:42"), CheckoutDocument::Itself, false, false},
        {"cancel", pagesUrl("/t/QP_CANCEL:"), CheckoutDocument::Itself, false, false},
        {"error is looked for before done", pagesUrl("/t/x?QP_DONE:DONE&QP_ERROR:1"),
         CheckoutDocument::Itself, false, false},
        {"back is looked for before done", pagesUrl("/t/QP_DONE:DONE/QP_BACK:"), CheckoutDocument::Itself,
         false, false},
        {"done with another word is a page", pagesUrl("/t/x?QP_DONE:LATER"), CheckoutDocument::Itself, true,
         std::nullopt},
        {"no marker", pagesUrl("/t/next"), CheckoutDocument::Itself, true, std::nullopt},
        {"a frame's marker", pagesUrl("/t/inner?QP_DONE:DONE"), CheckoutDocument::ThePage, false,
         std::nullopt},
        {"a marker whose document is not known", pagesUrl("/t/x?QP_DONE:DONE"), CheckoutDocument::Unknown,
         false, std::nullopt},
        {"another host's marker", pagesUrl("/t/x?QP_DONE:DONE", "localhost"), CheckoutDocument::Itself, false,
         std::nullopt},
        {"another port's marker", otherPort + "/t/x?QP_DONE:DONE", CheckoutDocument::Itself, false,
         std::nullopt},
        {"a marker over http", httpHost + "/t/x?QP_DONE:DONE", CheckoutDocument::Itself, false, std::nullopt},
        {"a page over http", httpHost + "/t/next", CheckoutDocument::Itself, false, std::nullopt},
        {"not a web address", "about:blank", CheckoutDocument::Itself, false, std::nullopt},
        {"another https host's page", pagesUrl("/t/next", "localhost"), CheckoutDocument::Itself, true,
         std::nullopt},
        // What a frame may load is the browser's own business (it blocks
        // plain http inside an https page itself).
        {"a frame over http", httpHost + "/t/inner", CheckoutDocument::ThePage, true, std::nullopt},
        {"no address", "", CheckoutDocument::Unknown, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcomes->told.clear();
        // A new step for each case, because one that has ended refuses whatever comes next and
        // would spoil the cases after it.
        auto step = loadedStep(page);
        ASSERT_TRUE(step);
        UrlRequest request;
        request.url = c.url;
        // A request is top-level when it is its own main document. A frame's request names the
        // page around it instead, and an empty address stands for a web view that could not tell.
        request.mainDocumentUrl = c.document == CheckoutDocument::Itself    ? c.url
                                  : c.document == CheckoutDocument::ThePage ? page
                                                                            : "";
        EXPECT_EQ(step->webViewShouldStartLoadWithRequestNavigationType(*step->aWebView(), request,
                                                                        WebViewNavigationType::LinkClicked),
                  c.loaded);
        EXPECT_TRUE(outcomes->told.empty()) << "the end is queued, never inside the call";
        turns();
        // Tests whether an end is expected at all, not its value. The "back" case holds false and
        // still comes in here, to check that one report without success was made.
        if (c.endsWithSuccess) {
            ASSERT_EQ(outcomes->told.size(), 1u);
            EXPECT_EQ(outcomes->told[0].success, *c.endsWithSuccess);
            EXPECT_TRUE(step->hasEnded());
        } else {
            EXPECT_TRUE(outcomes->told.empty());
            EXPECT_FALSE(step->hasEnded());
        }
    }
}

// Sends a success, a cancel marker, a call to cancel and an ordinary page in one go, before the
// loop turns. The first end is then still queued, so the step must already remember it in order to
// ignore the rest.
TEST_F(CheckoutStepTest, OnlyTheFirstEndCountsAndNothingLoadsAfterIt) {
    auto job = std::make_shared<JobInfo>();
    auto step = makeStep(pagesUrl("/t/plain"), std::nullopt, job);
    ASSERT_TRUE(step);
    nav->pushViewController(step, false);
    const auto request = [&](const std::string& url) {
        UrlRequest r;
        r.url = url;
        // Naming itself as the main document makes this a top-level request, the kind whose
        // markers count.
        r.mainDocumentUrl = url;
        return step->webViewShouldStartLoadWithRequestNavigationType(*step->aWebView(), r,
                                                                     WebViewNavigationType::Other);
    };
    // Done comes first on purpose: if a later end could replace it, the report below would say
    // false.
    EXPECT_FALSE(request(pagesUrl("/t/QP_DONE:DONE")));
    EXPECT_FALSE(request(pagesUrl("/t/QP_CANCEL:")));
    step->cancel();
    EXPECT_FALSE(request(pagesUrl("/t/next"))) << "an ordinary page after the end";
    turns();
    ASSERT_EQ(outcomes->told.size(), 1u);
    EXPECT_TRUE(outcomes->told[0].success);
    EXPECT_EQ(outcomes->told[0].job, job);
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_FALSE(nav->isNavigationBarHidden());
}

// Stands between a web view and the step: notes each request the browser
// asks about and the step's answer.
class CheckoutRequestSpy : public platform::WebViewDelegate {
public:
    explicit CheckoutRequestSpy(std::shared_ptr<JobFinalizeWebViewController> step)
        : step_(std::move(step)) {}
    bool webViewShouldStartLoadWithRequestNavigationType(platform::WebView& view, const UrlRequest& request,
                                                         WebViewNavigationType type) override {
        // The step is asked exactly once per request, since asking may end it. The answer is noted
        // and passed on unchanged, so the browser behaves as it would without the spy.
        const bool answer = step_->webViewShouldStartLoadWithRequestNavigationType(view, request, type);
        answers[request.url] = answer;
        return answer;
    }
    // The load events are passed on as well, because the step shows and hides its loading
    // indicator from them.
    void webViewDidStartLoad(platform::WebView& view) override { step_->webViewDidStartLoad(view); }
    void webViewDidFinishLoad(platform::WebView& view) override { step_->webViewDidFinishLoad(view); }
    void webViewDidFailLoadWithError(platform::WebView& view, const platform::Error& error) override {
        step_->webViewDidFailLoadWithError(view, error);
    }
    // Keyed by the full address, query included. A repeated request for the same address
    // overwrites the earlier answer.
    std::map<std::string, bool> answers;

private:
    std::shared_ptr<JobFinalizeWebViewController> step_;
};

// The same rules as in the table, this time with requests chromium makes itself. Three refused
// attempts run on one page, which has to survive them, and the page's own marker then ends the
// step.
TEST_F(CheckoutStepTest, InARealPageOnlyItsOwnTopLevelMarkerEndsTheStep) {
    auto step = pushStep(pagesUrl("/t/plain"), std::nullopt);
    ASSERT_TRUE(step);
    ASSERT_TRUE(waitForPage(*step, pagesUrl("/t/plain")));
    // Put in after the page has loaded, so the notes hold only what the scripts below set off.
    auto spy = std::make_shared<CheckoutRequestSpy>(step);
    step->aWebView()->setDelegate(spy);

    struct Attempt {
        const char* name;
        std::string script;
        std::string url;
        CloudSimulator* server;
        std::string path;
    };
    const std::string frame = pagesUrl("/t/inner?QP_DONE:DONE");
    const std::string elsewhere = pagesUrl("/t/elsewhere?QP_DONE:DONE", "localhost");
    // Aimed at the cloud's simulator because it speaks plain HTTP: a request let through by
    // mistake would show up in its log.
    const std::string http = "http://127.0.0.1:" + std::to_string(cloud->port()) + "/t/x";
    const Attempt attempts[] = {
        {"a frame of the page",
         "var f = document.createElement('iframe'); f.src = '" + frame + "'; document.body.appendChild(f);",
         frame, pages.get(), "/t/inner"},
        {"the page to another host", "location.href = '" + elsewhere + "'", elsewhere, pages.get(),
         "/t/elsewhere"},
        {"the page to http", "location.href = '" + http + "'", http, cloud.get(), "/t/x"},
    };
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.name);
        step->aWebView()->stringByEvaluatingJavaScriptFromString(a.script);
        // The script only starts the navigation. The browser asks about it later, so the note of
        // that address is the event to wait for.
        ASSERT_TRUE(waitFor([&] { return spy->answers.count(a.url) == 1; }));
        EXPECT_FALSE(spy->answers[a.url]);
        // A refusal leaves no event to wait for. The 100 ms give a request that slipped through
        // the time to reach the server's log.
        platform::RunLoop::main().runFor(platform::milliseconds(100));
        EXPECT_FALSE(wasRequested(*a.server, a.path));
        EXPECT_TRUE(outcomes->told.empty());
        EXPECT_FALSE(step->hasEnded());
        EXPECT_EQ(nav->topViewController(), step);
    }

    const std::string failed = pagesUrl("/t/failed?QP_ERROR:card");
    go(*step, failed);
    ASSERT_TRUE(waitFor([&] { return !outcomes->told.empty(); }));
    EXPECT_FALSE(spy->answers[failed]);
    EXPECT_FALSE(outcomes->told[0].success);
    EXPECT_FALSE(wasRequested(*pages, "/t/failed"));
    EXPECT_EQ(nav->topViewController(), root);
}

// Four addresses that are not HTTPS: plain http, an empty one, a script and ftp. Each must lead to
// an alert with Cancel alone, with no request sent and no cookie changed, and Cancel must end the
// step after a short delay.
TEST_F(CheckoutStepTest, ThePageIsRequestedOverHttpsOnlyAndCancelEndsAFifthOfASecondLater) {
    // With this clock the delay after Cancel passes only when the test advances it, so it can be
    // checked to the millisecond.
    ScopedManualClock manual(false);
    const std::string host = "127.0.0.1";
    // A cookie on the very host the http address names. Had the step done its cookie work, this
    // one would be gone and `session` would be in its place.
    platform::Cookie kept;
    kept.name = "kept";
    kept.value = "1";
    kept.domain = host;
    for (const std::string& url :
         {"http://" + host + ":" + std::to_string(cloud->port()) + "/checkout/J1", std::string(),
          std::string("javascript:alert(1)"), "ftp://" + host + "/checkout/J1"}) {
        SCOPED_TRACE(url);
        outcomes->told.clear();
        cloud->clearLog();
        platform::CookieStore::shared().setCookie(kept);
        auto step = pushStep(url, "session=1");
        ASSERT_TRUE(step);
        // A whole second goes by first, so that a request the step had merely put off would show
        // in the checks below.
        manual.clock().advance(platform::seconds(1));
        platform::RunLoop::main().runFor(platform::Duration::zero());

        EXPECT_TRUE(step->aWebView()->request().url.empty()) << "nothing was asked of the web view";
        EXPECT_TRUE(cloud->requests().empty());
        const auto cookies = platform::CookieStore::shared().allCookies();
        ASSERT_EQ(cookies.size(), 1u) << "no cookie work for a page that is not opened";
        EXPECT_EQ(cookies[0].name, "kept");

        auto alert = step->alert();
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->isShowing());
        EXPECT_EQ(alert->title(), "Warning");
        EXPECT_EQ(alert->message(), platform::localizedString("checkoutNotSecure"));
        ASSERT_EQ(alert->numberOfButtons(), 1) << "retrying cannot help";
        EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Cancel");

        ASSERT_TRUE(alert->clickButtonAtIndex(alert->cancelButtonIndex()));
        // The delay is pinned from both sides: 99 ms after the click the step is still on top and
        // nobody has been told, and one more millisecond, 100 ms in all, brings the report and the
        // pop.
        manual.clock().advance(platform::milliseconds(99));
        turns();
        EXPECT_TRUE(outcomes->told.empty());
        EXPECT_EQ(nav->topViewController(), step);
        manual.clock().advance(platform::milliseconds(1));
        turns();
        ASSERT_EQ(outcomes->told.size(), 1u);
        EXPECT_FALSE(outcomes->told[0].success);
        EXPECT_EQ(nav->topViewController(), root);
        EXPECT_FALSE(nav->isNavigationBarHidden());
    }
}

TEST_F(CheckoutStepTest, AFailedLoadOffersRetryUntilThePersonCancels) {
    // Nothing listens on this port, so the load fails by a refused connection and no simulator has
    // to be set up for it.
    auto step =
        pushStep("https://127.0.0.1:" + std::to_string(checkoutClosedPort()) + "/checkout/J1", std::nullopt);
    ASSERT_TRUE(step);
    ASSERT_TRUE(waitFor([&] { return step->alert() != nullptr; }));
    auto first = step->alert();
    EXPECT_EQ(first->title(), "Warning");
    EXPECT_EQ(first->message(), platform::localizedString("notification9"));
    ASSERT_EQ(first->numberOfButtons(), 2);
    EXPECT_EQ(first->buttonTitleAtIndex(first->cancelButtonIndex()), "Cancel");
    const int retry = first->indexOfButtonTitled("Retry");
    // -1 is the answer for a title no button has; it must not be passed on as an index.
    ASSERT_NE(retry, -1);
    EXPECT_NE(retry, first->cancelButtonIndex());
    EXPECT_TRUE(step->activityView()->isHidden());
    EXPECT_FALSE(platform::Application::sharedApplication().isNetworkActivityIndicatorVisible());

    // Retry asks again, fails again and asks the person again.
    ASSERT_TRUE(first->clickButtonAtIndex(retry));
    // This wait works only because a click empties alert(). If the old alert were still there the
    // wait would end at once, which the comparison with `first` below would show.
    ASSERT_TRUE(waitFor([&] { return step->alert() != nullptr; }));
    auto second = step->alert();
    EXPECT_NE(second, first);
    EXPECT_TRUE(outcomes->told.empty()) << "a failure is not an outcome";

    ASSERT_TRUE(second->clickButtonAtIndex(second->cancelButtonIndex()));
    // This test runs in real time, so the delay after Cancel is waited out and not advanced.
    ASSERT_TRUE(waitFor([&] { return !outcomes->told.empty(); }));
    ASSERT_EQ(outcomes->told.size(), 1u);
    EXPECT_FALSE(outcomes->told[0].success);
    EXPECT_EQ(nav->topViewController(), root);
}

// Calls the load events by hand, so the state during a load can be looked at for as long as
// needed, without racing a real page.
TEST_F(CheckoutStepTest, TheLoadingIndicatorCoversThePageButNeverCancel) {
    auto step = loadedStep(pagesUrl("/t/plain"));
    ASSERT_TRUE(step);
    auto& web = *step->aWebView();
    // A view's position among its siblings, where a higher index lies in front. A view that is not
    // a direct child gives -1.
    const auto place = [&](const platform::View* v) {
        const auto& subs = step->view()->subviews();
        for (std::size_t i = 0; i < subs.size(); ++i) {
            if (subs[i].get() == v) return static_cast<int>(i);
        }
        return -1;
    };
    auto& app = platform::Application::sharedApplication();
    step->webViewDidStartLoad(web);
    EXPECT_FALSE(step->activityView()->isHidden());
    EXPECT_GT(place(step->activityView().get()), place(&web));
    // Cancel sits inside a container, so it is the container's place that is compared. It must be
    // in front of the indicator, or a covered button could not be tapped during a load.
    EXPECT_GT(place(step->cancelButton()->superview()), place(step->activityView().get()));
    EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
    EXPECT_EQ(step->activityView()->frame().size, step->view()->bounds().size);

    step->webViewDidFinishLoad(web);
    EXPECT_TRUE(step->activityView()->isHidden());
    // After the load the indicator is not just hidden but moved behind all its siblings, to index
    // 0.
    EXPECT_EQ(place(step->activityView().get()), 0);
    EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
}

TEST_F(CheckoutStepTest, APageThatNeverAnswersStillLeavesCancel) {
    // Scripted before the step is pushed, since the push sends the request that has to stall.
    pages->scriptFault("/t/stalled", SimFault::stalling());
    auto step = pushStep(pagesUrl("/t/stalled"), std::nullopt);
    ASSERT_TRUE(step);
    ASSERT_TRUE(waitFor([&] { return !step->activityView()->isHidden(); }));
    // The indicator shows that the load has begun, the stalled count that the request has reached
    // the server. With both true, Cancel is tapped in the middle of a load.
    ASSERT_TRUE(waitFor([&] { return pages->stalledCount() == 1; }));
    // The tap goes through the screen by the button's title and not to the button object, so it
    // succeeds only if the person could reach it too.
    EXPECT_EQ(platform::ScreenInput::tap("Cancel"), platform::InputResult::Done);
    ASSERT_TRUE(waitFor([&] { return !outcomes->told.empty(); }));
    EXPECT_FALSE(outcomes->told[0].success);
    EXPECT_EQ(nav->topViewController(), root);
    // The load did not finish, so no finish event could switch this off; ending the step has to do
    // it.
    EXPECT_FALSE(platform::Application::sharedApplication().isNetworkActivityIndicatorVisible());
    // The server outlives this test, so the request it is holding is let go before the next test
    // uses it.
    pages->releaseStalls();
}

// Unlike cancel, back makes no report, and it leaves the navigation bar as the step had it:
// hidden.
TEST_F(CheckoutStepTest, BackLeavesWithoutTellingAnyoneOrShowingTheBar) {
    auto step = pushStep(pagesUrl("/t/plain"), std::nullopt);
    ASSERT_TRUE(step);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    step->back();
    turns();
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(outcomes->told.empty());
}

// The stored cookies by name.
std::map<std::string, platform::Cookie> checkoutCookiesByName() {
    // The map keeps the names sorted, and the expected lists below are written in that order. Of
    // two cookies with one name, the one listed later by the store stays.
    std::map<std::string, platform::Cookie> byName;
    for (auto& c : platform::CookieStore::shared().allCookies()) byName[c.name] = c;
    return byName;
}

// Looks at the cookie store right after the view has loaded, so the cookie work has to be done by
// then; whether the page can be reached plays no part.
TEST_F(CheckoutStepTest, TheJobsCookiesReplaceTheHostsAndStayOnIt) {
    const std::string host = "pay.example.test";
    const std::string page = "https://" + host + "/checkout/J1";
    // Puts the store back to the same five cookies before each case. They differ in how they
    // relate to the page's host: its own, a subdomain's, one with no domain, the parent domain's
    // and a stranger's.
    const auto storeBefore = [&] {
        auto& store = platform::CookieStore::shared();
        store.deleteAllCookies();
        const auto add = [&](const char* name, const std::string& domain, bool hostOnly) {
            platform::Cookie c;
            c.name = name;
            c.value = "before";
            c.domain = domain;
            c.hostOnly = hostOnly;
            store.setCookie(c);
        };
        add("old", host, true);
        add("sub", "eu." + host, true);
        add("nodomain", "", true);
        // The one cookie that is not host-only. It would be sent to the page's host as well, yet
        // it belongs to the wider domain and has to survive the clearing.
        add("parent", "example.test", false);
        add("other", "other.test", true);
    };
    struct Case {
        const char* name;
        std::string url;
        std::optional<std::string> cookies;
        std::vector<std::string> names;
    };
    // In the last case `s` names a parent domain that covers the host and is stored, but for the
    // host only. `u` names a domain that does not cover it and is dropped. `t` comes twice and
    // keeps 5. The comma in `v`'s date looks like the start of a new cookie and must not be taken
    // for one. With the two untouched cookies that leaves other, parent, s, t and v.
    const Case cases[] = {
        {"no cookie text: nothing is touched",
         page,
         std::nullopt,
         {"nodomain", "old", "other", "parent", "sub"}},
        {"an empty text: the host's cookies go", page, "", {"other", "parent"}},
        {"a page over http gets no cookie work",
         "http://" + host + "/checkout/J1",
         "s=1",
         {"nodomain", "old", "other", "parent", "sub"}},
        {"the job's cookies",
         page,
         "s=1; Domain=example.test; Path=/, t=2, u=3; Domain=elsewhere.test, "
         "v=4; Path=/; Expires=Wed, 21 Oct 2037 07:28:00 GMT, t=5",
         {"other", "parent", "s", "t", "v"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeBefore();
        auto step = loadedStep(c.url, c.cookies);
        ASSERT_TRUE(step);
        const auto stored = checkoutCookiesByName();
        std::vector<std::string> names;
        for (const auto& [name, cookie] : stored) names.push_back(name);
        EXPECT_EQ(names, c.names);
        for (const char* kept : {"parent", "other"}) EXPECT_EQ(stored.at(kept).value, "before");
        for (const char* job : {"s", "t", "v"}) {
            // Only the last case stores the job's cookies; the others have nothing to check here.
            if (!stored.count(job)) continue;
            const auto& cookie = stored.at(job);
            EXPECT_EQ(cookie.domain, host) << job;
            EXPECT_TRUE(cookie.hostOnly) << job << ": never a wider domain";
            EXPECT_TRUE(cookie.secure) << job << ": never in clear";
        }
        if (stored.count("t")) {
            EXPECT_EQ(stored.at("t").value, "5") << "a later cookie of the same name replaces the earlier";
            // `t` gives no path, so it gets the page's own up to the last slash: `/checkout/J1`
            // becomes `/checkout`. `s` states `/` and keeps it.
            EXPECT_EQ(stored.at("t").path, "/checkout");
            EXPECT_EQ(stored.at("s").path, "/");
            // The date cut at its comma is mended by the entry after it.
            ASSERT_TRUE(stored.at("v").expires);
            // A date cut off at "Wed" could not give a time in the future, so this shows that both
            // halves were joined before parsing.
            EXPECT_GT(*stored.at("v").expires, platform::Runtime::wallNow());
        }
    }
}

}  // namespace
}  // namespace lumora::test
