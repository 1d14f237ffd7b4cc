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
// never wait. A command waits kLongestHold of the browser's talking at
// most: counted from the browser's first word after the command was held,
// so that a browser that says nothing at all (stopped, or too busy to be
// given a turn) is not handed the input it would take in the middle of a
// picture, while one that talks but never answers a picture (lost as its
// page went for another) gets what waits all the same. Its owner asks the
// browser for a word when one held has heard none for kAskAfter, asks for
// what is overdue at each word and by time, and the late answers of what
// the browser had in hand then free nothing given after.
//
// Not thread-safe: its owner (DevToolsConnection) guards it.
class DevToolsTurns {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kLongestHold{5};
    static constexpr std::chrono::seconds kAskAfter{1};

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
    // The browser said something (a reply, an event): the commands held
    // since begin to count their hold.
    void heard(Clock::time_point now);
    // The held commands to write now because one waited too long.
    std::vector<std::string> overdue(Clock::time_point now);
    // Whether a held command has heard nothing of the browser for
    // kAskAfter, and no word is asked of it yet: one is to be asked.
    bool wantsWord(Clock::time_point now) const;
    // A word was asked of the browser; its next word answers it.
    void askedForWord() { wordAsked_ = true; }
    // When the next held command has waited too long, or wants a word;
    // nothing when none is held.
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
        // The browser's first word since it was held.
        std::optional<Clock::time_point> heard;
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
    // A word asked of the browser and none heard since.
    bool wordAsked_ = false;
};

}  // namespace platform
