#pragma once

#include <any>
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Runtime/Clock.h"

namespace lumora {

// The one way screens work off the main thread. An owner (a screen, a
// renderer, a listener adapter) keeps a BackgroundAction as a member and
//
// - runs named work on a worker thread of its own (run): the work gets
//   copies of what it needs, never the owner; its result, or the failure it
//   threw, comes back on the main thread to the owner's handlers, and only
//   while this action is alive and not cancelled. A result nobody takes goes
//   to `unclaimed` (which must not touch the owner); a failure nobody takes
//   is logged;
// - brings a report from any thread to the main thread (post), run there
//   only while this action is alive and not cancelled; or hands it over and
//   waits until it ran or was dropped (send), for a thread whose next step
//   depends on the owner having taken the report. A thread that may outlive
//   the action (a client's callback, a queue's work) keeps the action's
//   token, never the action, and posts or sends through it.
//
// An action may bound how many of its works run at once; the others wait,
// in the order they were started, for a worker to come back.
//
// So the handlers may use the owner freely: they run on the main thread,
// where the owner also goes, and never after it went. Each worker is a
// Runtime thread, counted by the manual clock from before it starts until
// it handed its result to the main loop (whose post wakes the main thread):
// test time never jumps while work is in flight. What a work captured is
// destroyed on its worker, before the result leaves it, so that a mail
// client's disconnect or a file's removal never runs on the main thread.
//
// Tests wait for the work in flight with waitForWorkInFlight().
//
// run() and the static waits on the main thread; post(), send(), cancel(),
// the token and the destructor from any thread (an owner whose handlers use
// it goes on the main thread, as screens do).
class BackgroundAction {
public:
    // What a work reads to stop early: true once the action was cancelled
    // or its owner went. It also carries reports to the owner, as the
    // action's post and send do, and may outlive the action.
    class Token {
    public:
        bool cancelled() const { return !open_->load(); }
        void post(std::function<void()> call) const;
        bool send(const std::function<void()>& call) const;

    private:
        friend class BackgroundAction;
        explicit Token(std::shared_ptr<const std::atomic<bool>> open) : open_(std::move(open)) {}
        std::shared_ptr<const std::atomic<bool>> open_;
    };

    // What receives the result of a work.
    template <class Work>
    using Ends = std::function<void(std::invoke_result_t<Work&, const Token&>)>;

    // `workers`: how many of this action's works run at once (0: no bound).
    explicit BackgroundAction(std::size_t workers = 0);
    // Cancels: nothing more reaches the owner.
    ~BackgroundAction();
    BackgroundAction(const BackgroundAction&) = delete;
    BackgroundAction& operator=(const BackgroundAction&) = delete;

    // Starts `work(token)` on a worker named `name`; several may run at
    // once. Its main-thread ends: `done` receives the result, `failed` what
    // the work threw, `unclaimed` the result once nobody is left to take it.
    template <class Work>
    void run(std::string name, Work work, Ends<Work> done = {},
             std::function<void(const std::string& failure)> failed = {}, Ends<Work> unclaimed = {});

    // Any thread: `call` runs on the main thread at the main loop's next
    // turn, unless this action is gone or cancelled by then.
    void post(std::function<void()> call) const;
    // Any thread: `call` runs on the main thread (at once when called
    // there), unless this action is gone or cancelled by then; returns once
    // it ran (true) or was dropped (false). The caller's thread waits for
    // the main loop, so only a thread the main thread never waits for may
    // send.
    bool send(const std::function<void()>& call) const;
    // What a thread keeps to reach the owner after this action may be gone.
    Token token() const { return Token(state_->open); }

    // Nothing more reaches the owner: results and reports on their way are
    // dropped (results to `unclaimed`), works still running read cancelled.
    // Final.
    void cancel();
    bool isCancelled() const { return !state_->open->load(); }
    // Works of this action whose result has not come back yet.
    bool isRunning() const;

    // Tests: turns the main loop until every work of every action has come
    // back (or `limit` of the installed clock passed); true when none is
    // left. Main thread.
    static bool waitForWorkInFlight(platform::Duration limit);
    // The names of the works still in flight, for a failure message.
    static std::vector<std::string> workInFlight();

private:
    // The works of an action that wait for a worker, and how many run
    // (main thread).
    struct Workers {
        std::size_t bound = 0;
        std::size_t busy = 0;
        std::deque<std::function<void()>> waiting;
    };
    struct State {
        std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(true);
        std::shared_ptr<int> running = std::make_shared<int>(0);  // main thread
        std::shared_ptr<Workers> workers = std::make_shared<Workers>();
    };
    // Main thread: what comes back from a worker. `value` is empty after a
    // failure; `taken` says whether the owner may still hear of it. Answers
    // whether a failure found its handler.
    using Landing = std::function<bool(std::any& value, const std::string* failure, bool taken)>;

    void start(std::string name, std::function<std::any(const Token&)> work, Landing landing);

    std::shared_ptr<State> state_;
};

template <class Work>
void BackgroundAction::run(std::string name, Work work, Ends<Work> done,
                           std::function<void(const std::string& failure)> failed, Ends<Work> unclaimed) {
    using Result = std::invoke_result_t<Work&, const Token&>;
    static_assert(!std::is_void_v<Result>, "a work answers a value (bool, a struct) the owner can read");
    start(
        std::move(name),
        [work = std::move(work)](const Token& token) mutable { return std::any(work(token)); },
        [done = std::move(done), failed = std::move(failed), unclaimed = std::move(unclaimed)](
            std::any& value, const std::string* failure, bool taken) {
            if (failure) {
                if (!taken || !failed) return false;
                failed(*failure);
                return true;
            }
            auto result = std::any_cast<Result>(std::move(value));
            if (taken) {
                if (done) done(std::move(result));
            } else if (unclaimed) {
                unclaimed(std::move(result));
            }
            return true;
        });
}

}  // namespace lumora
