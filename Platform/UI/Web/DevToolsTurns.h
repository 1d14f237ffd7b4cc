#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Which commands a page's browser may have in hand at once, and the order
// they reach it in. While the browser takes a picture of a page shown on an
// emulated screen, it draws the page on a screen of its own and puts the
// page's screen back when the picture is taken: a mouse or a key it gets
// meanwhile lands off by the screen's scale or not at all, and a change of
// the screen (its size, scale, page scale) it gets meanwhile is undone. So a
// picture waits until the input and the changes of the screen given before
// it are answered, and they wait for the picture given before them. The
// page's other commands (its navigation, scripts, measures) keep their
// order behind a command that waits; what the browser itself waits for (a
// request's decision, a dialog's answer) and the browser's own commands
// never wait. A command waits kLongestHold at most: a browser that takes
// longer gets it all the same (its owner asks for what is overdue at each
// word of the browser, and by time while it says nothing), and the late
// answers of what it had in hand then free nothing given after.
//
// Not thread-safe: its owner (DevToolsConnection) guards it.
class DevToolsTurns {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kLongestHold{5};

    enum class Kind {
        Free,     // never waits
        Ordered,  // keeps its order behind a command that waits
        Picture,  // Page.captureScreenshot
        Screen,   // input and changes of the emulated screen
    };
    static Kind kindOf(const std::string& method);

    // A command of a page's session (`text`, sent as `id`): whether it is
    // to be written now; otherwise it is held and given back later by
    // answered or overdue.
    bool give(const std::string& session, Kind kind, std::uint64_t id, std::string text,
              Clock::time_point now);
    // A command's answer came: the held commands to write now, in order.
    std::vector<std::string> answered(std::uint64_t id);
    // The held commands to write now because one waited too long.
    std::vector<std::string> overdue(Clock::time_point now);
    // When the longest held command has waited too long; nothing when none
    // is held.
    std::optional<Clock::time_point> nextOverdue() const;
    // Whether any command is held.
    bool holdsAny() const;
    // The browser ended: nothing is held any more.
    void clear();

private:
    struct Held {
        Kind kind;
        std::uint64_t id;
        std::string text;
        Clock::time_point since;
    };
    struct Session {
        // Picture or Screen: what the browser has in hand, unanswered.
        Kind inHand = Kind::Free;
        int unanswered = 0;
        std::deque<Held> held;
    };
    // Writes what may go from the front of the session's held commands.
    void release(const std::string& name, Session& session, std::vector<std::string>& out);
    void takeInHand(const std::string& name, Session& session, Kind kind, std::uint64_t id);

    std::map<std::string, Session> sessions_;
    // The commands the browser has in hand, by id: the session of each.
    // Those of a hold that ran out are forgotten then.
    std::map<std::uint64_t, std::string> inHand_;
};

}  // namespace platform
