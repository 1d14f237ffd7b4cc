// The access-control client against the simulated server over HTTPS.
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/Security/Certificate.h"
#include "Services/Connectivity/HttpConnection.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/Facade/FacadeConnectivityEnvironment.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Parsers/KVACParser.h"
#include "Services/Tasks/AccessControl/KVACAccessor.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/RecordingListener.h"

namespace platform {
// Readable failure messages for the error values compared below.
inline void PrintTo(const Error& error, std::ostream* os) {
    *os << describeError(error);
}
}  // namespace platform

namespace lumora::test {
namespace {

using platform::Error;

constexpr const char* kUser = "jane.doe";
// Basic authentication ends the user name at the first colon, so a colon in the password must come
// through as part of it. The last letter is two bytes in UTF-8, which have to be encoded
// unchanged.
constexpr const char* kPassword = "s3cret:pa ss\xC3\xA9";  // a colon, a blank and a non-ASCII letter

// What one completion received.
struct Outcome {
    int calls = 0;
    std::optional<std::string> reply;
    std::optional<Error> error;

    KVACCompletionHandler handler() {
        // The handler keeps a pointer to this object, so the Outcome must stay in place until the
        // call has answered. The helpers below copy it out only after that.
        return [this](const std::optional<platform::Data>& bytes, const std::optional<Error>& e) {
            ++calls;
            // Without bytes the reply stays unset, so a test can tell "no body handed on" from a
            // body with text in it.
            if (bytes) reply = platform::stringFromData(*bytes);
            error = e;
        };
    }
};

// SimFault::status() brings a body of its own; this replaces it, with an empty text where the
// server is to say nothing.
SimFault statusWithBody(int status, std::string body) {
    SimFault fault = SimFault::status(status);
    fault.body = std::move(body);
    return fault;
}

// The error expected for an unsuccessful status, with the status itself as the code. 404 is the
// exception and has its own error below.
Error badData(int status) {
    return Error{"Bad data", status, "Bad data."};
}
// A 404 means that the service is not at this address, so it is reported as a wrong server and not
// as bad data.
const Error kInvalidServer{"Invalid Server", 404, "Invalid Server."};
const Error kInsecure{KVACAccessor::kAddressDomain, KVACAccessor::kInsecureAddressCode,
                      KVACAccessor::kInsecureAddressDescription};
const Error kInvalidAddress{KVACAccessor::kAddressDomain, KVACAccessor::kInvalidAddressCode,
                            KVACAccessor::kInvalidAddressDescription};
const Error kCertificateRejected{"Certificate Exception", -1205, "Certificate rejected."};

// Runs the client against the HTTPS simulator with a recording environment in place of the
// installed one. Tests compare three views of an exchange: what the completion received, what the
// server saw, and what the environment was told.
class KVACAccessorTest : public HttpsSimulatorTest {
protected:
    void SetUp() override {
        HttpsSimulatorTest::SetUp();
        // Stored rows can carry a user's trust from an earlier test, which would change how the
        // certificate is judged, so each test starts without them.
        forgetHosts();
        // The simulator's certificate as a system anchor: the exchange is
        // trusted by the system (level 2) unless a test removes it.
        ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sim->certificatePem()));
        // The environment is shared by the whole process. The one in place is remembered and put
        // back in TearDown, also after a test that installs another.
        previousEnvironment_ = ConnectivityEnvironment::installed();
        ConnectivityEnvironment::install(env);
        std::lock_guard lock(sim->state().mutex);
        auto& server = sim->state().accessControl;
        server.username = kUser;
        server.password = kPassword;
        // The second name holds & and angle brackets, so reading the list back also proves that
        // the XML is escaped and unescaped correctly.
        server.heldFiles = {
            SimHeldFile{"G-1", "Budget.xlsx", "Excel", "3", "20480", "2026-12-01T09:30:00"},
            SimHeldFile{"G-2", "Q&A <draft>", "Word", "12", "1024", "2026-12-02T10:00:00"},
        };
    }
    void TearDown() override {
        ConnectivityEnvironment::install(previousEnvironment_);
        HttpsSimulatorTest::TearDown();
    }

