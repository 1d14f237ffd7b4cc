/*
 * Runs HTTP and HTTPS exchanges against a simulated server and compares what the caller gets, what
 * the server logged and what the environment recorded. A test first scripts the server's faults,
 * then configures a connection and calls executeRequestIsFirstTry, which blocks until the exchange
 * has ended and fills in the error it is given. The environment is shared by test and connection,
 * so its lists of errors, timeouts and security levels can be read afterwards. Tests that depend
 * on waiting swap the process-wide clock for a manual one and move it while the request runs on
 * another thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "Platform/Foundation/Data.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/Connectivity/HttpConnection.h"
#include "Services/Connectivity/HttpRequestHeaders.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {
namespace {

using platform::dataFromString;
using platform::stringFromData;

class HttpConnectionTest : public SimulatorTest {
protected:
    // The directory type decides who judges a server certificate, so it is set before the request.
    // The plain HTTP tests here keep the default.
    std::shared_ptr<HttpConnection> connect(const std::string& path,
                                            std::optional<std::string> type = "PPL") {
        auto c = std::make_shared<HttpConnection>(env);
        c->setDirectoryType(std::move(type));
        c->configWithURL(url(path));
        return c;
    }
};

TEST_F(HttpConnectionTest, SendsMethodHeadersAndBodyAndAnswersTheReply) {
    auto c = connect("/test/echo/");
    c->configHTTPMethods("POST");
    c->addHttpHeadersFromDictionary({{"X-Task", "task"}, {"X-Lumora-UserTag", "from-task"}});
    HttpRequestHeaders standard(true, env);
    standard.userTag(std::string("TAG-1"));
    // Added after the task's own headers on purpose: of two headers with the same name, the later
    // one wins.
    c->addHttpHeadersFromDictionary(standard.headers());
    c->configHttpBody(dataFromString("<request/>"));

    std::optional<platform::Error> error;
    auto body = c->executeRequestIsFirstTry(error, false);

    ASSERT_FALSE(error) << describeError(*error);
    ASSERT_TRUE(body);
    // The server reports the length of the body it received, and "<request/>" is 10 bytes long.
    EXPECT_NE(stringFromData(*body).find("length=\"10\""), std::string::npos);
    EXPECT_EQ(c->getStatusCode(), 200);
    EXPECT_TRUE(c->isFinished());
    auto log = sim->requestsTo("/test/echo/");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].body, "<request/>");
    EXPECT_EQ(log[0].header("X-Task"), "task");
    // The standard header replaces the task's header of the same name.
    EXPECT_EQ(log[0].header("X-Lumora-UserTag"), "TAG-1");
    EXPECT_EQ(log[0].header("User-Agent"), standard.userAgent());
    // The count of running exchanges has to return to zero, or the environment would take this one
    // as still active.
    EXPECT_EQ(env->active.load(), 0);
}

TEST_F(HttpConnectionTest, NoRequestAnswersNothingAndLeavesTheErrorAlone) {
    // No URL is configured, so there is nothing to send. The error passed in is filled beforehand
    // to show that this path neither clears nor replaces it.
    HttpConnection c(env);
    std::optional<platform::Error> error = platform::Error{"keep", 1, "me"};
    EXPECT_FALSE(c.executeRequestIsFirstTry(error, false));
    EXPECT_EQ(error->domain, "keep");
    EXPECT_EQ(env->active.load(), 0);
}

TEST_F(HttpConnectionTest, HttpErrorStatusIsNoTransportError) {
    // A 404 is a complete answer from the server: the caller gets the status and the body, and the
    // error stays empty.
    sim->scriptFault("/test/echo/", SimFault::status(404));
    auto c = connect("/test/echo/");
    std::optional<platform::Error> error;
    auto body = c->executeRequestIsFirstTry(error, false);
    EXPECT_FALSE(error);
    EXPECT_EQ(c->getStatusCode(), 404);
    EXPECT_NE(stringFromData(*body).find("<response>"), std::string::npos);
}

TEST_F(HttpConnectionTest, CookiesOfOneReplyGoWithTheNextRequestToTheSameHostOnly) {
    std::optional<platform::Error> error;
    // The connection object is gone after this statement, so the cookie has to live outside it for
    // the next connection to send it.
    connect("/test/cookie/?name=session&value=abc&path=/")->executeRequestIsFirstTry(error, false);
    ASSERT_FALSE(error);
    connect("/test/echo/")->executeRequestIsFirstTry(error, false);
    // Same server under another host name: a host-only cookie stays behind.
    auto other = std::make_shared<HttpConnection>(env);
    other->configWithURL("http://localhost:" + std::to_string(sim->port()) + "/test/echo/other");
    other->executeRequestIsFirstTry(error, false);

    auto log = sim->requestsTo("/test/echo/");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].header("Cookie"), "session=abc");
    EXPECT_FALSE(log[1].header("Cookie"));
}

TEST_F(HttpConnectionTest, DroppedConnectionFailsWithTheBytesSoFar) {
    // The reply should have 100 bytes but ends after 5. The caller gets those 5 together with the
    // error, and the failure is recorded once as an error and not as a timeout.
    sim->scriptFault("/test/echo/", SimFault::droppingAfter(5));
    auto c = connect("/test/echo/?size=100");
    std::optional<platform::Error> error;
    auto body = c->executeRequestIsFirstTry(error, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, platform::UrlConnection::kErrorDomain);
    EXPECT_EQ(error->code, platform::UrlConnection::kErrorNetworkConnectionLost);
    EXPECT_EQ(stringFromData(*body), "xxxxx");
    ASSERT_EQ(env->errors.size(), 1u);
    EXPECT_TRUE(env->timeouts.empty());
}

TEST_F(HttpConnectionTest, FirstTryFailureIsNotReported) {
    sim->scriptFault("/test/echo/", SimFault::droppingAfter(0));
    std::optional<platform::Error> error;
    // The second argument marks a first try. The caller still gets the error, but the environment
    // records nothing, unlike the same kind of failure with false.
    connect("/test/echo/?size=10")->executeRequestIsFirstTry(error, true);
    EXPECT_TRUE(error);
    EXPECT_TRUE(env->errors.empty());
    EXPECT_TRUE(env->timeouts.empty());
}

TEST_F(HttpConnectionTest, RefusedConnectionIsAnError) {
    // The port is read before the server stops, so the request goes to an address where nothing
    // listens any more.
    int port = sim->port();
    sim->stop();
    auto c = std::make_shared<HttpConnection>(env);
    c->configWithURL("http://127.0.0.1:" + std::to_string(port) + "/version/");
    std::optional<platform::Error> error;
    c->executeRequestIsFirstTry(error, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, platform::UrlConnection::kErrorCannotConnectToHost);
    // No reply came, so there is no status and the value stays 0.
    EXPECT_EQ(c->getStatusCode(), 0);
}

struct StreamCase {
    const char* name;
    std::size_t size;
    // False leaves the stream without a length, so the body has to be sent chunked instead of with
    // a length given up front.
    bool knownLength;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class StreamedBodyTest : public HttpConnectionTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamedBodyTest, ArrivesWhole) {
    const auto& p = GetParam();
    std::string payload(p.size, '\0');
    // The letters repeat every 26 bytes, and a piece of 1000 bytes is no multiple of that: the
    // second piece starts at 1000 % 26 = 12, the letter m. Pieces that swap places therefore
    // change the text.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 26);
    std::size_t offset = 0;
    // The function holds references to payload and offset, so both must outlive the exchange. A
    // count of 0 marks the end of the stream, which comes once offset has reached the size; for an
    // empty payload that is the first call. With 300000 bytes it takes at least 300 reads to get
    // there.
    auto stream = platform::InputStream::fromFunction(
        [&](std::uint8_t* buf, std::size_t cap) -> std::optional<std::size_t> {
            // Small pieces, so the body really goes out in many reads.
            std::size_t n = std::min({cap, payload.size() - offset, std::size_t{1000}});
            std::copy_n(payload.data() + offset, n, buf);
            offset += n;
            return n;
        },
        p.knownLength ? std::optional<std::uint64_t>(payload.size()) : std::nullopt);
    auto c = connect("/test/echo/stream");
    c->configHTTPMethods("PUT");
    c->configBodyStream(stream);
    std::optional<platform::Error> error;
    c->executeRequestIsFirstTry(error, false);
    ASSERT_FALSE(error) << describeError(*error);
    EXPECT_EQ(c->getStatusCode(), 200);
    auto log = sim->requestsTo("/test/echo/stream");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "PUT");
    EXPECT_EQ(log[0].body, payload);
}

INSTANTIATE_TEST_SUITE_P(Bodies, StreamedBodyTest,
                         ::testing::Values(StreamCase{"known", 300000, true},
                                           StreamCase{"chunked", 300000, false},
                                           StreamCase{"empty_known", 0, true}),
                         [](const ::testing::TestParamInfo<StreamCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(HttpConnectionTest, FailingStreamFailsTheExchange) {
    auto c = connect("/test/echo/");
    // An empty optional means that reading failed, as opposed to 0 for the end. The stream
    // promised 100 bytes and gives none, so the request can't be completed and the error names the
    // body stream.
    c->configBodyStream(platform::InputStream::fromFunction(
        [](std::uint8_t*, std::size_t) -> std::optional<std::size_t> { return std::nullopt; }, 100));
    std::optional<platform::Error> error;
    c->executeRequestIsFirstTry(error, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, platform::UrlConnection::kErrorBodyStreamFailed);
}

TEST_F(HttpConnectionTest, UploadProgressRisesToOneHundredThenOneHundredOnceMore) {
    RecordingUploadDelegate progress;
    auto c = connect("/test/echo/upload");
    c->setDelegate(&progress);
    // Eight mebibytes, large enough that the body will often leave in several steps and give more
    // than one progress value.
    c->configHttpBody(platform::Data(8 * 1024 * 1024, 0x41));
    std::optional<platform::Error> error;
    c->executeRequestIsFirstTry(error, false);
    ASSERT_FALSE(error);
    // How many steps come before the whole body is sent depends on how the
    // kernel takes the bytes (a busy machine may take them all in one); what
    // holds every time is a rise without a step back, the whole body as
    // 100, and 100 once more when the exchange ends.
    const auto& p = progress.percents;
    ASSERT_GE(p.size(), 2u) << ::testing::PrintToString(p);
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << ::testing::PrintToString(p);
    EXPECT_GE(p.front(), 0);
    // Exactly two values of 100, and as the list is sorted they are the last two: one for the body
    // sent, one for the end of the exchange.
    EXPECT_EQ(std::count(p.begin(), p.end(), 100), 2) << ::testing::PrintToString(p);
    EXPECT_EQ(p[p.size() - 1], 100);
    EXPECT_EQ(p[p.size() - 2], 100);
}

TEST_F(HttpConnectionTest, ScriptedCloudStatusAndTruncatedXmlReachTheCaller) {
    // Faults for one path are used up in the order they were scripted, one per request. The first
    // reply carries code 14, the second is cut after 20 bytes, and the third is the normal reply
    // with code 0.
    sim->scriptFault("/version/", SimFault::cloud(14, 2, "Renew"));
    sim->scriptFault("/version/", SimFault::truncatedAt(20));
    std::optional<platform::Error> error;
    auto first = stringFromData(*connect("/version/")->executeRequestIsFirstTry(error, false));
    EXPECT_NE(first.find("<code>14</code><severity>2</severity><message>Renew</message>"), std::string::npos);
    auto second = stringFromData(*connect("/version/")->executeRequestIsFirstTry(error, false));
    // The shortened XML is no transport error. Noticing that it is incomplete is left to whoever
    // parses the body.
    EXPECT_FALSE(error);
    EXPECT_EQ(second.size(), 20u);
    auto third = stringFromData(*connect("/version/")->executeRequestIsFirstTry(error, false));
    EXPECT_NE(third.find("<code>0</code>"), std::string::npos);
}

TEST_F(HttpConnectionTest, IdleTimeoutEndsAStalledExchange) {
    auto clock = std::make_shared<platform::ManualClock>();
    platform::Runtime::setClock(clock);
    sim->scriptFault("/test/echo/", SimFault::stalling());
    auto c = connect("/test/echo/");
    c->configTimeoutInterval(5);
    std::optional<platform::Error> error;
    // The exchange blocks, so the helper runs it while moving the manual clock and returns how
    // much clock time passed. Without that movement the countdown would never reach its end.
    const auto waited =
        driveStalledExchange(*sim, *clock, [&] { c->executeRequestIsFirstTry(error, false); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, (platform::Error{"Domain", -1001, "Connection timeout."}));
    // Five idle seconds and the slice in which the countdown was found at 0.
    EXPECT_GE(waited, platform::seconds(6));
    ASSERT_EQ(env->timeouts.size(), 1u);
    // A timeout ends the exchange by cancelling the connection, and it is recorded under timeouts.
    EXPECT_TRUE(c->isCancelled());
    platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
}

// The idle countdown is the exchange's one time-out, whenever the limit is
// set: on the system clock a stalled exchange with a limit of one second
// ends with the countdown's own error (in its second slice), not with a
// limit of the platform connection's own that would come a second earlier.
TEST_F(HttpConnectionTest, TheIdleCountdownIsTheExchangesOnlyTimeOut) {
    sim->scriptFault("/test/echo/", SimFault::stalling());
    auto c = connect("/test/echo/");
    // No manual clock is set in this test, so the wait takes real time; the limit is kept at one
    // second for that reason.
    c->configTimeoutInterval(1);
    std::optional<platform::Error> error;
    c->executeRequestIsFirstTry(error, false);
    sim->releaseStalls();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, (platform::Error{"Domain", -1001, "Connection timeout."})) << describeError(*error);
    EXPECT_TRUE(c->isCancelled());
    EXPECT_EQ(env->timeouts.size(), 1u);
}

// Each piece restarts the idle countdown: a reply that arrives a few bytes
// every ten seconds, far longer than the 20 s limit in all, never times out.
TEST_F(HttpConnectionTest, ADownloadTricklingEveryTenSecondsNeverTimesOut) {
    auto clock = std::make_shared<platform::ManualClock>();
    platform::Runtime::setClock(clock);
    sim->scriptFault("/version/", SimFault::trickling(16, platform::seconds(10)));
    auto c = connect("/version/");
    c->configTimeoutInterval(20);
    std::optional<platform::Error> error;
    std::optional<platform::Data> body;
    // Set by the worker after body has been assigned, and watched by this thread to know when to
    // stop moving the clock.
    std::atomic<bool> done{false};
    auto worker = platform::Runtime::startThread("trickle", [&] {
        body = c->executeRequestIsFirstTry(error, false);
        done = true;
    });
    const int seconds = stepSecondsUntil(*clock, done, 3600, std::chrono::milliseconds(30));
    // The worker writes body and error, so they may be read here only after the join.
    worker.join();
    platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
    EXPECT_FALSE(error) << describeError(*error);
    ASSERT_TRUE(body);
    const std::string reply = stringFromData(*body);
    EXPECT_NE(reply.find("<version>1.0</version>"), std::string::npos) << reply;
    EXPECT_EQ(c->getStatusCode(), 200);
    // Ten seconds per piece of sixteen bytes.
    EXPECT_GE(seconds, static_cast<int>((reply.size() + 15) / 16) * 10);
    // More than three times the 20 second limit, which shows that the countdown was really
    // restarted and that the reply was not just short enough to fit.
    EXPECT_GT(seconds, 60);
    EXPECT_TRUE(env->timeouts.empty());
}

class HttpsConnectionTest : public HttpsSimulatorTest {
protected:
    // Runs as a first try and returns just the error; status and security level are read from the
    // connection afterwards.
    std::optional<platform::Error> fetch(HttpConnection& c) {
        c.configWithURL(url("/version/"));
        std::optional<platform::Error> error;
        c.executeRequestIsFirstTry(error, true);
        return error;
    }
};

// An evaluator of later work: accepts what the system would refuse.
class AcceptingConnection : public HttpConnection {
public:
    using HttpConnection::HttpConnection;
    // Called during the exchange when the application judges the certificate. It keeps what it was
    // shown for later checks, and sets the level before it returns, so that the environment can
    // record it.
    bool shouldTrustProtectionSpace(const platform::ServerTrust& trust) override {
        seen = trust;
        setConnectionSecurity(kSecurityAcceptedByApplication);
        return true;
    }
    platform::ServerTrust seen;
};

TEST_F(HttpsConnectionTest, PlatformChecksRefuseAnUnknownCertificate) {
    HttpConnection c(env);
    // With this type the platform's own checks decide. The simulator's certificate leads to no
    // known anchor, so the exchange fails with the platform's error code.
    c.setDirectoryType("PPL");
    auto error = fetch(c);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, platform::UrlConnection::kErrorServerCertificateUntrusted);
}

TEST_F(HttpsConnectionTest, PlatformChecksAcceptAnAddedAnchor) {
    // The anchor has to be added before the request, since the certificate is checked while the
    // connection is being set up. Apart from this step the setup is the same as in the refused
    // case.
    ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sim->certificatePem()));
    HttpConnection c(env);
    c.setDirectoryType("PPL");
    EXPECT_FALSE(fetch(c));
    EXPECT_EQ(c.getStatusCode(), 200);
    EXPECT_TRUE(env->security.empty());  // the platform judged; no level recorded
}

TEST_F(HttpsConnectionTest, EnterpriseRejectionIsACertificateException) {
    HttpConnection c(env);
    // With this type the connection's own hook judges instead of the platform. The unchanged hook
    // rejects the certificate, which gives a different error domain and code, and level 4 is
    // recorded for the host.
    c.setDirectoryType("ENTERPRISE");
    auto error = fetch(c);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, (platform::Error{"Certificate Exception", -1205, "Certificate rejected."}));
    EXPECT_EQ(c.connectionSecurity(), 4);
    ASSERT_EQ(env->security.size(), 1u);
    EXPECT_EQ(env->security[0], std::make_pair(std::string("127.0.0.1"), 4));
}

TEST_F(HttpsConnectionTest, TheHookDecidesAloneAndSeesTheChain) {
    AcceptingConnection c(env);
    c.setDirectoryType(std::nullopt);  // no type: the application judges
    EXPECT_FALSE(fetch(c));
    EXPECT_EQ(c.getStatusCode(), 200);
    // The system's verdict is passed along but does not bind the hook: the exchange succeeds
    // although systemTrusted is false.
    EXPECT_FALSE(c.seen.systemTrusted);
    EXPECT_EQ(c.seen.host, "127.0.0.1");
    ASSERT_EQ(c.seen.certificateChain.size(), 1u);
    EXPECT_FALSE(c.seen.certificateChain[0].empty());
    ASSERT_EQ(env->security.size(), 1u);
    // Level 1 is the one the hook set, so its choice reaches the environment unchanged.
    EXPECT_EQ(env->security[0].second, 1);
}

TEST_F(HttpsConnectionTest, SystemEvaluationSeesAddedAnchorsAndTheHostName) {
    ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sim->certificatePem()));
    AcceptingConnection c(env);
    // Written in small letters here and in capitals in the rejection test; both spellings lead to
    // the hook.
    c.setDirectoryType("enterprise");
    EXPECT_FALSE(fetch(c));
    // The added anchor changes the verdict the hook is shown. The hook would accept either way, so
    // this value and not the successful fetch proves that the system check passed.
    EXPECT_TRUE(c.seen.systemTrusted) << c.seen.systemVerifyErrorText;
}

}  // namespace
}  // namespace lumora::test
