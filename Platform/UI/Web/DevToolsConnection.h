#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Platform/Runtime/Thread.h"
#include "Platform/UI/Web/BrowserProcess.h"
#include "Platform/UI/Web/DevToolsTurns.h"

namespace platform {

// The DevTools protocol with one browser over its pipe: commands are JSON
// objects with an id, each answered by a reply with the same id; events
// carry a method and, for a page, the session they belong to; every message
// ends with a NUL byte.
//
// Threads: send, call and the handler registry may be used from any thread.
// A reader thread owns the incoming side and runs the reply and event
// handlers there; handlers must be short and hand screen work to the main
// thread. The reader waits on the browser, not on the clock, so it does not
// count for the manual clock of the tests. A page's commands reach the
// browser in turns: a picture never while it has input or a change of the
// page's screen in hand, nor they while it takes a picture (DevToolsTurns).
// A command that waits for its turn is answered as late; it is never lost.
class DevToolsConnection {
public:
    using Json = nlohmann::json;
    // The result of a command, or the protocol's error text ("browser
    // ended" when the browser went away before answering).
    struct Reply {
        Json result;
        std::optional<std::string> error;
        bool ok() const { return !error; }
    };
    using ReplyHandler = std::function<void(const Reply&)>;
    using EventHandler = std::function<void(const std::string& method, const Json& params)>;
    // The event a session's handler gets when the browser has ended.
    static constexpr const char* kBrowserEnded = "Lumora.browserEnded";

    // Takes over a started browser and begins reading from it.
    explicit DevToolsConnection(BrowserProcess process);
    // The same, shared: its handlers may hold it (a weak pointer locked on
    // the reader) while every other owner lets it go, and the reader cannot
    // wait for itself to end, so a connection whose last owner goes on its
    // reader ends on a thread of its own once the handler has returned.
    static std::shared_ptr<DevToolsConnection> shared(BrowserProcess process);
    // Ends the browser and waits for the reader.
    ~DevToolsConnection();
    // Ends the browser now, whoever still holds the connection: the reader
    // ends, the process is reaped and its profile removed. Not from a
    // handler (the reader cannot wait for itself).
    void close();
    DevToolsConnection(const DevToolsConnection&) = delete;
    DevToolsConnection& operator=(const DevToolsConnection&) = delete;

    // Sends a command; the handler (optional) gets its reply on the reader
    // thread, or an error at once when the browser has ended. A page's
    // command takes the turns of its method's kind, or of `turn` (a script
    // that moves the page for the user's drag is the user's input).
    void send(const std::string& method, Json params, const std::string& sessionId = {},
              ReplyHandler handler = {}, std::optional<DevToolsTurns::Kind> turn = std::nullopt);
    // A command's reply, which the sender may wait for, each time for a
    // bounded time, and look at again later.
    class Pending {
    public:
        // The reply, once it came within `limit` of real time.
        std::optional<Reply> waitFor(std::chrono::milliseconds limit);
        bool isAnswered();

    private:
        friend class DevToolsConnection;
        std::mutex mutex_;
        std::condition_variable answered_;
        std::optional<Reply> reply_;
    };
    // Sends a command whose reply is waited for later; `answered`
    // (optional) runs on the reader once the reply can be taken, for one
    // who takes it without waiting.
    std::shared_ptr<Pending> ask(const std::string& method, Json params, const std::string& sessionId = {},
                                 std::function<void()> answered = {});
    // Sends a command and waits for its reply, at most `limit` of real time
    // (the browser lives in real time).
    Reply call(const std::string& method, Json params, const std::string& sessionId = {},
               std::chrono::milliseconds limit = std::chrono::seconds(20));
    // The reply to a command asked at `asked`, waited for while the browser
    // talks: nothing once it has said nothing at all for `silence` of real
    // time, counted from the ask or its last word, whichever came later,
    // and nothing after `until` however much it talks. A browser busy with
    // other work answers late but goes on talking; a stopped or hung one
    // says nothing; one that talks of other pages and never answers this
    // would be waited for for good.
    std::optional<Reply> awaitWhileHeard(Pending& pending, std::chrono::steady_clock::time_point asked,
                                         std::chrono::milliseconds silence,
                                         std::chrono::steady_clock::time_point until);
    // Sends a command and waits for its reply as awaitWhileHeard does.
    Reply callWhileHeard(const std::string& method, Json params, const std::string& sessionId,
                         std::chrono::milliseconds silence, std::chrono::steady_clock::time_point until);

    // Events of one session ("" for the browser's own).
    void setEventHandler(const std::string& sessionId, EventHandler handler);
    void removeEventHandler(const std::string& sessionId);

    bool isAlive() const;
    pid_t pid() const { return process_.pid(); }
    // When the browser last sent anything (a reply, an event, a piece of
    // one), in real time; the clock's epoch before its first word. A busy
    // browser goes on talking, one stopped or hung says nothing. Any thread.
    std::chrono::steady_clock::time_point lastHeard() const { return lastHeard_.load(); }

private:
    // Writes a page's command when its turn has come (see DevToolsTurns),
    // under writeMutex_, so that what is written keeps the order given.
    void writeInTurn(const std::string& sessionId, DevToolsTurns::Kind kind, std::uint64_t id,
                     const std::string& text);
    // A command was answered, or a browser message came: what waited and may
    // go now is written, and the command that ends the turn of the pictures
    // answered (a script the page runs in order after its screen came back).
    void writeReleased(std::optional<std::uint64_t> answered);
    static constexpr const char* kSettleMethod = "Runtime.evaluate";
    // Under mutex_, while alive_: the id of a command whose answer is to
    // come to `handler`.
    std::uint64_t expectAnswer(const std::string& method, ReplyHandler handler);
    static std::string commandText(std::uint64_t id, const std::string& method, Json params,
                                   const std::string& sessionId);
    // How long the reader waits for the browser's next word: until the
    // longest held command has waited too long, kQuietWake at most (a
    // command may be held meanwhile).
    int readWaitMs();
    static constexpr std::chrono::milliseconds kQuietWake{1000};
    void readLoop();
    void dispatch(const std::string& text);
    void endAll();
    bool writeMessage(const std::string& text);

    BrowserProcess process_;
    mutable std::mutex mutex_;
    std::mutex writeMutex_;
    std::mutex closeMutex_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, ReplyHandler> pending_;
    std::map<std::string, std::shared_ptr<EventHandler>> handlers_;
    // Under mutex_.
    DevToolsTurns turns_;
    bool alive_ = true;
    std::atomic<std::chrono::steady_clock::time_point> lastHeard_{};
    Thread reader_;
};

}  // namespace platform