    static void forgetHosts() {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        for (auto& row : context->fetch<HostSecurity>(DataModelService::fetchHostSecurities())) {
            context->deleteObject(row);
        }
        // The deletions are made in a private context and reach the store with this save.
        ASSERT_TRUE(context->save());
    }

    // Both accessor and outcome are locals, which works because the call answers before it
    // returns. Were the answer to come later, the handler would write into an object that is gone.
    Outcome list(const std::string& server, const std::string& password = kPassword) {
        Outcome outcome;
        KVACAccessor accessor;
        accessor.authenticateUsernamePasswordAuthenticationComplete(server, kUser, password,
                                                                    outcome.handler());
        return outcome;
    }
    // The release counterpart of list(), with the same reliance on an answer before the return.
    Outcome release(const std::string& server, const std::string& printerIp, const std::string& guid,
                    bool deleteAfter, const std::string& password = kPassword) {
        Outcome outcome;
        KVACAccessor accessor;
        accessor.printUsernamePasswordPrinterIpFileGuidDeleteAuthenticationComplete(
            server, kUser, password, printerIp, guid, deleteAfter, outcome.handler());
        return outcome;
    }

    // Returns a copy made under the lock, so the caller can compare it at leisure while the server
    // goes on running.
    std::vector<SimRelease> releases() {
        std::lock_guard lock(sim->state().mutex);
        return sim->state().accessControl.releases;
    }
    std::vector<std::string> heldGuids() {
        std::lock_guard lock(sim->state().mutex);
        std::vector<std::string> out;
        for (const auto& f : sim->state().accessControl.heldFiles) out.push_back(f.guid);
        return out;
    }
    // The errors of failed connections passed to the environment. Refusals by status and addresses
    // turned down beforehand must not show up here.
    std::vector<Error> postedErrors() {
        std::lock_guard lock(env->mutex);
        return env->errors;
    }
    static std::string expectedAuthorization(const std::string& password = kPassword) {
        // The expected value comes from the HTTP library and not from the client under test. The
        // call returns a header name and value; false selects Authorization rather than the proxy
        // header.
        return httplib::make_basic_authentication_header(kUser, password, false).second;
    }

    std::shared_ptr<ConnectivityEnvironment> previousEnvironment_;
};

TEST_F(KVACAccessorTest, FileListSignsInOverHttpsWithOnlyTheAuthorization) {
    // Created here and not through list(), because its connection is examined after the exchange.
    KVACAccessor accessor;
    Outcome outcome;
    accessor.authenticateUsernamePasswordAuthenticationComplete(sim->baseUrl(), kUser, kPassword,
                                                                outcome.handler());

    ASSERT_EQ(outcome.calls, 1);
    // The message is evaluated only when the check fails, that is when there is an error to
    // describe, so the dereference is sound.
    ASSERT_FALSE(outcome.error) << describeError(*outcome.error);
    ASSERT_TRUE(outcome.reply);
    KVACParser parser;
    auto files = parser.parseFiles(*outcome.reply);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2u);
    EXPECT_EQ((*files)[1].jobName(), "Q&A <draft>");
    EXPECT_EQ((*files)[1].totalPages(), 12);

    auto sent = sim->requestsTo(KVACAccessor::kFileListPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].header("Authorization"), expectedAuthorization());
    // A POST without a body still has to state its length, so the header must be present and say
    // 0.
    EXPECT_EQ(sent[0].header("Content-Length"), "0");
    EXPECT_TRUE(sent[0].body.empty());
    for (const auto& [name, value] : sent[0].headers) {
        // rfind with position 0 finds the prefix only at the very start, so a result of 0 would
        // mean that the name begins with it.
        EXPECT_NE(name.rfind("X-Lumora", 0), 0u) << name << " is a cloud header";
    }
    auto* connection = dynamic_cast<HttpConnection*>(accessor.http().get());
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->connTimeout(), 20.0);
    EXPECT_EQ(connection->connectionSecurity(), 2);
    // Exactly one entry: the host is reported once, without port or scheme, with the level for a
    // certificate the system trusts.
    EXPECT_EQ(env->security, (std::vector<std::pair<std::string, int>>{{"127.0.0.1", 2}}));
}

