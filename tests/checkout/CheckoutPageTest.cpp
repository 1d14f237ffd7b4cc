// The simulated service's checkout page in a real headless chromium: the
// job the cloud makes names its page and cookies, the step opens it with
// the job's session, and the page's own buttons and links end the step.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <regex>
#include <string>

#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/Control.h"
#include "Simulator/CheckoutRoutes.h"
#include "tests/checkout/CheckoutFixture.h"

namespace lumora::test {

using namespace lumora::sim;
namespace {

// A job's "FIN" entry as the cloud's reply states it.
struct CheckoutEntry {
    // The text of the job element's id attribute. The tests build the page's path from it and look
    // it up among the confirmed jobs.
    std::string jobId;
    std::string releaseType;
    // Address and cookies stand in XML attributes, so both are unescaped before they are stored
    // here. An `&` in a query would otherwise reach the browser as `&amp;`.
    std::string url;
    std::string cookies;
    std::string label;
};

// Undoes the five predefined XML entities, one entity at a time over the whole text. `&amp;` has
// to come last: `&amp;lt;` then ends as `&lt;`, while decoding it first would leave a `&lt;` for a
// later pass to turn into `<`.
std::string checkoutXmlText(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        // The search resumes one character on, past the character just put in, so a result is not
        // decoded twice: `&amp;amp;` becomes `&amp;` and stays so.
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), plain);
    }
    return text;
}

