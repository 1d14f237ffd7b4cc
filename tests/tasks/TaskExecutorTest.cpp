// The executor's run sequence against a loopback server, one path per test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Services/Connectivity/HttpConnection.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Tasks/Accounts/GetUserTagTask.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "Services/Tasks/Jobs/ContentUploadTask.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/RecordingListener.h"
#include "tests/tasks/ProbeTask.h"
#include "tests/tasks/ReplyServer.h"

namespace lumora {
namespace {

using test::ProbeTask;
using test::RecordingListener;
using test::ReplyServer;
using Calls = std::vector<std::string>;

// Waits in real time, at most twenty seconds, until a thread that runs on
// the hand-driven clock has shown what it made of it.
bool seenWithin(const std::function<bool()>& seen) {
    // The deadline uses the steady clock, which keeps running while a test holds the manual clock
    // still, so the wait ends even if the watched thread never moves.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is asked before the deadline is looked at, so one that already holds gives
    // true even if this thread was kept from running for longer than the limit.
    while (!seen()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        // Yielding hands the processor to the watched thread without a sleep, so the result is
        // noticed soon after it appears.
        std::this_thread::yield();
    }
    return true;
}

// Listens for what the executor and the connection post.
class TaskExecutorTest : public ::testing::Test {
protected:
    // Reachability and the facade are shared by the whole process, so the simulation is reset here
    // as well as in TearDown, and a run never starts with a network state left by other tests.
    void SetUp() override {
        platform::Reachability::resetSimulation();
        KVLumoraService::sharedKVLumoraService().addDelegate(listener);
    }
    // Undoes what a test leaves in process-wide state: the listener, a simulated network status,
    // and the language list that the Accept-Language test stores. Without the last step the header
    // check in RequestCarriesTheTasksPartsAndTheStandardHeaders would depend on the order of the
    // tests.
    void TearDown() override {
        KVLumoraService::sharedKVLumoraService().deleteDelegate(listener);
        platform::Reachability::resetSimulation();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("AppleLanguages");
    }

    // A saved directory of the given type with an account holding a tag.
    std::shared_ptr<LMDirectory> makeDirectory(const std::string& type,
                                               std::optional<std::string> userTag = "tag-1") {
        // The directory is made in a private context of its own and saved, so the task is handed
        // an object that belongs to another context, as JobTask's tests do with theirs.
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto directory = context->insertNew<LMDirectory>();
        directory->setDirectoryId("dir-" + type);
        // The id comes from the type alone, so a loop that calls makeExecutor() several times
        // stores several directories with the id "dir-PPL". The tests hold on to the returned
        // object and do not look one up by id.
        directory->setType(type);
        directory->setDirectoryUrl(server.baseUrl() + "/ppl");
        auto account = context->insertNew<UserAccount>();
        // The tag is what the X-Lumora-UserTag request header is later expected to carry.
        account->setUserTag(userTag);
        account->setPinMigrated(true);
        directory->setUserAccount(account);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a pointer.
        EXPECT_TRUE(context->save());
        return directory;
    }

    // Builds a run that is ready to start: a ProbeTask aimed at the loopback server, with a saved
    // directory and a fresh marker. The type matters to the run, since a transport error is tried
    // again for "ENTERPRISE" but not for "PPL". Tests change the probe's fields between this call
    // and start().
    std::shared_ptr<TaskExecutor> makeExecutor(const std::string& type = "PPL") {
        auto executor = Task::taskExecutorForThisTask<ProbeTask>();
        auto task = executor->taskAs<ProbeTask>();
        task->url = server.baseUrl() + "/ppl/probe/";
        task->setDirectory(makeDirectory(type));
        // The counter is raised before it is read, so the first executor of the process gets
        // "marker-1" and the next one "marker-2", whichever tests they belong to.
        task->marker = "marker-" + std::to_string(++markers);
        return executor;
    }

    // The reference is good only while the executor lives, because the task ends with its
    // executor. Tests therefore keep the executor in a local variable for as long as they read the
    // probe.
    static ProbeTask& probe(const std::shared_ptr<TaskExecutor>& executor) {
        return *executor->taskAs<ProbeTask>();
    }

