#include "Platform/UI/Web/DevToolsConnection.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>
#include <vector>

#include "Platform/Foundation/Log.h"
#include "Platform/Runtime/OutsideWork.h"
#include "Platform/Runtime/ParkingLot.h"
#include "Platform/Runtime/Runtime.h"

namespace platform {

namespace {

constexpr const char* kEndedText = "browser ended";
// One message larger than this is a broken browser, not a page.
constexpr std::size_t kMaxMessageBytes = 256u << 20;

}  // namespace

DevToolsConnection::DevToolsConnection(BrowserProcess process) : process_(std::move(process)) {
    reader_ = Runtime::startThread("web.devtools", [this] {
        // Waiting on the browser's pipe is not waiting on the clock: the
        // reader must not hold back the manual clock of the tests.
        ParkingLot::setCounted(*ThreadParker::current(), false);
        readLoop();
    });
}

DevToolsConnection::~DevToolsConnection() {
    close();
}

std::shared_ptr<DevToolsConnection> DevToolsConnection::shared(BrowserProcess process) {
    return std::shared_ptr<DevToolsConnection>(
        new DevToolsConnection(std::move(process)), [](DevToolsConnection* conn) {
            if (conn->reader_.id() != std::this_thread::get_id()) {
                delete conn;
                return;
            }
            Runtime::startThread("web.devtools.end", [conn] { delete conn; }).detach();
        });
}

void DevToolsConnection::close() {
    std::lock_guard<std::mutex> lk(closeMutex_);
    // Killing the browser ends the reader's read with end of file.
    if (process_.pid() > 0) {
        ::kill(-process_.pid(), SIGKILL);
        ::kill(process_.pid(), SIGKILL);
    }
    if (reader_.joinable()) reader_.join();
    {
        std::lock_guard<std::mutex> writing(writeMutex_);
        process_.end();
    }
}

bool DevToolsConnection::isAlive() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return alive_;
}

void DevToolsConnection::setEventHandler(const std::string& sessionId, EventHandler handler) {
    std::lock_guard<std::mutex> lk(mutex_);
    handlers_[sessionId] = std::make_shared<EventHandler>(std::move(handler));
}

void DevToolsConnection::removeEventHandler(const std::string& sessionId) {
    std::lock_guard<std::mutex> lk(mutex_);
    handlers_.erase(sessionId);
}