// Creates a job at the checkout partner's printer, as the application does,
// and reads the reply's release.
std::optional<CheckoutEntry> createCheckoutJob(CloudSimulator& cloud) {
    httplib::Client client("127.0.0.1", cloud.port());
    const std::string path = std::string(kSampleCheckoutServicePath) + "/job/" + kSampleCheckoutDirectoryId +
                             "/" + kSampleCheckoutServiceId;
    // The form body is percent-encoded by hand: `%22a.pdf%22%2F10` stands for `"a.pdf"/10`.
    auto reply = client.Put(path, "timestamp=1700000000000&delivery=1&filenames=%22a.pdf%22%2F10",
                            "application/x-www-form-urlencoded");
    // A request that got no response gives an empty result, so that is tested before the status is
    // read.
    if (!reply || reply->status != 200) return std::nullopt;
    static const std::regex job(R"re(<job id="([^"]*)")re");
    static const std::regex type(R"re(<release><type id="([0-9]+)">)re");
    static const std::regex entry(R"re(<entry type="FIN" url="([^"]*)" cookies="([^"]*)">([^<]*)</entry>)re");
    std::smatch j, t, e;
    // All three patterns must match, or the caller gets nothing and its ASSERT stops the test. The
    // matches point into the reply's body, so their text is copied into the entry while the reply
    // is still alive.
    if (!std::regex_search(reply->body, j, job) || !std::regex_search(reply->body, t, type) ||
        !std::regex_search(reply->body, e, entry))
        return std::nullopt;
    return CheckoutEntry{j[1], t[1], checkoutXmlText(e[1]), checkoutXmlText(e[2]), checkoutXmlText(e[3])};
}

using CheckoutPageTest = CheckoutScreenTest;

// Checks the cloud's reply alone; no step is made and no page is opened. The other tests here that
// create a job rely on the address and cookies it hands out.
TEST_F(CheckoutPageTest, TheServicesJobNamesAnHttpsPageWithItsSessionCookie) {
    const auto entry = createCheckoutJob(*cloud);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->releaseType, "6");
    EXPECT_EQ(entry->url, pagesUrl(checkoutPagePath(entry->jobId)));
    EXPECT_EQ(entry->label, kSampleCheckoutLabel);
    EXPECT_NE(entry->cookies.find(std::string(kCheckoutSessionCookie) + "="), std::string::npos);
    // The date's comma is the split the cookie parser has to mend.
    EXPECT_NE(entry->cookies.find("Expires=Wed, "), std::string::npos);
}

// Follows a payment from the tap to the delegate: the page opens with the job's session, the
// button is tapped, the step reports success and leaves the stack, and the pages' server has the
// job as confirmed.
TEST_F(CheckoutPageTest, PayingOnThePageEndsTheStepWithSuccessOnce) {
    const auto entry = createCheckoutJob(*cloud);
    ASSERT_TRUE(entry);
    // An empty job is enough, since the test only compares pointers: the delegate must be given
    // this very object.
    auto job = std::make_shared<JobInfo>();
    auto step = pushStep(entry->url, entry->cookies, job, entry->label);
    ASSERT_TRUE(step);
    ASSERT_FALSE(step->interfaceError());
    EXPECT_EQ(step->title(), kSampleCheckoutLabel);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(step->navigationItem().hidesBackButton);
    ASSERT_TRUE(waitForPage(*step, entry->url));
    EXPECT_EQ(pageText(*step, "heading"), "Pay for job " + entry->jobId) << "the session cookie arrived";
    EXPECT_FALSE(platform::Application::sharedApplication().isNetworkActivityIndicatorVisible());

    // The button fills the page's top.
    ASSERT_TRUE(step->aWebView()->tapAtPoint(platform::Point{160, 100}));
    ASSERT_TRUE(waitFor([&] { return !outcomes->told.empty(); }));
    // The first report has ended the wait above. The loop turns for another 200 ms so that a
    // second report would have time to arrive and be counted.
    platform::RunLoop::main().runFor(platform::milliseconds(200));
    ASSERT_EQ(outcomes->told.size(), 1u);
    EXPECT_TRUE(outcomes->told[0].success);
    EXPECT_EQ(outcomes->told[0].job, job);
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_FALSE(nav->isNavigationBarHidden());
    {
        // The simulator's state is shared with the code that serves its requests, so it is read
        // under its mutex, and the block lets go of the lock before the log is read.
        std::lock_guard lock(pages->state().mutex);
        EXPECT_EQ(pages->state().checkoutPages.confirmedJobs, std::vector<std::string>{entry->jobId});
    }
    // These paths carry their queries, so a marker is found in either part. The step has to
    // recognise the marker's address and refuse the load before the browser sends anything.
    for (const auto& path : pagePaths())
        EXPECT_EQ(path.find("QP_"), std::string::npos) << "the marker's address is never requested: " << path;

    // Nothing the page or the person does afterwards tells the delegate again.
    step->cancel();
    platform::RunLoop::main().runFor(platform::milliseconds(50));
    EXPECT_EQ(outcomes->told.size(), 1u);
}

// Each link gets its own job and its own step on the same stack. The second pass also shows that
// the first left the stack fit for another push.
TEST_F(CheckoutPageTest, ThePagesBackAndCancelLinksEndTheStepWithoutSuccess) {
    for (const char* link : {"back", "cancel"}) {
        SCOPED_TRACE(link);
        // The recorder is shared by both passes. With the first report still in it, the second
        // wait would be over at once.
        outcomes->told.clear();
        const auto entry = createCheckoutJob(*cloud);
        ASSERT_TRUE(entry);
        auto step = pushStep(entry->url, entry->cookies);
        ASSERT_TRUE(waitForPage(*step, entry->url));
        step->aWebView()->stringByEvaluatingJavaScriptFromString("document.getElementById('" +
                                                                 std::string(link) + "').click()");
        ASSERT_TRUE(waitFor([&] { return !outcomes->told.empty(); }));
        ASSERT_EQ(outcomes->told.size(), 1u);
        EXPECT_FALSE(outcomes->told[0].success);
        EXPECT_FALSE(outcomes->told[0].job) << "the job detail screen hands no job over";
        EXPECT_EQ(nav->topViewController(), root);
        // Held to the end of the pass, because `confirmed` is a reference into the guarded state
        // and not a copy.
        std::lock_guard lock(pages->state().mutex);
        const auto& confirmed = pages->state().checkoutPages.confirmedJobs;
        EXPECT_EQ(std::find(confirmed.begin(), confirmed.end(), entry->jobId), confirmed.end());
    }
}

TEST_F(CheckoutPageTest, TheJobsCookiesGoToThePagesHostAlone) {
    const auto entry = createCheckoutJob(*cloud);
    ASSERT_TRUE(entry);
    auto step = pushStep(entry->url, entry->cookies);
    ASSERT_TRUE(waitForPage(*step, entry->url));
    // Tells three outcomes apart: the Cookie header's text, an empty text when the request carried
    // none, and "(not requested)". The first matching request is the one returned, so the log is
    // cleared before the same path is loaded under the other name.
    const auto sentTo = [&](const std::string& path) {
        for (const auto& r : pages->requests()) {
            if (r.path == path) return r.header("Cookie").value_or("");
        }
        return std::string("(not requested)");
    };
    const std::string pagePath = checkoutPagePath(entry->jobId);
    EXPECT_NE(sentTo(pagePath).find(kCheckoutSessionCookie), std::string::npos);

    // The same server under another name is another host: the page there
    // is loaded (https, no marker) but gets none of the job's cookies.
    pages->clearLog();
    const auto elsewhere = pagesUrl(pagePath, "localhost");
    step->aWebView()->stringByEvaluatingJavaScriptFromString("location.href = '" + elsewhere + "'");
    ASSERT_TRUE(waitForPage(*step, elsewhere));
    EXPECT_EQ(sentTo(pagePath), "");
    EXPECT_EQ(pageText(*step, "heading"), "Your checkout session is not valid");
    EXPECT_TRUE(outcomes->told.empty());
}

TEST_F(CheckoutPageTest, WithoutItsSessionThePageOffersNoPaymentAndCancelStaysOffered) {
    const auto entry = createCheckoutJob(*cloud);
    ASSERT_TRUE(entry);
    // The pages' simulator lives for the whole suite and other tests can add to its count, so the
    // test measures the difference and not the total.
    int refusedBefore;
    {
        std::lock_guard lock(pages->state().mutex);
        refusedBefore = pages->state().checkoutPages.refusedSessions;
    }
    auto step = pushStep(entry->url, std::nullopt);
    ASSERT_TRUE(waitForPage(*step, entry->url));
    EXPECT_EQ(pageText(*step, "heading"), "Your checkout session is not valid");
    // "(none)" is what the fixture's script gives for an element the page lacks, so the button is
    // absent and not merely empty.
    EXPECT_EQ(pageText(*step, "payButton"), "(none)");
    {
        std::lock_guard lock(pages->state().mutex);
        EXPECT_EQ(pages->state().checkoutPages.refusedSessions, refusedBefore + 1);
    }
    ASSERT_FALSE(step->cancelButton()->isHidden());
    EXPECT_EQ(step->cancelButton()->titleForState(platform::ControlStateNormal), "Cancel");
    step->cancelButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_TRUE(outcomes->told.empty()) << "the end is queued, never inside the call";
    ASSERT_TRUE(waitFor([&] { return !outcomes->told.empty(); }));
    EXPECT_FALSE(outcomes->told[0].success);
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_FALSE(nav->isNavigationBarHidden());
}

TEST_F(CheckoutPageTest, AnotherServersOwnCertificateIsStillRefused) {
    // The browser trusts the pages' key, not certificates no one vouches
    // for: a second server with a key of its own fails the load.
    CloudSimulator::Options https;
    https.https = true;
    CloudSimulator stranger(https);
    ASSERT_TRUE(stranger.start()) << stranger.startError();
    installCheckoutPages(stranger);
    // This server has no job J1, which makes no difference: the connection fails at the
    // certificate, before a path is sent.
    const std::string url = stranger.baseUrl() + checkoutPagePath("J1");
    auto step = pushStep(url, std::nullopt);
    // A refused certificate reaches the person as a failed load, so the alert is the event to wait
    // for; the page itself will not appear.
    ASSERT_TRUE(waitFor([&] { return step->alert() != nullptr; }));
    EXPECT_EQ(step->alert()->message(), platform::localizedString("notification9"));
    EXPECT_TRUE(stranger.requestsTo("/checkout/").empty()) << "no request got through";
    EXPECT_TRUE(outcomes->told.empty());
    stranger.stop();
}

}  // namespace
}  // namespace lumora::test