TEST_F(KVACAccessorTest, AnAddressWithoutSchemeGoesOverHttps) {
    const std::string hostAndPort = "127.0.0.1:" + std::to_string(sim->port());
    // A bare host and port, a small scheme and a capital one must all lead to the same server, so
    // three requests are expected at the end.
    for (const std::string& server : {hostAndPort, "https://" + hostAndPort, "HTTPS://" + hostAndPort}) {
        SCOPED_TRACE(server);
        auto outcome = list(server);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.error);
        EXPECT_TRUE(outcome.reply);
    }
    // The right side is a std::string, so the text is compared and not two pointers. The path is
    // spelled out here because the other checks use the constant itself.
    EXPECT_EQ(KVACAccessor::kFileListPath, std::string("/dpr/dpr.asmx/GetFiles"));
    EXPECT_EQ(sim->requestsTo(KVACAccessor::kFileListPath).size(), 3u);
}

TEST_F(KVACAccessorTest, CredentialsAreNeverSentToAnAddressThatIsNotHttps) {
    // A second simulator that speaks plain HTTP. It really listens, so a request sent by mistake
    // would arrive and be recorded instead of failing unnoticed.
    CloudSimulator plain;
    ASSERT_TRUE(plain.start());
    const std::string plainHost = "127.0.0.1:" + std::to_string(plain.port());
    struct Case {
        std::string server;
        Error error;
    };
    // The first three name a scheme other than https and count as insecure. The others have no
    // usable host and count as invalid. Capital letters in the scheme must not get past the check.
    const std::vector<Case> cases = {
        {"http://" + plainHost, kInsecure}, {"HTTP://" + plainHost, kInsecure},
        {"ftp://" + plainHost, kInsecure},  {"", kInvalidAddress},  // "https:///dpr/...": no host
        {"https://", kInvalidAddress},      {"bad host name:1", kInvalidAddress},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        auto listed = list(c.server);
        EXPECT_EQ(listed.calls, 1);
        EXPECT_FALSE(listed.reply);
        EXPECT_EQ(listed.error, c.error);
        // Asks for deletion on purpose: had the release gone through in spite of the error, G-1
        // would be missing from the held files counted at the end.
        auto released = release(c.server, "10.0.0.7", "G-1", true);
        EXPECT_EQ(released.calls, 1);
        EXPECT_FALSE(released.reply);
        EXPECT_EQ(released.error, c.error);
    }
    EXPECT_TRUE(plain.requests().empty());
    EXPECT_TRUE(sim->requests().empty());
    EXPECT_TRUE(postedErrors().empty());  // nothing was sent, so no connection failed
    EXPECT_EQ(heldGuids().size(), 2u);
}

TEST_F(KVACAccessorTest, ARedirectToPlainHttpCarriesNoCredentials) {
    CloudSimulator plain;
    ASSERT_TRUE(plain.start());
    // The target is the real list path on the plain server, so a client that followed the redirect
    // would find a service there.
    const std::string target = plain.baseUrl() + KVACAccessor::kFileListPath;
    sim->addRoute("*", "/moved/", [target](const SimRequest&, CloudState&) {
        // With 307 a client that follows repeats the same method and body, so this is the redirect
        // most likely to carry a sign-in along.
        SimReply reply = SimReply::raw(307, "");
        reply.headers.emplace_back("Location", target);
        return reply;
    });
    // The client appends its own path, so the request goes to /moved/dpr/dpr.asmx/GetFiles and
    // falls under the route above.
    auto outcome = list(sim->baseUrl() + "/moved");
    EXPECT_EQ(outcome.calls, 1);
    // The redirect into the clear is not followed, or followed without the
    // credentials; either way the list is not had.
    EXPECT_TRUE(outcome.error);
    EXPECT_FALSE(outcome.reply);
    // The loop also passes when the plain server received nothing, which is the other permitted
    // result.
    for (const auto& request : plain.requests()) {
        EXPECT_FALSE(request.header("Authorization")) << "credentials went over plain http";
    }
}

