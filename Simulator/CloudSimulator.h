#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Condition.h"
#include "Simulator/CloudState.h"
#include "Simulator/SimTypes.h"

namespace httplib {
class Server;
}

namespace lumora::sim {

class CloudStateFile;
class SelfSignedCertificate;

// The local cloud-service simulator: HTTP or HTTPS on loopback, a route
// table by path prefix, a log of every request, and faults scripted per
// request. Its server threads are its own (not Runtime threads), so they
// never hold a manual clock still; delays wait on the Runtime clock.
//
// A new path is one addRoute call (see installDefaultRoutes).
class CloudSimulator {
public:
    struct Options {
        bool https = false;
        int port = 0;  // 0: an ephemeral port, or the one the state file keeps
        std::string host = "127.0.0.1";
        // Where the service keeps its port and what it remembers between
        // runs (CloudStateFile); empty: nothing is kept. With a file, start()
        // takes the state and the port it holds, and every request that
        // changed the state is written there before its reply leaves.
        std::filesystem::path stateFile{};
        // The HTTPS certificate is valid from an hour ago for this many days;
        // a negative number gives one that expired.
        int certificateValidDays = 30;
        // Where an HTTPS service keeps its key and certificate between runs
        // (SelfSignedCertificate::keptIn), as a real server keeps the one its
        // clients trusted; empty: a fresh one at each start.
        std::filesystem::path certificateFile{};
        // Whether every request, body included, is kept for requests(): what
        // tests read. A service that runs for a person (the runner's, the
        // cloud-sim program's) keeps none, since nobody reads them and each
        // upload's bytes would stay in memory for the rest of the run.
        bool keepRequestLog = true;
    };
    using Handler = std::function<SimReply(const SimRequest&, CloudState&)>;

    CloudSimulator();
    explicit CloudSimulator(Options options);
    ~CloudSimulator();
    CloudSimulator(const CloudSimulator&) = delete;
    CloudSimulator& operator=(const CloudSimulator&) = delete;

    // Answers false when it cannot start: the port cannot be bound (the
    // kept one is taken by another program), or the state file cannot be
    // read; startError() then says why.
    bool start();
    const std::string& startError() const { return startError_; }
    // Releases stalled requests, closes every connection, joins the threads.
    void stop();

    int port() const { return port_; }
    bool isHttps() const { return options_.https; }
    // "http://127.0.0.1:port" (no trailing slash).
    std::string baseUrl() const;
    // "127.0.0.1:port": the address without a scheme.
    std::string hostAndPort() const;
    // The self-signed certificate of an HTTPS simulator ("" for HTTP).
    std::string certificatePem() const;
    // The base64 SHA-256 of that certificate's public key ("" for HTTP): a
    // browser trusts the simulator's pages by it
    // (WebBrowser::trustServerKey).
    std::string certificateKeyHash() const;

    // Method "*" matches any method; the longest matching prefix wins.
    void addRoute(std::string method, std::string pathPrefix, Handler handler);
    // The fault applies to the next `fault.times` requests whose path starts
    // with the prefix; faults of one prefix apply in the order scripted.
    void scriptFault(std::string pathPrefix, SimFault fault);
    void releaseStalls();
    // Called on the serving thread with every request, after it is logged
    // and before its fault and route; it may block, which holds the request
    // (a test that ends the client mid-request). Null removes it.
    using RequestHook = std::function<void(const SimRequest&)>;
    void setRequestHook(RequestHook hook);
    // Requests waiting in a stall right now.
    int stalledCount() const;

    // The requests served so far (none without Options::keepRequestLog).
    std::vector<SimRequest> requests() const;
    std::vector<SimRequest> requestsTo(const std::string& pathPrefix) const;
    void clearLog();

    CloudState& state() { return state_; }
    // Writes the state file now (a no-op without one, or when nothing
    // changed since the last write); answers why it failed.
    std::optional<std::string> saveState();

private:
    struct Route {
        std::string method;
        std::string prefix;
        Handler handler;
    };
    struct ScriptedFault {
        std::string prefix;
        SimFault fault;
    };

    void installDefaultRoutes();
    void serve(const SimRequest& request, SimReply& reply, SimFault& fault, bool& faulted);
    std::optional<SimFault> takeFault(const std::string& path);
    bool waitInStall();
    // Waits `wait` on the Runtime clock before an answer leaves; false when
    // the simulator stops meanwhile.
    bool holdAnswer(platform::Duration wait);
    bool isStopping() const;

    Options options_;
    std::string startError_;
    std::unique_ptr<CloudStateFile> stateFile_;
    std::unique_ptr<SelfSignedCertificate> certificate_;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    int port_ = 0;
    CloudState state_;

    mutable std::mutex mutex_;
    std::condition_variable stallReleased_;
    platform::Condition heldAnswersEnd_;
    std::uint64_t stallGeneration_ = 0;
    bool stopping_ = false;
    int stalled_ = 0;
    std::vector<Route> routes_;
    std::vector<ScriptedFault> faults_;
    RequestHook requestHook_;
    std::vector<SimRequest> log_;
};

}  // namespace lumora::sim