    // Whether the task's row reached the store.
    static bool saved(const ProbeTask& task) {
        // A new context is asked, not the task's own, so a row that the task inserted but did not
        // save does not count.
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        // Looks for a TransportData row whose field equals this run's marker. The marker goes in
        // as an argument of the predicate and not as part of its text.
        return !context
                    ->fetch<TransportData>(platform::FetchRequest(
                        "TransportData",
                        platform::Predicate::parse("field == %@", {std::string(task.marker)})))
                    .empty();
    }

    // GoogleTest builds a new fixture object for each test, so the scripted replies, the request
    // count and the listener's records start empty every time.
    ReplyServer server;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    // Failed exchanges the listener heard of, errors and time-outs alike.
    int exchangeFailures() const {
        // Both lists are added up because a refused connection and an idle time-out are told apart
        // by the listener, while the tests only care that one failed exchange is reported once.
        return static_cast<int>(listener->errors().size() + listener->timeouts().size());
    }
    // Rows outlive a test in the shared store: markers are unique per run.
    static inline int markers = 0;
};

TEST_F(TaskExecutorTest, GoodReplyRunsEveryHookInOrderAndSaves) {
    server.script({200, ReplyServer::cloudReply(0, 0, "<item>a</item><item>b</item>")});
    auto executor = makeExecutor();
    // start() runs the whole sequence on the calling thread and returns when it is over, so the
    // results can be read on the next line without waiting.
    executor->start();
    const auto& task = probe(executor);
    // The whole list is compared, so a missing hook, an extra one or a changed order fails the
    // test. Saving sits between onBeforeSavingData and onAfterDataParsing, and onFinishingTask
    // comes last.
    EXPECT_EQ(task.calls,
              (Calls{"onStartingTask", "onBeforeHttpRequest", "onAfterHttpRequest", "getParsers",
                     "onBeforeDataParsing", "onBeforeSavingData", "onAfterDataParsing", "onFinishingTask"}));
    EXPECT_EQ(task.parser->items, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(saved(task));
    EXPECT_FALSE(executor->isCancelled());
    EXPECT_EQ(executor->responseMessage()->statusCode(), 200);
    ASSERT_TRUE(executor->responseMessage()->pplHeaders());
    EXPECT_EQ(executor->responseMessage()->pplHeaders()->version(), "2");
    EXPECT_EQ(server.requestCount(), 1);
    // A header with code 0 and severity 0 raises no notice.
    // SevereHeaderIsPostedEvenWhenTheBodyFailsToParse shows the opposite case.
    EXPECT_EQ(static_cast<int>(listener->notices().size()), 0);
}

TEST_F(TaskExecutorTest, RequestCarriesTheTasksPartsAndTheStandardHeaders) {
    server.script({200, ReplyServer::cloudReply(0, 0, "")});
    auto executor = makeExecutor();
    auto& task = probe(executor);
    task.url = "127.0.0.1:" + std::to_string(server.port()) + "/ppl/probe/";  // scheme from the directory
    // The query is given without its question mark. The executor puts it between address and
    // query, which gives "/ppl/probe/?a=1&b=2" in the request line.
    task.query = "a=1&b=2";
    task.method = "POST";
    // One header of the task's own and one that collides with a standard header, to show that the
    // first gets through and the second gives way to the account's tag.
    task.headers = HttpHeaderFields{{"X-Task", "yes"}, {"X-Lumora-UserTag", "task's own"}};
    executor->start();
    const auto request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/ppl/probe/?a=1&b=2");
    EXPECT_EQ(request.header("X-Task"), "yes");
    // The standard header replaces the task's header of the same name.
    EXPECT_EQ(request.header("X-Lumora-UserTag"), "tag-1");
    EXPECT_TRUE(request.hasHeader("User-Agent"));
    // No language list has been stored in this test, so the header must be left out altogether.
    EXPECT_FALSE(request.hasHeader("Accept-Language"));
}

TEST_F(TaskExecutorTest, AcceptLanguageOnlyWhenMexicanSpanishComesFirst) {
    struct Case {
        std::vector<std::string> languages;
        bool expected;
    };
    // Only the first language counts, and it must be "es-MX" in full: plain "es" and "es-ES" send
    // no header, and neither does "es-MX" in second place behind "en-GB".
    for (const auto& c : {Case{{"es-MX", "en"}, true}, Case{{"es-ES"}, false}, Case{{"es"}, false},
                          Case{{"en-GB", "es-MX"}, false}}) {
        platform::UserDefaults::standardUserDefaults().setStringArray("AppleLanguages", c.languages);
        server.script({200, ReplyServer::cloudReply(0, 0, "")});
        auto executor = makeExecutor();
        executor->start();
        const auto request = server.lastRequest();
        EXPECT_EQ(request.hasHeader("Accept-Language"), c.expected) << c.languages.front();
        // The value is compared only where the header is expected, since a request without it has
        // nothing to compare.
        if (c.expected) {
            EXPECT_EQ(request.header("Accept-Language"), "es-MX");
        }
    }
}

TEST_F(TaskExecutorTest, TransportErrorOfAPublicDirectoryFailsOnceWithoutRetry) {
    auto executor = makeExecutor("PPL");
    auto& task = probe(executor);
    task.url = "http://127.0.0.1:1/ppl/probe/";  // nothing listens there
    executor->start();
    // A single onBeforeHttpRequest proves that there was one attempt. The error hook comes before
    // the cancel hook, and no parsing or saving hook runs.
    EXPECT_EQ(task.calls,
              (Calls{"onStartingTask", "onBeforeHttpRequest", "onHttpRequestError", "onCancelingTask"}));
    EXPECT_TRUE(executor->cancelWithError());
    EXPECT_FALSE(saved(task));
    EXPECT_EQ(exchangeFailures(), 1);
}

TEST_F(TaskExecutorTest, EnterpriseTransportErrorIsTriedTwiceAndReportedOnce) {
    auto executor = makeExecutor("ENTERPRISE");
    auto& task = probe(executor);
    task.url = "http://127.0.0.1:1/unreachable/";
    executor->start();
    // The two counts belong together: onBeforeHttpRequest runs for each attempt, while
    // onHttpRequestError waits until the last attempt has failed.
    EXPECT_EQ(task.count("onBeforeHttpRequest"), 2);
    EXPECT_EQ(task.count("onHttpRequestError"), 1);
    EXPECT_EQ(task.count("onCancelingTask"), 1);
    EXPECT_EQ(task.count("onFinishingTask"), 0);
    // Two exchanges failed but the listener hears of one, so the first failure is kept back while
    // another attempt is still to come.
    EXPECT_EQ(exchangeFailures(), 1);
    // The outcome also reaches the shared facade, which now counts the enterprise side as
    // unreachable.
    EXPECT_FALSE(KVLumoraService::sharedKVLumoraService().enterpriseReachable());
}

// The idle time-out of each kind of request, read from the task classes and
// run through the executor against a server that never answers. The test
// clock jumps to the limit at once, as time does for a thread kept from
// running on a busy machine: once the exchange has looked at the clock there
// (its countdown at 0) it is still waiting, and one second on it has timed
// out with the service's own error, however long the machine took to run it.
TEST_F(TaskExecutorTest, IdleTimeOutOfEachRequestKindHoldsFromBothSides) {
    // The limit is what the task class answers and expected is the number written down here, so a
    // change in a task class shows up as a failed assertion.
    struct Case {
        const char* name;
        double limit;
        int expected;
    };
    const Case cases[] = {
        {"sign-up", Task::taskExecutorForThisTask<GetUserTagTask>()->task()->requestIdleTimeout(), 20},
        {"any other request", Task::taskExecutorForThisTask<ProbeTask>()->task()->requestIdleTimeout(), 40},
        {"upload", Task::taskExecutorForThisTask<PPLContentUploadTask>()->task()->requestIdleTimeout(), 60},
    };
    test::ScopedManualClock scoped(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.limit, c.expected);
        // The last field makes the server hold its reply back until release(), so nothing but the
        // clock can end the exchange.
        server.script({200, "", "text/xml", true});
        auto executor = makeExecutor();
        // The probe stands in for each kind of request by taking over its limit, so the three
        // time-outs run through the same executor path.
        probe(executor).idleTimeout = c.limit;
        // The listener collects across the whole loop, so each case compares with the count before
        // it. After the third case the total is three.
        const int errorsBefore = exchangeFailures();
        std::atomic<bool> done{false};
        // start() blocks until the exchange is over, so it needs a thread of its own while this
        // one moves the clock.
        auto worker = platform::Runtime::startThread("idle-exchange", [&] {
            executor->start();
            done = true;
        });
        // The clock may only move once the request has reached the server. An earlier jump could
        // fall before the countdown has begun and would then not count against it.
        ASSERT_TRUE(server.waitForStalledRequest());
        // The countdown is read from the connection itself, which exists by now because its
        // request has arrived.
        const auto connection = std::dynamic_pointer_cast<HttpConnection>(executor->http());
        ASSERT_TRUE(connection);
        // For sign-up this goes to 20 seconds, where the countdown reads 0 but the exchange still
        // waits. The next advance makes it 21 and the time-out is due. The same holds for 40 and
        // 41, and for 60 and 61.
        scoped.clock().advance(platform::seconds(c.expected));
        // Accepting done as well keeps an exchange that ended too early from costing the full
        // twenty real seconds. The check after it then tells the two outcomes apart.
        EXPECT_TRUE(seenWithin([&] { return done.load() || connection->currentTimeout() <= 0; }))
            << "the countdown stands at " << connection->currentTimeout() << " s";
        EXPECT_FALSE(done.load()) << "ended at the limit";
        scoped.clock().advance(platform::seconds(1));
        EXPECT_TRUE(seenWithin([&] { return done.load(); })) << "still waiting a second past the limit";
        // A reply for an exchange that failed the checks above, so that it ends.
        server.release();
        // The join comes before the probe's fields are read, because the worker thread writes
        // them.
        worker.join();
        ASSERT_TRUE(probe(executor).requestError);
        // The whole error is compared, domain, code and text, so an error raised by some other
        // failure does not pass for the time-out.
        EXPECT_EQ(*probe(executor).requestError, (platform::Error{"Domain", -1001, "Connection timeout."}))
            << probe(executor).requestError->domain << ": " << probe(executor).requestError->description;
        EXPECT_TRUE(executor->cancelWithError());
        EXPECT_EQ(exchangeFailures(), errorsBefore + 1);
    }
}

TEST_F(TaskExecutorTest, EmptyReplyFailsWithTheTaskNameAsDomain) {
    server.script({200, ""});
    auto executor = makeExecutor();
    executor->start();
    const auto& task = probe(executor);
    // An ASSERT, because the lines below dereference the error.
    ASSERT_TRUE(executor->lastError());
    EXPECT_EQ(executor->lastError()->domain, "ProbeTask");
    EXPECT_EQ(executor->lastError()->code, 0);
    EXPECT_EQ(executor->lastError()->description, "No data returned by the server.");
    EXPECT_EQ(task.count("onCancelingTask"), 1);
    EXPECT_EQ(task.count("onFinishingTask"), 0);
    // The empty body is caught before the task is asked for its parsers, so this failure does not
    // pass through the parsing step.
    EXPECT_EQ(task.count("getParsers"), 0);
}

// Replies that must end as failures: nothing saved, nothing reported as done.
TEST_F(TaskExecutorTest, FailedRepliesRunTheFailureHooksOnly) {
    // The two flags make the probe itself throw, for failures that no reply can bring about. The
    // hook named last tells which step is expected to take the blame.
    struct Case {
        const char* name;
        ReplyServer::Reply reply;
        bool throwInParser;
        bool throwBeforeSaving;
        const char* failureHook;
    };
    // The two throwing cases use a reply that is good in itself, so only the exception can make
    // them fail.
    const std::string good = ReplyServer::cloudReply(0, 0, "<item>a</item>");
    // The 500 and 404 replies fail because they carry no cloud header, not because of their
    // status. HttpErrorWithACloudHeaderIsAReplyLikeAnyOther shows a 404 that goes through.
    for (const auto& c : {
             Case{"malformed",
                  {200, "<response><header><status><code>0</code></status></header><body><item>"},
                  false,
                  false,
                  "onParsingError"},
             Case{"error page without header",
                  {500, "<html><body>Internal error</body></html>", "text/html"},
                  false,
                  false,
                  "onParsingError"},
             Case{"error status, empty XML", {404, "<response/>"}, false, false, "onParsingError"},
             Case{"parser throws", {200, good}, true, false, "onParsingError"},
             Case{"storing throws", {200, good}, false, true, "onSavingDataError"},
         }) {
        server.script(c.reply);
        auto executor = makeExecutor();
        auto& task = probe(executor);
        task.parser->throwOnItem = c.throwInParser;
        task.throwBeforeSaving = c.throwBeforeSaving;
        executor->start();
        // Each failure calls the hook of its own step once and then the cancel hook once.
        // onAfterDataParsing stays out even when the parsing itself went well and only storing
        // failed.
        EXPECT_EQ(task.count(c.failureHook), 1) << c.name;
        EXPECT_EQ(task.count("onCancelingTask"), 1) << c.name;
        EXPECT_EQ(task.count("onAfterDataParsing"), 0) << c.name;
        EXPECT_EQ(task.count("onFinishingTask"), 0) << c.name;
        EXPECT_TRUE(executor->cancelWithError()) << c.name;
        EXPECT_FALSE(saved(task)) << c.name;
    }
}

TEST_F(TaskExecutorTest, HttpErrorWithACloudHeaderIsAReplyLikeAnyOther) {
    // The 404 belongs to HTTP and the 2 to the cloud header. They are kept apart: the task sees
    // 404, while the header's code reads as NotAvailable.
    server.script({404, ReplyServer::cloudReply(2, 0, "")});
    auto executor = makeExecutor();
    executor->start();
    const auto& task = probe(executor);
    EXPECT_EQ(task.statusSeen, 404);
    EXPECT_EQ(task.count("onFinishingTask"), 1);
    EXPECT_EQ(executor->responseMessage()->statusCode(), 404);
    ASSERT_TRUE(executor->responseMessage()->pplHeaders());
    EXPECT_EQ(executor->responseMessage()->pplHeaders()->statusCode(), PPLResponseStatus::NotAvailable);
}

TEST_F(TaskExecutorTest, ParseFailureWithRetryMakesExactlyTwoAttempts) {
    server.script({200, "<response><body>"});
    auto executor = makeExecutor();
    probe(executor).retry = true;
    executor->start();
    const auto& task = probe(executor);
    // The repeat happens inside the one start() call, and a second failure ends the run although
    // the probe would still agree to another attempt.
    EXPECT_EQ(server.requestCount(), 2);
    // The first failure is used up by the retry, so only the last one reaches the hook.
    EXPECT_EQ(task.count("onParsingError"), 1);
    EXPECT_EQ(task.count("onAfterDataParsing"), 0);
    EXPECT_EQ(task.count("onCancelingTask"), 1);
    // This counts repeats, not attempts: two requests make a count of 1.
    EXPECT_EQ(executor->retryCount(), 1);
}

TEST_F(TaskExecutorTest, RetryAfterAParseFailureCanSucceed) {
    // Scripted replies are served in the order they were added, so the first attempt gets the
    // broken document and the second the good one.
    server.script({200, "<response><body>"});
    server.script({200, ReplyServer::cloudReply(0, 0, "<item>x</item>")});
    auto executor = makeExecutor();
    probe(executor).retry = true;
    executor->start();
    const auto& task = probe(executor);
    EXPECT_EQ(server.requestCount(), 2);
    // A failure that a retry makes good is never shown to the task, and the run ends as if it had
    // worked at once.
    EXPECT_EQ(task.count("onParsingError"), 0);
    EXPECT_EQ(task.count("onFinishingTask"), 1);
    EXPECT_TRUE(saved(task));
}

TEST_F(TaskExecutorTest, SevereHeaderIsPostedEvenWhenTheBodyFailsToParse) {
    // The header is complete before the document breaks off inside the body, so its code and
    // severity have been read by the time parsing fails.
    server.script(
        {200, "<response><header><status><code>3</code><severity>2</severity></status></header><body><"});
    auto executor = makeExecutor();
    executor->start();
    EXPECT_EQ(static_cast<int>(listener->notices().size()), 1);
    EXPECT_EQ(probe(executor).count("onParsingError"), 1);
}

TEST_F(TaskExecutorTest, NoNetworkCancelsWithErrorBeforeAnyRequest) {
    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::NotReachable);
    auto executor = makeExecutor();
    executor->start();
    // The network is checked after onStartingTask and before onBeforeHttpRequest, so the task gets
    // its start and its cancel hook and nothing between them.
    EXPECT_EQ(probe(executor).calls, (Calls{"onStartingTask", "onCancelingTask"}));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(TaskExecutorTest, CancelWithErrorBeforeSendingRunsTheCancelHookOnce) {
    auto executor = makeExecutor();
    // The callback runs inside onBeforeHttpRequest, which is the last point at which a task can
    // stop the run before anything is sent.
    probe(executor).onBeforeRequest = [](ProbeTask& task) {
        task.executor()->cancelTaskWithError(true);
        task.executor()->cancelTaskWithError(false);  // an error stays an error
    };
    executor->start();
    // Two cancel calls still give one onCancelingTask, because the hook belongs to the end of the
    // run and not to the call.
    EXPECT_EQ(probe(executor).calls, (Calls{"onStartingTask", "onBeforeHttpRequest", "onCancelingTask"}));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(TaskExecutorTest, TaskCancelledDuringTheExchangeEndsSilentlyWithoutParsing) {
    server.script({200, ReplyServer::cloudReply(0, 0, "<item>late</item>"), "text/xml", true});
    auto executor = makeExecutor();
    // start() blocks this thread until the reply is in, so the cancellation has to come from
    // another one.
    std::thread canceller([&] {
        ASSERT_TRUE(server.waitForStalledRequest());
        // The task is cancelled before the server lets go of the reply, so the answer always finds
        // a cancelled task. The other order would let parsing begin first on some runs.
        probe(executor).cancel();
        server.release();
    });
    executor->start();
    canceller.join();
    const auto& task = probe(executor);
    EXPECT_EQ(task.count("getParsers"), 0);
    // Unlike cancelTaskWithError(true), cancelling through the task is no failure, so the cancel
    // hook stays silent too.
    EXPECT_EQ(task.count("onCancelingTask"), 0);
    EXPECT_EQ(task.count("onFinishingTask"), 0);
    EXPECT_FALSE(saved(task));
}

TEST_F(TaskExecutorTest, OwnOnMainReplacesTheTemplate) {
    auto executor = makeExecutor();
    probe(executor).implementsOnMain = true;
    executor->start();
    // Only the middle of the sequence is replaced: onStartingTask and onFinishingTask still run
    // around the task's own onMain.
    EXPECT_EQ(probe(executor).calls, (Calls{"onStartingTask", "onMain", "onFinishingTask"}));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(TaskExecutorTest, ExecutorCancelledBeforeStartRunsNoHook) {
    auto executor = makeExecutor();
    executor->cancel();
    // start() on a cancelled executor returns without even the starting hook, so a queue may still
    // hand over an operation that was cancelled while waiting.
    executor->start();
    EXPECT_TRUE(probe(executor).calls.empty());
}

TEST_F(TaskExecutorTest, QueuedOnAFacadeQueueRunsOnAWorker) {
    server.script({200, ReplyServer::cloudReply(0, 0, "<item>q</item>")});
    auto executor = makeExecutor();
    KVLumoraService::sharedKVLumoraService().informationSyncQueue().addOperation(executor);
    // The queue calls start() on its worker, so the test does not. Waiting here is what makes
    // reading the probe afterwards sound.
    executor->waitUntilFinished();
    EXPECT_EQ(probe(executor).count("onFinishingTask"), 1);
    EXPECT_TRUE(saved(probe(executor)));
}

}  // namespace
}  // namespace lumora