// One row of the table below. A null script leaves the server as it is, and the suffix is added to
// its address to reach a path it does not serve.
struct FailureCase {
    const char* name;
    std::function<void(CloudSimulator&)> script;
    std::string serverSuffix;
    std::string password;
    bool expectReply;
    std::optional<Error> error;  // nothing: any error of the connection
    bool posted;                 // the listeners heard of a failed connection
};

TEST_F(KVACAccessorTest, FileListFailures) {
    const std::string path = KVACAccessor::kFileListPath;
    // The returned function holds copies of the path and the fault, because it is stored in the
    // table and run later, when this call's arguments are gone.
    auto fault = [path](SimFault f) { return [path, f](CloudSimulator& s) { s.scriptFault(path, f); }; };
    const std::vector<FailureCase> cases = {
        {"WrongPassword", nullptr, "", "wrong", true, badData(401), false},
        {"RefusedWithAnEmptyBody", fault(statusWithBody(401, "")), "", kPassword, false, badData(401), false},
        {"WrongServerPath", nullptr, "/no/such/service", kPassword, true, kInvalidServer, false},
        {"ServerFault", fault(SimFault::status(500)), "", kPassword, true, badData(500), false},
        {"OtherSuccessStatusWithABody", fault(SimFault::status(202)), "", kPassword, true, badData(202),
         false},
        {"EmptySuccess", fault(SimFault::replacingBody("")), "", kPassword, false, std::nullopt, false},
        {"ConnectionDroppedMidBody", fault(SimFault::droppingAfter(20)), "", kPassword, false, std::nullopt,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Errors collect over the whole test, so each case starts with an empty list. The
            // braces release the lock before postedErrors() takes it again.
            std::lock_guard lock(env->mutex);
            env->errors.clear();
        }
        if (c.script) c.script(*sim);
        auto outcome = list(sim->baseUrl() + c.serverSuffix, c.password);
        EXPECT_EQ(outcome.calls, 1);
        // An empty body is handed on as no reply at all, whether the status was 401 or a success;
        // a body that does arrive goes along with the error.
        EXPECT_EQ(outcome.reply.has_value(), c.expectReply);
        if (outcome.reply) {
            EXPECT_FALSE(outcome.reply->empty());
        }
        if (c.posted) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->domain, platform::UrlConnection::kErrorDomain);
            // The listeners must hear of the failure once and get the same error as the
            // completion, so the two cannot tell the user different things.
            EXPECT_EQ(postedErrors(), std::vector<Error>{*outcome.error});
        } else {
            // With nothing posted, an unset expectation means that there must be no error, as for
            // EmptySuccess, where the status was fine and just the list is missing.
            EXPECT_EQ(outcome.error, c.error);
            EXPECT_TRUE(postedErrors().empty());
        }
    }
}

TEST_F(KVACAccessorTest, MalformedFileListKeepsTheCompleteFiles) {
    // The text breaks off inside the second file's guid, as a reply cut short would. The client
    // passes it on unjudged; the parser is the one to notice.
    sim->scriptFault(KVACAccessor::kFileListPath,
                     SimFault::replacingBody("<Files><File><Guid>whole</Guid></File><File><Guid>cut"));
    auto outcome = list(sim->baseUrl());
    ASSERT_FALSE(outcome.error);  // the transport and the status were fine
    ASSERT_TRUE(outcome.reply);
    KVACParser parser;
    auto files = parser.parseFiles(*outcome.reply);
    // The flag and the result are separate: the parser reports that the end was missing and still
    // returns "whole", while the half-read "cut" is dropped.
    EXPECT_FALSE(parser.wasComplete());
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 1u);
    EXPECT_EQ((*files)[0].guid(), "whole");
}