bool DevToolsConnection::writeMessage(const std::string& text) {
    // A browser that died leaves a pipe without reader: the write fails with
    // EPIPE, and the signal it raises is taken here instead of ending us.
    sigset_t pipeSet;
    sigset_t old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        if (process_.commandFd() < 0) {
            ok = false;
            break;
        }
        const ssize_t n = ::write(process_.commandFd(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!ok && errno == EPIPE) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

std::uint64_t DevToolsConnection::expectAnswer(const std::string& method, ReplyHandler handler) {
    const auto id = nextId_++;
    // The browser answers on the reader, which the manual clock does not
    // count: until the answer is handled, time waits for it.
    auto answer = std::make_shared<OutsideWork>("the browser's answer to " + method);
    pending_[id] = [answer, handler = std::move(handler)](const Reply& reply) {
        if (handler) handler(reply);
        answer->end();
    };
    return id;
}

std::string DevToolsConnection::commandText(std::uint64_t id, const std::string& method, Json params,
                                            const std::string& sessionId) {
    Json message = {
        {"id", id}, {"method", method}, {"params", params.is_null() ? Json::object() : std::move(params)}};
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.push_back('\0');
    return text;
}

void DevToolsConnection::send(const std::string& method, Json params, const std::string& sessionId,
                              ReplyHandler handler, std::optional<DevToolsTurns::Kind> turn) {
    std::uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        if (alive_) id = expectAnswer(method, std::move(handler));
    }
    if (id == 0) {
        if (handler) handler(Reply{{}, std::string(kEndedText)});
        return;
    }
    const auto text = commandText(id, method, std::move(params), sessionId);
    if (const auto kind = turn.value_or(DevToolsTurns::kindOf(method));
        kind != DevToolsTurns::Kind::Free && !sessionId.empty())
        return writeInTurn(sessionId, kind, id, text);
    bool written;
    {
        std::lock_guard<std::mutex> lk(writeMutex_);
        written = writeMessage(text);
    }
    // A failed write means the browser is going: the reader's end of file
    // answers every pending command, this one included.
    (void)written;
}

void DevToolsConnection::writeInTurn(const std::string& sessionId, DevToolsTurns::Kind kind, std::uint64_t id,
                                     const std::string& text) {
    std::lock_guard<std::mutex> writing(writeMutex_);
    {
        std::lock_guard<std::mutex> lk(mutex_);
        // Answered already: the browser ended meanwhile.
        if (!pending_.count(id)) return;
        if (!turns_.give(sessionId, kind, id, text, DevToolsTurns::Clock::now())) return;
    }
    // A failed write: as in send.
    (void)writeMessage(text);
}

void DevToolsConnection::writeReleased(std::optional<std::uint64_t> reply) {
    // Held as a flag and a number: GCC's optimiser takes an optional reset
    // under one lock and read under another for one read uninitialised.
    bool answered = reply.has_value();
    const std::uint64_t answeredId = reply.value_or(0);
    std::vector<std::string> settles;
    {
        // Nothing waits and no picture's turn ends: nothing to write, and
        // the reader takes no turn at writing.
        std::lock_guard<std::mutex> lk(mutex_);
        if (!turns_.holdsAny()) {
            if (answered) (void)turns_.answered(answeredId);
            settles = turns_.settles();
            if (settles.empty()) return;
            answered = false;
        }
    }
    bool askWord = false;
    {
        std::lock_guard<std::mutex> writing(writeMutex_);
        std::vector<std::string> going;
        {
            std::lock_guard<std::mutex> lk(mutex_);
            const auto now = DevToolsTurns::Clock::now();
            if (answered) going = turns_.answered(answeredId);
            // The pictures answered end their turn once the page took a
            // command after them: it takes its commands in order, its new
            // screen first.
            auto more = turns_.settles();
            settles.insert(settles.end(), more.begin(), more.end());
            for (const auto& session : settles) {
                if (!alive_) break;
                const auto id = expectAnswer(kSettleMethod, {});
                turns_.settling(session, id);
                going.push_back(commandText(id, kSettleMethod, {{"expression", "0"}}, session));
            }
            auto late = turns_.overdue(now);
            going.insert(going.end(), std::make_move_iterator(late.begin()),
                         std::make_move_iterator(late.end()));
            askWord = turns_.wantsWord(now);
            if (askWord) turns_.askedForWord();
        }
        for (const auto& text : going) (void)writeMessage(text);
    }
    // Whether the browser that said nothing since a command was held is
    // there at all: one that answers this (or says anything else) is
    // talking, and what waits counts its hold from then; one stopped says
    // nothing, and what waits keeps its turn.
    if (askWord) send("Browser.getVersion", Json::object());
}

std::optional<DevToolsConnection::Reply> DevToolsConnection::Pending::waitFor(
    std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lk(mutex_);
    if (!answered_.wait_for(lk, limit, [this] { return reply_.has_value(); })) return std::nullopt;
    return reply_;
}

bool DevToolsConnection::Pending::isAnswered() {
    std::lock_guard<std::mutex> lk(mutex_);
    return reply_.has_value();
}

std::shared_ptr<DevToolsConnection::Pending> DevToolsConnection::ask(const std::string& method, Json params,
                                                                     const std::string& sessionId,
                                                                     std::function<void()> answered) {
    auto pending = std::make_shared<Pending>();
    send(method, std::move(params), sessionId, [pending, answered = std::move(answered)](const Reply& r) {
        {
            std::lock_guard<std::mutex> lk(pending->mutex_);
            pending->reply_ = r;
            pending->answered_.notify_all();
        }
        if (answered) answered();
    });
    return pending;
}

DevToolsConnection::Reply DevToolsConnection::call(const std::string& method, Json params,
                                                   const std::string& sessionId,
                                                   std::chrono::milliseconds limit) {
    auto reply = ask(method, std::move(params), sessionId)->waitFor(limit);
    if (!reply) {
        Log::warning(LogCategory::App, "browser did not answer " + method + " in time");
        return Reply{{}, std::string("no answer from the browser")};
    }
    return *reply;
}

std::optional<DevToolsConnection::Reply> DevToolsConnection::awaitWhileHeard(
    Pending& pending, std::chrono::steady_clock::time_point asked, std::chrono::milliseconds silence,
    std::chrono::steady_clock::time_point until) {
    for (;;) {
        // Each word of the browser moves the end of the wait on, up to `until`.
        const auto quietUntil = std::min(std::max(asked, lastHeard()) + silence, until);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            quietUntil - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            return pending.waitFor(std::chrono::milliseconds::zero());
        // Then looked at again: a word heard meanwhile moves the end on.
        if (auto reply = pending.waitFor(left + std::chrono::milliseconds(1))) return reply;
    }
}

DevToolsConnection::Reply DevToolsConnection::callWhileHeard(const std::string& method, Json params,
                                                             const std::string& sessionId,
                                                             std::chrono::milliseconds silence,
                                                             std::chrono::steady_clock::time_point until) {
    const auto asked = std::chrono::steady_clock::now();
    const auto pending = ask(method, std::move(params), sessionId);
    if (auto reply = awaitWhileHeard(*pending, asked, silence, until)) return *reply;
    const std::string why = std::chrono::steady_clock::now() >= until
                                ? "the browser did not answer " + method + " in its time, though it talked"
                                : "the browser said nothing while asked " + method;
    Log::warning(LogCategory::App, why);
    return Reply{{}, why};
}

int DevToolsConnection::readWaitMs() {
    std::lock_guard<std::mutex> lk(mutex_);
    const auto due = turns_.nextOverdue();
    if (!due) return static_cast<int>(kQuietWake.count());
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*due - DevToolsTurns::Clock::now()).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, kQuietWake.count()));
}

