/*
 * Runs an HTTP or HTTPS server whose handler turns each request into a SimRequest, lets serve()
 * build the reply, saves the state and then sends the reply, cut short or trickled when a fault
 * says so. serve() logs the request, calls the hook, takes a scripted fault and runs the route
 * with the longest matching prefix. The server's threads share the routes, faults, log and stall
 * fields with the caller's threads under mutex_, while the service's state carries its own mutex.
 * start() binds the port before its listener thread runs, and stop() wakes waiting requests before
 * it joins that thread.
 */
#include "Simulator/CloudSimulator.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>

#include "Platform/Runtime/Runtime.h"
#include "Simulator/AccessControlRoutes.h"
#include "Simulator/AccountRecoveryRoutes.h"
#include "Simulator/AccountRoutes.h"
#include "Simulator/CloudStateFile.h"
#include "Simulator/KeptPort.h"
#include "Simulator/PrintRoutes.h"
#include "Simulator/RetailRoutes.h"
#include "Simulator/SelfSignedCertificate.h"
#include "Simulator/ServedConnections.h"
#include "Simulator/ServiceDetailRoutes.h"

namespace lumora::sim {
namespace {

// Where a multipart request's own content type waits while its body is read.
constexpr const char* kHiddenContentType = "X-Sim-Multipart-Content-Type";

// Copies the library's request into the simulator's own type. A multipart request arrives here
// with its content type swapped, so the kept value is put back under Content-Type and the carrier
// header is left out; routes and the log then see the headers as the client sent them.
SimRequest toSimRequest(const httplib::Request& req) {
    SimRequest r;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    // The query is what follows the first '?': "/a?x=1" gives "x=1", and a target without one
    // leaves it empty.
    if (auto q = req.target.find('?'); q != std::string::npos) r.query = req.target.substr(q + 1);
    for (const auto& [name, value] : req.headers) {
        if (name == kHiddenContentType) continue;
        r.headers.emplace_back(name, name == "Content-Type" && req.has_header(kHiddenContentType)
                                         ? req.get_header_value(kHiddenContentType)
                                         : value);
    }
    r.body = req.body;
    return r;
}

}  // namespace

CloudSimulator::CloudSimulator() : CloudSimulator(Options{}) {}

// The default routes go in at construction, so a route added later with the same prefix and a
// matching method takes precedence over them (see serve()).
CloudSimulator::CloudSimulator(Options options) : options_(std::move(options)) {
    installDefaultRoutes();
}

CloudSimulator::~CloudSimulator() {
    stop();
}

std::string CloudSimulator::baseUrl() const {
    return std::string(options_.https ? "https" : "http") + "://" + hostAndPort();
}

// The port is known only once start() has bound it: before that it reads 0, and after a failed
// bind it is not a usable port.
std::string CloudSimulator::hostAndPort() const {
    return options_.host + ":" + std::to_string(port_);
}

std::string CloudSimulator::certificatePem() const {
    return certificate_ ? certificate_->certificatePem() : std::string{};
}

std::string CloudSimulator::certificateKeyHash() const {
    return certificate_ ? certificate_->publicKeyHash() : std::string{};
}

// Each step that can fail comes before the listener thread exists, so a failure only has to drop
// what was made and set startError_. Calling it on a running simulator changes nothing and answers
// true.
bool CloudSimulator::start() {
    if (server_) return true;
    startError_.clear();
    int keptPort = 0;
    if (!options_.stateFile.empty()) {
        stateFile_ = std::make_unique<CloudStateFile>(options_.stateFile);
        try {
            // Loading fills state_ and yields the port of the earlier run; 0 stands for no kept
            // port.
            keptPort = stateFile_->load(state_).value_or(0);
        } catch (const std::exception& e) {
            startError_ = std::string(e.what()) + " (remove it to start afresh)";
            stateFile_.reset();
            return false;
        }
    }
    if (options_.https) {
        try {
            certificate_ = options_.certificateFile.empty()
                               ? std::make_unique<SelfSignedCertificate>(options_.certificateValidDays,
                                                                         "localhost", options_.host)
                               : SelfSignedCertificate::keptIn(options_.certificateFile,
                                                               options_.certificateValidDays, options_.host);
        } catch (const std::exception& e) {
            startError_ = std::string(e.what()) + " (remove it to start afresh)";
            stateFile_.reset();
            return false;
        }
        server_ = std::make_unique<httplib::SSLServer>(certificate_->certificate(), certificate_->key());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    allowSlowClients(*server_);
    // Only the address may be reused (a closed connection's TIME_WAIT), not
    // a port another server listens on: the library's default would also
    // share a listening port, and a kept port that is taken must be told.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Runs on a server thread for every method. The reply's status and headers are set first, then
    // one of three ways to send the body is chosen: dropped part-way, trickled, or whole. A drop
    // takes precedence over a trickle.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        SimRequest request = toSimRequest(req);
        SimReply reply;
        SimFault fault;
        bool faulted = false;
        serve(request, reply, fault, faulted);
        // What the request changed is kept before the client hears of it.
        (void)saveState();
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) res.set_header(name, value);
        std::optional<std::size_t> dropAfter = faulted ? fault.dropAfterBytes : std::nullopt;
        // A route that closes the connection itself overrides the fault's byte count, so no body
        // byte is sent.
        if (reply.closesConnection) dropAfter = 0;
        if (dropAfter) {
            // The full body size is announced but only `keep` bytes are written, so the client
            // sees a broken transfer and not a short reply. With a 50-byte body and a drop after
            // 10, it is promised 50 and gets 10; a drop after 80 is capped at 50.
            const std::size_t keep = std::min(*dropAfter, reply.body.size());
            auto body = std::make_shared<std::string>(std::move(reply.body));
            res.set_content_provider(body->size(), reply.contentType,
                                     [body, keep](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         if (keep > 0) sink.write(body->data(), keep);
                                         return false;  // drops the connection mid-body
                                     });
        } else if (faulted && fault.tricklePiece) {
            auto body = std::make_shared<std::string>(std::move(reply.body));
            res.set_content_provider(
                body->size(), reply.contentType,
                [this, body, piece = *fault.tricklePiece, interval = fault.trickleInterval](
                    std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    platform::Runtime::sleepFor(interval);
                    // Checked after each sleep, so a long trickle ends at the next piece once
                    // stop() has begun and does not hold up the join.
                    if (isStopping()) return false;
                    // The last piece is cut to what remains: a 10-byte body in pieces of 4 goes
                    // out as 4, 4 and 2 bytes, with the interval waited before each.
                    sink.write(body->data() + offset, std::min(piece, body->size() - offset));
                    return true;
                });
        } else {
            res.set_content(reply.body, reply.contentType);
        }
    };
    // Bodies are taken raw through a content reader: the server's own body
    // reading refuses form-encoded bodies over a few kilobytes, and a client
    // sends that content type by default for every body it posts.
    auto rawBody = [handler](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
        // The request is const and its body still unread, so a copy collects the chunks and goes
        // to the common handler.
        httplib::Request whole = req;
        reader([&](const char* data, std::size_t length) {
            whole.body.append(data, length);
            return true;
        });
        handler(whole, res);
    };
    // The server would parse a multipart body itself (and only with a bare
    // boundary parameter), never handing it over raw: its content type is
    // hidden until the body is read, and put back for the routes.
    server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        auto& headers = const_cast<httplib::Request&>(req).headers;  // the server's own, non-const request
        auto type = headers.find("Content-Type");
        if (type != headers.end() && type->second.rfind("multipart/form-data", 0) == 0) {
            headers.emplace(kHiddenContentType, type->second);
            type->second = "application/octet-stream";
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const char* pattern = ".*";
    server_->Get(pattern, handler);
    server_->Delete(pattern, handler);
    server_->Post(pattern, rawBody);
    server_->Put(pattern, rawBody);
    server_->Patch(pattern, rawBody);
    // An explicit port wins over the kept one: with options 0 and a kept 5000, 5000 is wanted;
    // with options 6000, 6000 is. Only when both are 0 is a free port looked for.
    const int wanted = options_.port != 0 ? options_.port : keptPort;
    port_ = wanted == 0 ? bindFirstKeptPort(*server_, options_.host) : wanted;
    if (wanted != 0 && !server_->bind_to_port(options_.host, wanted)) port_ = -1;
    if (port_ <= 0) {
        startError_ = wanted == 0 ? "no free port on " + options_.host
                                  : "port " + std::to_string(wanted) + " on " + options_.host +
                                        " is taken by another program";
        if (keptPort != 0 && options_.port == 0)
            startError_ += " (the port kept in " + options_.stateFile.string() + ")";
        server_.reset();
        return false;
    }
    // Saved as soon as the port is bound, so the file holds it even if no request ever comes; a
    // file that cannot be written makes the start fail.
    if (auto error = saveState()) {
        startError_ = *error;
        server_.reset();
        return false;
    }
    {
        // An earlier stop() leaves the flag set, and with it every stall and held answer of the
        // new run would end at once with a 503.
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    // The server ignores a stop that comes before its accept loop runs, and
    // the listener would then never end: start answers only once it runs.
    while (!server_->is_running()) std::this_thread::yield();
    return true;
}

// The flag is set and both conditions are notified before the server is stopped, because the
// listener ends only after its requests do: one still waiting in a stall would block the join for
// good. Dropping the server lets start() run again, and the last save comes when no request can
// change the state any more.
void CloudSimulator::stop() {
    if (!server_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stallReleased_.notify_all();
    heldAnswersEnd_.notifyAll();
    server_->stop();
    if (listener_.joinable()) listener_.join();
    server_.reset();
    (void)saveState();
}

// Without a bound port there is nothing valid to keep, so a simulator that never started leaves
// its file alone.
std::optional<std::string> CloudSimulator::saveState() {
    if (!stateFile_ || port_ <= 0) return std::nullopt;
    return stateFile_->save(state_, port_);
}

bool CloudSimulator::isStopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void CloudSimulator::addRoute(std::string method, std::string pathPrefix, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_.push_back(Route{std::move(method), std::move(pathPrefix), std::move(handler)});
}

void CloudSimulator::scriptFault(std::string pathPrefix, SimFault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(ScriptedFault{std::move(pathPrefix), std::move(fault)});
}

// Takes the first scripted fault whose prefix matches, in script order and not by longest prefix
// as routes are chosen. The fault is copied before its count drops, since the entry may be erased:
// with times 2, the first match leaves 1 and the second removes it.
std::optional<SimFault> CloudSimulator::takeFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (path.rfind(it->prefix, 0) != 0) continue;
        SimFault fault = it->fault;
        if (--it->fault.times <= 0) faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

void CloudSimulator::setRequestHook(RequestHook hook) {
    std::lock_guard lock(mutex_);
    requestHook_ = std::move(hook);
}

// Raising the generation frees only the requests waiting now; one that stalls afterwards records
// the new number and waits for the next release.
void CloudSimulator::releaseStalls() {
    {
        std::lock_guard lock(mutex_);
        ++stallGeneration_;
    }
    stallReleased_.notify_all();
}

int CloudSimulator::stalledCount() const {
    std::lock_guard lock(mutex_);
    return stalled_;
}

// The count goes up under the same lock that the wait gives up, so whoever reads a stalledCount()
// of 1 can call releaseStalls() and be sure that request is freed. Answers false when the
// simulator stops, even if a release came too.
bool CloudSimulator::waitInStall() {
    std::unique_lock lock(mutex_);
    const auto generation = stallGeneration_;
    ++stalled_;
    stallReleased_.wait(lock, [&] { return stopping_ || stallGeneration_ != generation; });
    --stalled_;
    return !stopping_;
}

// Running out the wait is the normal end and answers true; only a stop cuts it short.
bool CloudSimulator::holdAnswer(platform::Duration wait) {
    std::unique_lock lock(mutex_);
    heldAnswersEnd_.waitFor(lock, wait, [&] { return stopping_; });
    return !stopping_;
}

// Fills `reply`, and `fault` when one applies, in a fixed order: log, hook, fault delay, stall,
// early failure, route, held answer, then the fault's changes to the finished reply. `faulted`
// stays set on the early returns, so the caller still applies a drop or trickle to those replies.
void CloudSimulator::serve(const SimRequest& request, SimReply& reply, SimFault& fault, bool& faulted) {
    Handler handler;
    RequestHook hook;
    {
        std::lock_guard lock(mutex_);
        if (options_.keepRequestLog) log_.push_back(request);
        hook = requestHook_;
        std::size_t best = 0;
        for (const auto& route : routes_) {
            bool methodOk = route.method == "*" || route.method == request.method;
            // Because of >=, the later of two equally long prefixes wins. For "/test/echo/a", a
            // route at "/test/echo/" (11 characters) beats one at "/test/" (6), whichever was
            // added first.
            if (methodOk && request.path.rfind(route.prefix, 0) == 0 && route.prefix.size() >= best) {
                best = route.prefix.size();
                handler = route.handler;
            }
        }
    }
    // The hook and the handler are called on copies with mutex_ free: a hook that blocks does not
    // hold up other requests, and either may call back into the simulator without a deadlock.
    if (hook) hook(request);
    if (auto scripted = takeFault(request.path)) {
        fault = *scripted;
        faulted = true;
    }
    if (faulted && fault.delay) platform::Runtime::sleepFor(*fault.delay);
    if (faulted && fault.stall && !waitInStall()) {
        reply = SimReply::raw(503, "");
        return;
    }
    // The route does not run here, so the request leaves the service's state unchanged, and the
    // fault's body and truncation are not applied.
    if (faulted && fault.failsBeforeRoute) {
        reply = SimReply::cloudStatus(fault.httpStatus.value_or(500),
                                      fault.cloudStatus.value_or(kStatusServerError));
        reply.body = renderCloudReply(reply.header, reply.body);
        return;
    }
    reply = handler ? handler(request, state_) : SimReply::raw(404, "no route", "text/plain");
    if (reply.answerAfter && !holdAnswer(*reply.answerAfter)) {
        reply = SimReply::raw(503, "");
        return;
    }
    if (!faulted) {
        if (reply.cloudEnvelope) reply.body = renderCloudReply(reply.header, reply.body);
        return;
    }
    // From here the route has already run: the state keeps its changes even though the client is
    // told of a failure.
    if (fault.httpStatus) reply.status = *fault.httpStatus;
    // Any cloud field in the fault forces the envelope, so that even a raw reply can carry the
    // status, severity or message.
    if (fault.cloudStatus || fault.cloudSeverity || fault.cloudMessage) reply.cloudEnvelope = true;
    if (fault.cloudStatus) reply.header.statusCode = *fault.cloudStatus;
    if (fault.cloudSeverity) reply.header.severity = *fault.cloudSeverity;
    if (fault.cloudMessage) reply.header.message = fault.cloudMessage;
    if (reply.cloudEnvelope) reply.body = renderCloudReply(reply.header, reply.body);
    // A scripted body replaces the rendered one, envelope included, and truncation comes last so
    // that it cuts whichever body is sent. A limit at or above the body's size leaves it whole.
    if (fault.body) reply.body = *fault.body;
    if (fault.truncateBodyAt && *fault.truncateBodyAt < reply.body.size())
        reply.body.resize(*fault.truncateBodyAt);
}

// Returns a copy, so the caller can read it while further requests are being logged.
std::vector<SimRequest> CloudSimulator::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<SimRequest> CloudSimulator::requestsTo(const std::string& pathPrefix) const {
    std::lock_guard lock(mutex_);
    std::vector<SimRequest> out;
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(out),
                 [&](const SimRequest& r) { return r.path.rfind(pathPrefix, 0) == 0; });
    return out;
}

void CloudSimulator::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

void CloudSimulator::installDefaultRoutes() {
    installAccountRecoveryRoutes(*this);
    installAccountRoutes(*this);
    installServiceDetailRoutes(*this);
    installAccessControlRoutes(*this);
    installPrintRoutes(*this);
    installRetailRoutes(*this);
    // Probed by the connection-security check: any well-formed reply will do.
    addRoute("*", "/version/",
             [](const SimRequest&, CloudState&) { return SimReply::cloud("<version>1.0</version>"); });

    // Generic test path: echoes what it got; "size=N" answers N bytes instead.
    addRoute("*", "/test/echo/", [](const SimRequest& r, CloudState&) {
        // "size=3" answers "xxx" as a raw body; without a size the echo states the body's length,
        // not its content.
        if (auto size = queryValue(r.query, "size"); !size.empty()) {
            return SimReply::raw(200, std::string(std::stoul(size), 'x'));
        }
        return SimReply::cloud("<echo method=\"" + xmlEscape(r.method) + "\" path=\"" + xmlEscape(r.path) +
                               "\" length=\"" + std::to_string(r.body.size()) + "\"/>");
    });

    // Sets a cookie: "name=..&value=..", optionally "&domain=..&path=..".
    addRoute("*", "/test/cookie/", [](const SimRequest& r, CloudState&) {
        // "name=a&value=b&path=/x" gives "a=b; Path=/x"; an attribute that is missing or empty is
        // left out of the cookie.
        std::string cookie = queryValue(r.query, "name") + "=" + queryValue(r.query, "value");
        if (auto domain = queryValue(r.query, "domain"); !domain.empty()) cookie += "; Domain=" + domain;
        if (auto path = queryValue(r.query, "path"); !path.empty()) cookie += "; Path=" + path;
        SimReply reply = SimReply::cloud("<cookie/>");
        reply.headers.emplace_back("Set-Cookie", cookie);
        return reply;
    });
}

}  // namespace lumora::sim