TEST_F(KVACAccessorTest, AnUntrustedCertificateIsRejectedBeforeTheCredentialsLeave) {
    // Takes away the anchor that SetUp added. With no stored trust either, nothing vouches for the
    // certificate.
    platform::TlsTrustHook::removeAllTrustedCertificates();
    auto outcome = list(sim->baseUrl());
    EXPECT_FALSE(outcome.reply);
    EXPECT_EQ(outcome.error, kCertificateRejected);
    EXPECT_EQ(postedErrors(), std::vector<Error>{kCertificateRejected});
    // Level 4 is recorded for the rejected host, so the judgement is known even though the
    // exchange never took place.
    EXPECT_EQ(env->security, (std::vector<std::pair<std::string, int>>{{"127.0.0.1", 4}}));
    // The server saw no request at all: the connection ended at the certificate, before a header
    // with the password could be written.
    EXPECT_TRUE(sim->requests().empty());
}

TEST_F(KVACAccessorTest, ACertificateTheUserTrustedIsAccepted) {
    // With the system anchor gone, the stored row is the only thing that can make the certificate
    // acceptable.
    platform::TlsTrustHook::removeAllTrustedCertificates();
    {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto row = context->insertNew<HostSecurity>();
        row->setHost("127.0.0.1");
        row->setScheme("https");
        row->setSecurityLevel(1);
        row->setIsTrusted(true);
        // The trust is tied to this certificate by its fingerprint, taken here from the one the
        // simulator presents.
        row->setCertificateFingerprint(
            platform::Certificate::fromPem(sim->certificatePem())->sha256Fingerprint());
        ASSERT_TRUE(context->save());
    }
    auto outcome = list(sim->baseUrl());
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.reply);
    // Level 1 shows that the user's decision was what counted; the system's trust would have given
    // 2.
    EXPECT_EQ(env->security, (std::vector<std::pair<std::string, int>>{{"127.0.0.1", 1}}));
}

// One release with the exact form expected on the wire, so that both the encoding and the server's
// reading of it can be checked.
struct ReleaseCase {
    const char* name;
    std::string printerIp;
    std::string guid;
    bool deleteAfter;
    std::string body;  // as sent
};

TEST_F(KVACAccessorTest, ReleaseSendsAnEncodedFormAndTheServerReadsItBack) {
    {
        // The braces give the mutex back at once; releases() below takes the same one, and the
        // running server shares the state it guards.
        std::lock_guard lock(sim->state().mutex);
        sim->state().accessControl.heldFiles.push_back(SimHeldFile{"{7F&2}=x y+z", "odd", "", "1", "1", ""});
    }
    const std::vector<ReleaseCase> cases = {
        {"Keep", "10.0.0.7", "G-2", false, "ipaddress=10.0.0.7&guid=G-2&delete=0"},
        {"Delete", "10.0.0.7", "G-1", true, "ipaddress=10.0.0.7&guid=G-1&delete=1"},
        {"ValuesCannotAddFields", "10.0.0.8&delete=1", "{7F&2}=x y+z", false,
         "ipaddress=10.0.0.8%26delete%3D1&guid=%7B7F%262%7D%3Dx%20y%2Bz&delete=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log of requests, so that exactly one is found for this case. The record of
        // releases goes on growing, which is why its size is taken first.
        sim->clearLog();
        const auto before = releases().size();
        auto outcome = release(sim->baseUrl(), c.printerIp, c.guid, c.deleteAfter);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.error) << describeError(*outcome.error);
        ASSERT_TRUE(outcome.reply);
        EXPECT_EQ(outcome.reply->size(), 192u);  // the server's "sent" document

        auto sent = sim->requestsTo(KVACAccessor::kReleasePath);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].body, c.body);
        EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(sent[0].header("Content-Length"), std::to_string(c.body.size()));
        EXPECT_EQ(sent[0].header("Authorization"), expectedAuthorization());

        auto done = releases();
        ASSERT_EQ(done.size(), before + 1);
        // The server has decoded the form again, so these comparisons use the original values and
        // prove the round trip.
        EXPECT_EQ(done.back().printerIp, c.printerIp);
        EXPECT_EQ(done.back().guid, c.guid);
        EXPECT_EQ(done.back().deleted, c.deleteAfter);
    }
    // Only the "Delete" row removed its file. The odd guid is still held, so the delete=1 inside
    // its printer text had no effect.
    EXPECT_EQ(heldGuids(), (std::vector<std::string>{"G-2", "{7F&2}=x y+z"}));
}