void DevToolsConnection::readLoop() {
    std::string buffer;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        // A command held too long goes though the browser says nothing: a
        // picture it never answers holds nothing given after it for good.
        pollfd replies{process_.replyFd(), POLLIN, 0};
        const int ready = ::poll(&replies, 1, readWaitMs());
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            writeReleased(std::nullopt);
            continue;
        }
        const ssize_t n = ::read(process_.replyFd(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lastHeard_.store(std::chrono::steady_clock::now());
        {
            std::lock_guard<std::mutex> lk(mutex_);
            turns_.heard(DevToolsTurns::Clock::now());
        }
        buffer.append(chunk.data(), static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (;;) {
            const auto end = buffer.find('\0', start);
            if (end == std::string::npos) break;
            dispatch(buffer.substr(start, end - start));
            start = end + 1;
        }
        buffer.erase(0, start);
        if (buffer.size() > kMaxMessageBytes) {
            Log::error(LogCategory::App, "browser sent an oversized message; closing it");
            break;
        }
    }
    endAll();
}

void DevToolsConnection::dispatch(const std::string& text) {
    Json message = Json::parse(text, nullptr, false);
    if (!message.is_object()) return;
    if (auto id = message.find("id"); id != message.end() && id->is_number_unsigned()) {
        ReplyHandler handler;
        {
            std::lock_guard<std::mutex> lk(mutex_);
            auto it = pending_.find(id->get<std::uint64_t>());
            if (it == pending_.end()) return;
            handler = std::move(it->second);
            pending_.erase(it);
        }
        writeReleased(id->get<std::uint64_t>());
        Reply reply;
        if (auto e = message.find("error"); e != message.end()) {
            reply.error = e->is_object() ? e->value("message", std::string("error")) : std::string("error");
        } else {
            reply.result = message.value("result", Json::object());
        }
        handler(reply);
        return;
    }
    // A command held too long goes at the browser's next word.
    writeReleased(std::nullopt);
    const auto method = message.value("method", std::string());
    if (method.empty()) return;
    const auto session = message.value("sessionId", std::string());
    std::shared_ptr<EventHandler> handler;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        auto it = handlers_.find(session);
        if (it == handlers_.end()) return;
        handler = it->second;
    }
    static const Json empty = Json::object();
    auto params = message.find("params");
    (*handler)(method, params != message.end() ? *params : empty);
}

void DevToolsConnection::endAll() {
    std::map<std::uint64_t, ReplyHandler> pending;
    std::map<std::string, std::shared_ptr<EventHandler>> handlers;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        alive_ = false;
        pending.swap(pending_);
        handlers = handlers_;
        // What waited for its turn is answered with the rest.
        turns_.clear();
    }
    for (auto& [id, handler] : pending) handler(Reply{{}, std::string(kEndedText)});
    static const Json empty = Json::object();
    for (auto& [session, handler] : handlers) (*handler)(kBrowserEnded, empty);
}

}  // namespace platform
