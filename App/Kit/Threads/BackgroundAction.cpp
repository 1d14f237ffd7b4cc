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
    // Frees the flight's worker for the next waiting work of its action.
    std::function<void()> leave;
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
        if (flight.leave) flight.leave();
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

// The worker of one flight: the work runs there, and its arrival is handed
// to the main loop.
platform::Thread startWorker(std::string name, std::uint64_t id, const BackgroundAction::Token& token,
                             std::function<std::any(const BackgroundAction::Token&)> work) {
    return platform::Runtime::startThread(std::move(name), [id, token, work = std::move(work)]() mutable {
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
}

}  // namespace

void BackgroundAction::Token::post(std::function<void()> call) const {
    if (!open_->load()) return;
    platform::dispatchAsyncMain([open = open_, call = std::move(call)] {
        if (open->load()) call();
    });
}

bool BackgroundAction::Token::send(const std::function<void()>& call) const {
    if (!open_->load()) return false;
    if (platform::Runtime::isMainThread()) {
        call();
        return true;
    }
    bool ran = false;
    platform::dispatchSyncMain([this, &call, &ran] {
        if (!open_->load()) return;
        ran = true;
        call();
    });
    return ran;
}

BackgroundAction::BackgroundAction(std::size_t workers) : state_(std::make_shared<State>()) {
    state_->workers->bound = workers;
}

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
    token().post(std::move(call));
}

bool BackgroundAction::send(const std::function<void()>& call) const {
    return token().send(call);
}

void BackgroundAction::start(std::string name, std::function<std::any(const Token&)> work, Landing landing) {
    platform::assertMainThread();
    auto& all = flights();
    auto workers = state_->workers;
    auto running = state_->running;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(all.mutex);
        id = ++all.next;
        // Landing frees the worker and starts the next waiting work.
        all.byId[id] = Flight{name, {}, std::move(landing), state_->open, running, [workers] {
                                  --workers->busy;
                                  while (!workers->waiting.empty() && workers->busy < workers->bound) {
                                      auto next = std::move(workers->waiting.front());
                                      workers->waiting.pop_front();
                                      next();
                                  }
                              }};
    }
    ++*running;
    // Starts the worker; the arrival lands on the main thread, so not
    // before the thread is recorded. A worker that cannot start leaves no
    // flight behind.
    auto launch = [name, id, token = token(), work = std::move(work), workers, running]() mutable {
        ++workers->busy;
        auto& registry = flights();
        try {
            auto thread = startWorker(name, id, token, std::move(work));
            std::lock_guard lock(registry.mutex);
            registry.byId[id].thread = std::move(thread);
        } catch (...) {
            {
                std::lock_guard lock(registry.mutex);
                registry.byId.erase(id);
            }
            --*running;
            --workers->busy;
            throw;
        }
    };
    if (workers->bound > 0 && workers->busy >= workers->bound) {
        // Started once a worker of this action comes back; a start that
        // fails then is logged, as nobody waits for it.
        workers->waiting.push_back([launch = std::move(launch), name]() mutable {
            try {
                launch();
            } catch (const std::exception& e) {
                platform::Log::error(platform::LogCategory::App,
                                     "background work " + name + " could not start: " + e.what());
            }
        });
        return;
    }
    launch();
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