TEST_F(KVACAccessorTest, AReleaseCountsOnlyWithASuccessStatus) {
    const std::string path = KVACAccessor::kReleasePath;
    auto fault = [path](SimFault f) { return [path, f](CloudSimulator& s) { s.scriptFault(path, f); }; };
    struct Case {
        const char* name;
        std::function<void(CloudSimulator&)> script;
        std::string serverSuffix;
        std::string guid;
        std::string password;
        std::optional<Error> error;
        bool posted;
    };
    // The body in ServiceUnavailable is 192 characters long, the size of the server's own success
    // document, so a client that judged by length would take this failure for a release.
    const std::vector<Case> cases = {
        {"UnknownFile", nullptr, "", "G-404", kPassword, badData(500), false},
        {"WrongPassword", nullptr, "", "G-1", "wrong", badData(401), false},
        {"WrongServerPath", nullptr, "/elsewhere", "G-1", kPassword, kInvalidServer, false},
        // The status alone decides: a failure page of any length is a failure.
        {"ServiceUnavailable", fault(statusWithBody(503, std::string(192, 'x'))), "", "G-1", kPassword,
         badData(503), false},
        {"ConnectionDroppedMidBody", fault(SimFault::droppingAfter(10)), "", "G-1", kPassword, std::nullopt,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(env->mutex);
            env->errors.clear();
        }
        if (c.script) c.script(*sim);
        // Deletion is requested in every case, the setting in which a failure taken for a success
        // would cost the user most.
        auto outcome = release(sim->baseUrl() + c.serverSuffix, "10.0.0.7", c.guid, true, c.password);
        EXPECT_EQ(outcome.calls, 1);
        // Unlike the list, a release has no case here that ends without an error, so this is
        // asserted before the error is looked at.
        ASSERT_TRUE(outcome.error);
        if (c.posted) {
            EXPECT_EQ(outcome.error->domain, platform::UrlConnection::kErrorDomain);
            EXPECT_EQ(postedErrors(), std::vector<Error>{*outcome.error});
        } else {
            EXPECT_EQ(outcome.error, c.error);
            EXPECT_TRUE(outcome.reply);  // the server's own words are handed on
        }
    }
}

TEST_F(KVACAccessorTest, ASilentServerTimesOutAfterTwentyIdleSeconds) {
    // The clock stands still until the test moves it, so twenty seconds of silence pass without
    // the test really waiting for them.
    auto clock = std::make_shared<platform::ManualClock>();
    platform::Runtime::setClock(clock);
    // The server takes the request and then says nothing, so the idle countdown is what has to end
    // the exchange.
    sim->scriptFault(KVACAccessor::kFileListPath, SimFault::stalling());
    Outcome outcome;
    // The helper moves the clock while the call is held up and returns the time that passed on it.
    // The outcome is read after that, when the call is over.
    const auto waited = driveStalledExchange(*sim, *clock, [&] {
        KVACAccessor accessor;
        accessor.authenticateUsernamePasswordAuthenticationComplete(sim->baseUrl(), kUser, kPassword,
                                                                    outcome.handler());
    });
    // The system clock is put back before the checks, so the tests that follow run on real time
    // whatever the result here.
    platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.reply);
    EXPECT_EQ(outcome.error, (Error{"Domain", -1001, "Connection timeout."}));
    // Twenty idle seconds and the slice in which the countdown was found at
    // 0 (the clock is moved in steps that do not follow the slices exactly,
    // so only the lower bound is sharp; the first test reads the 20 s).
    EXPECT_GE(waited, platform::seconds(21));
    // The environment must have been told of the timeout once; the lock is held to the end of the
    // test, since nothing below needs it.
    std::lock_guard lock(env->mutex);
    EXPECT_EQ(env->timeouts.size(), 1u);
}

