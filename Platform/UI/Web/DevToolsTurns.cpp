/*
 * Keeps, for each session, a queue of held commands and the kind now in hand, and decides from the
 * two what may be written. give lets a command through or queues it; answered and overdue empty
 * the hand and let release work through the queue. Nothing is sent from here: the texts go back to
 * the caller to write. A session's entry lives only while it has something in hand or held.
 */
#include "Platform/UI/Web/DevToolsTurns.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace platform {

namespace {

// Whether the method is of that protocol domain ("Input.").
bool ofDomain(const std::string& method, const char* domain) {
    return method.rfind(domain, 0) == 0;
}

}  // namespace

DevToolsTurns::Kind DevToolsTurns::kindOf(const std::string& method) {
    // The exact Page names are compared before the Page. prefix below, which would otherwise make
    // them Ordered.
    if (method == "Page.captureScreenshot") return Kind::Picture;
    if (ofDomain(method, "Input.") || ofDomain(method, "Emulation.")) return Kind::Screen;
    // A dialog stops the page, a picture of it included, until answered.
    if (method == "Page.handleJavaScriptDialog") return Kind::Free;
    if (ofDomain(method, "Page.") || ofDomain(method, "Runtime.")) return Kind::Ordered;
    // Fetch.continueWithAuth ends here, so a challenge's answer goes out even while a picture is
    // in hand.
    return Kind::Free;
}

bool DevToolsTurns::give(const std::string& name, Kind kind, std::uint64_t id, std::string text,
                         Clock::time_point now) {
    if (kind == Kind::Free || name.empty()) return true;
    const auto found = sessions_.find(name);
    // Once something is held, later commands queue behind it, even those of the kind in hand, or
    // they would overtake it. With an empty queue only the opposite kind waits: a second click
    // joins the first, and a script goes out even during a picture.
    const bool waits =
        found != sessions_.end() &&
        (!found->second.held.empty() ||
         (kind != Kind::Ordered && found->second.inHand != Kind::Free && found->second.inHand != kind));
    if (waits) {
        found->second.held.push_back({kind, id, std::move(text), now, std::nullopt});
        return false;
    }
    // Ordered commands are not recorded, so their answers find nothing in inHand_ and free no
    // turn.
    if (kind != Kind::Ordered) takeInHand(name, sessions_[name], kind, id);
    return true;
}

void DevToolsTurns::takeInHand(const std::string& name, Session& session, Kind kind, std::uint64_t id) {
    session.inHand = kind;
    ++session.unanswered;
    inHand_[id] = name;
}

std::vector<std::string> DevToolsTurns::answered(std::uint64_t id) {
    std::vector<std::string> out;
    const auto it = inHand_.find(id);
    if (it == inHand_.end()) return out;
    // Copied, because the erase below destroys the string in the map.
    const auto name = it->second;
    inHand_.erase(it);
    const auto found = sessions_.find(name);
    if (found == sessions_.end()) return out;
    auto& session = found->second;
    // Two clicks in hand need two answers: the first leaves 1 and releases nothing.
    if (--session.unanswered > 0) return out;
    session.inHand = Kind::Free;
    release(name, session, out);
    if (session.inHand == Kind::Free && session.held.empty()) sessions_.erase(found);
    return out;
}

void DevToolsTurns::release(const std::string& name, Session& session, std::vector<std::string>& out) {
    while (!session.held.empty()) {
        auto& next = session.held.front();
        if (next.kind != Kind::Ordered) {
            // Say a click, a script and a picture are held: the click is taken in hand, the script
            // follows it out, and the picture stays until the click is answered.
            if (session.inHand != Kind::Free && session.inHand != next.kind) return;
            takeInHand(name, session, next.kind, next.id);
        }
        out.push_back(std::move(next.text));
        session.held.pop_front();
    }
}

void DevToolsTurns::heard(Clock::time_point now) {
    wordAsked_ = false;
    for (auto& [name, session] : sessions_) {
        for (auto& held : session.held) {
            // Only the first word is kept; a new stamp at each one would push the deadline on for
            // as long as the browser talks.
            if (!held.heard) held.heard = now;
        }
    }
}

std::vector<std::string> DevToolsTurns::overdue(Clock::time_point now) {
    std::vector<std::string> out;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        auto& session = it->second;
        const auto* front = session.held.empty() ? nullptr : &session.held.front();
        if (front && front->heard && now - *front->heard >= kLongestHold) {
            // What the browser has in hand is taken as answered: its late
            // answers say nothing of what is given after, even once the
            // session's turns began anew.
            std::erase_if(inHand_, [&](const auto& command) { return command.second == it->first; });
            session.unanswered = 0;
            session.inHand = Kind::Free;
            release(it->first, session, out);
        }
        it = session.inHand == Kind::Free && session.held.empty() ? sessions_.erase(it) : std::next(it);
    }
    return out;
}

bool DevToolsTurns::wantsWord(Clock::time_point now) const {
    return !wordAsked_ && std::any_of(sessions_.begin(), sessions_.end(), [now](const auto& session) {
        const auto& held = session.second.held;
        return !held.empty() && !held.front().heard && now - held.front().since >= kAskAfter;
    });
}

std::optional<DevToolsTurns::Clock::time_point> DevToolsTurns::nextOverdue() const {
    std::optional<Clock::time_point> next;
    for (const auto& [name, session] : sessions_) {
        if (session.held.empty()) continue;
        const auto& front = session.held.front();
        // Waiting for the word asked: nothing is due before it comes.
        if (!front.heard && wordAsked_) continue;
        // A command held at 10 s wants a word at 11 s; if the word comes at 12 s, the command is
        // overdue at 17 s.
        const auto due = front.heard ? *front.heard + kLongestHold : front.since + kAskAfter;
        if (!next || due < *next) next = due;
    }
    return next;
}

bool DevToolsTurns::holdsAny() const {
    return std::any_of(sessions_.begin(), sessions_.end(),
                       [](const auto& session) { return !session.second.held.empty(); });
}

void DevToolsTurns::clear() {
    sessions_.clear();
    inHand_.clear();
    wordAsked_ = false;
}

}  // namespace platform
