#include "App/Kit/Threads/BackgroundAction.h"

#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Log.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/UI/MainThreadCheck.h"

namespace lumora {

namespace {

// A work in flight, as the main thread keeps it: the worker never holds its
// handlers, so they are made and destroyed on the main thread only.
struct Flight {
    std::string name;
    platform::Thread thread;
    std::function<bool(std::any&, const std::string*, bool)> landing;
    std::shared_ptr<std::atomic<bool>> open;
    std::shared_ptr<int> running;
};

struct Flights {
    std::mutex mutex;
    std::map<std::uint64_t, Flight> byId;
    std::uint64_t next = 0;
};

// Never destroyed: a worker may still be running when the process ends.
Flights& flights() {
    static auto* all = new Flights;
    return *all;
}

// What a worker hands to the main thread. Landing there takes the flight,
// joins its worker (which by then only leaves) and calls the handlers; an
// arrival the main loop discards unrun lands as one nobody takes.
class Arrival {
public:
    explicit Arrival(std::uint64_t id) : id_(id) {}
    ~Arrival() { land(false); }
    Arrival(const Arrival&) = delete;
    Arrival& operator=(const Arrival&) = delete;

    void land(bool delivered) {
        if (landed_) return;
        landed_ = true;
        Flight flight;
        {
            auto& all = flights();
            std::lock_guard lock(all.mutex);
            auto it = all.byId.find(id_);
            if (it == all.byId.end()) return;
            flight = std::move(it->second);
            all.byId.erase(it);
        }
        if (flight.thread.joinable()) flight.thread.join();
        --*flight.running;
        const bool taken = delivered && flight.open->load();
        const std::string* failure = failure_ ? &*failure_ : nullptr;
        if (!flight.landing(value_, failure, taken) && failure)
            platform::Log::error(platform::LogCategory::App,
                                 "background work " + flight.name + " failed: " + *failure);
    }

    std::any value_;
    std::optional<std::string> failure_;

private:
    std::uint64_t id_;
    bool landed_ = false;
};

}  // namespace

BackgroundAction::BackgroundAction() : state_(std::make_shared<State>()) {}

BackgroundAction::~BackgroundAction() {
    cancel();
}

void BackgroundAction::cancel() {
    state_->open->store(false);
}

bool BackgroundAction::isRunning() const {
    return *state_->running > 0;
}

void BackgroundAction::post(std::function<void()> call) const {
    if (!state_->open->load()) return;
    platform::dispatchAsyncMain([open = state_->open, call = std::move(call)] {
        if (open->load()) call();
    });
}

void BackgroundAction::start(std::string name, std::function<std::any(const Token&)> work, Landing landing) {
    platform::assertMainThread();
    auto& all = flights();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(all.mutex);
        id = ++all.next;
        all.byId[id] = Flight{name, {}, std::move(landing), state_->open, state_->running};
    }
    ++*state_->running;
    Token token(state_->open);
    platform::Thread thread;
    try {
        thread = platform::Runtime::startThread(name, [id, token, work = std::move(work)]() mutable {
            auto arrival = std::make_unique<Arrival>(id);
            try {
                arrival->value_ = work(token);
            } catch (const std::exception& e) {
                arrival->failure_ = e.what();
            } catch (...) {
                arrival->failure_ = "an unknown exception";
            }
            // What the work held goes here, off the main thread, before its
            // result leaves.
            work = nullptr;
            platform::dispatchAsyncMain(
                [arrival = std::shared_ptr<Arrival>(std::move(arrival))] { arrival->land(true); });
        });
    } catch (...) {
        std::lock_guard lock(all.mutex);
        all.byId.erase(id);
        --*state_->running;
        throw;
    }
    // The arrival lands on the main thread, so not before this returns.
    std::lock_guard lock(all.mutex);
    all.byId[id].thread = std::move(thread);
}

bool BackgroundAction::waitForWorkInFlight(platform::Duration limit) {
    const auto none = [] {
        auto& all = flights();
        std::lock_guard lock(all.mutex);
        return all.byId.empty();
    };
    return none() || platform::RunLoop::main().runUntil(none, limit);
}

std::vector<std::string> BackgroundAction::workInFlight() {
    auto& all = flights();
    std::lock_guard lock(all.mutex);
    std::vector<std::string> names;
    for (const auto& [id, flight] : all.byId) names.push_back(flight.name);
    return names;
}

}  // namespace lumora