TEST_F(KVACAccessorTest, CredentialsNeverReachTheOutput) {
    // Drops the six characters of "Basic ", leaving the encoded user and password, which can be
    // turned back into plain text and so count as a secret too.
    const std::string encoded = expectedAuthorization().substr(6);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // One call for each way an exchange can go while the certificate is trusted: success, a wrong
    // password, an insecure address and an unknown file. The rejected certificate follows once the
    // anchor is removed.
    std::vector<Outcome> outcomes = {
        list(sim->baseUrl()),
        list(sim->baseUrl(), "wrong"),
        list("http://127.0.0.1:" + std::to_string(sim->port())),
        release(sim->baseUrl(), "10.0.0.7", "G-404", false),
    };
    platform::TlsTrustHook::removeAllTrustedCertificates();
    outcomes.push_back(list(sim->baseUrl()));
    const std::string output =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    // Besides the whole password, its part before the colon is searched for, which would still
    // show if a message split the text there or altered the letters behind it.
    for (const std::string& secret : {std::string(kPassword), std::string("s3cret"), encoded}) {
        EXPECT_EQ(output.find(secret), std::string::npos) << "the output shows " << secret;
        for (const auto& o : outcomes) {
            if (o.error) {
                // Descriptions are checked as well as the output, since they are handed to
                // listeners and may be shown on screen.
                EXPECT_EQ(o.error->description.find(secret), std::string::npos);
            }
        }
    }
}

TEST_F(KVACAccessorTest, FacadeOperationsAnswerBeforeTheyReturn) {
    auto& facade = KVLumoraService::sharedKVLumoraService();
    // Connects the client's reports to the facade's listeners in place of the recording
    // environment; TearDown puts the earlier one back.
    ConnectivityEnvironment::install(std::make_shared<FacadeConnectivityEnvironment>(facade));
    auto listener = std::make_shared<RecordingListener>();
    facade.addDelegate(listener);

    Outcome listed;
    facade.KVACAuthenticateUsernamePasswordAuthenticationComplete(sim->baseUrl(), kUser, kPassword,
                                                                  listed.handler());
    // Checked directly after the call with no waiting in between, so the completion must have run
    // before the facade returned.
    EXPECT_EQ(listed.calls, 1);
    EXPECT_FALSE(listed.error);
    EXPECT_TRUE(listed.reply);

    Outcome released;
    facade.KVACPrintUsernamePasswordPrinterIpFileGuidDeleteAuthenticationComplete(
        sim->baseUrl(), kUser, kPassword, "10.0.0.7", "G-1", false, released.handler());
    EXPECT_EQ(released.calls, 1);
    EXPECT_FALSE(released.error);
    // The facade can answer for the host afterwards, so the level found during the exchange was
    // kept.
    EXPECT_EQ(facade.connectionSecurityForHost("127.0.0.1"), 2);

    // A server that cannot be reached: the listeners hear of it too.
    int closedPort = 0;
    {
        // Starting a server and letting it go at the end of the block gives a port that was just
        // free and on which nothing listens any more.
        CloudSimulator gone;
        ASSERT_TRUE(gone.start());
        closedPort = gone.port();
    }
    Outcome unreachable;
    facade.KVACAuthenticateUsernamePasswordAuthenticationComplete("127.0.0.1:" + std::to_string(closedPort),
                                                                  kUser, kPassword, unreachable.handler());
    EXPECT_EQ(unreachable.calls, 1);
    ASSERT_TRUE(unreachable.error);
    // Exactly one error over the whole test: the two successful calls before it told the listener
    // nothing, and the failed one told it the same as the completion.
    EXPECT_EQ(listener->errors(), std::vector<Error>{*unreachable.error});
    // The facade is shared by the whole process, so the listener is taken off again and does not
    // hear of later tests.
    facade.deleteDelegate(listener);
}

}  // namespace
}  // namespace lumora::test
