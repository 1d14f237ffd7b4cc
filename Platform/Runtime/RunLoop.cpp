#include "Platform/Runtime/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "Platform/Runtime/ParkingLot.h"
#include "Platform/Runtime/Runtime.h"

namespace platform {

namespace {

thread_local std::shared_ptr<RunLoop> tlLoop;

struct MainSlot {
    std::mutex mutex;
    std::shared_ptr<RunLoop> loop;
};

MainSlot& mainSlot() {
    static MainSlot* s = new MainSlot;  // outlives every thread that posts to it
    return *s;
}

// Under a manual clock, time moves only when someone advances it; a loop that
// watches descriptors looks at the clock again after this much real time.
constexpr int kManualPollSliceMs = 5;
// Under the real clock, the longest single poll; posts and new timers wake the
// loop earlier through the event fd.
constexpr int kRealPollCapMs = 1000;
// A repeating timer of interval zero would starve the loop.
constexpr Duration kMinRepeatInterval = std::chrono::microseconds(100);

// Resets a flag when a callback leaves by exception too.
template <class F>
struct OnExit {
    F f;
    ~OnExit() { f(); }
};
template <class F>
OnExit(F) -> OnExit<F>;

}  // namespace

RunLoop& RunLoop::current() {
    return *currentPtr();
}

std::shared_ptr<RunLoop> RunLoop::currentPtr() {
    if (!tlLoop) {
        tlLoop = std::make_shared<RunLoop>();
        tlLoop->bindToCurrentThread();
    }
    return tlLoop;
}

RunLoop& RunLoop::main() {
    return *mainPtr();
}

std::shared_ptr<RunLoop> RunLoop::mainPtr() {
    std::lock_guard<std::mutex> lk(mainSlot().mutex);
    if (!mainSlot().loop)
        throw std::logic_error("no main run loop: Runtime::adoptMainThread() was not called");
    return mainSlot().loop;
}

void RunLoop::setMain(std::shared_ptr<RunLoop> loop) {
    std::lock_guard<std::mutex> lk(mainSlot().mutex);
    mainSlot().loop = std::move(loop);
}

RunLoop::RunLoop() {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

RunLoop::~RunLoop() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void RunLoop::bindToCurrentThread() {
    owner_ = std::this_thread::get_id();
    parker_ = ThreadParker::current();
}

bool RunLoop::isCurrent() const {
    return owner_ == std::this_thread::get_id();
}

void RunLoop::signal(bool parked, bool polling) {
    if (polling) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }
    if (parked) ParkingLot::unpark(*parker_);
}

// Changes the loop's state under its lock, then wakes the loop from whichever
// wait it is in (the change may be work, an earlier deadline or a request).
template <class Change>
void RunLoop::changeAndWake(Change&& change) {
    bool parked, polling;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        change();
        parked = parked_;
        polling = polling_;
    }
    signal(parked, polling);
}

void RunLoop::post(std::function<void()> fn) {
    changeAndWake([&] { posted_.push_back(std::move(fn)); });
}

TimerId RunLoop::addTimer(Duration interval, bool repeats, std::function<void()> fn) {
    if (repeats) interval = std::max(interval, kMinRepeatInterval);
    if (interval < Duration::zero()) interval = Duration::zero();
    auto shared = std::make_shared<std::function<void()>>(std::move(fn));
    TimerId id = 0;
    changeAndWake([&] {
        id = nextId_++;
        timers_.emplace(id,
                        Timer{id, deadlineAfter(Runtime::now(), interval), interval, repeats, false, shared});
    });
    return id;
}

void RunLoop::cancelTimer(TimerId id) {
    std::shared_ptr<std::function<void()>> drop;  // destroyed outside the lock
    std::lock_guard<std::mutex> lk(mutex_);
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    drop = std::move(it->second.fn);
    timers_.erase(it);
}

TimerId RunLoop::performAfter(Duration delay, std::function<void()> fn) {
    return addTimer(delay, false, std::move(fn));
}

SourceId RunLoop::addFdSource(int fd, short pollEvents, std::function<void(short)> fn) {
    auto shared = std::make_shared<std::function<void(short)>>(std::move(fn));
    SourceId id = 0;
    changeAndWake([&] {
        id = nextId_++;
        sources_.emplace(id, Source{fd, pollEvents, false, shared});
    });
    return id;
}

void RunLoop::removeSource(SourceId id) {
    std::shared_ptr<std::function<void(short)>> drop;
    std::lock_guard<std::mutex> lk(mutex_);
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    drop = std::move(it->second.fn);
    sources_.erase(it);
}

void RunLoop::wakeUp() {
    changeAndWake([this] { wakeRequested_ = true; });
}

void RunLoop::stop() {
    changeAndWake([this] { stopRequested_ = true; });
}

void RunLoop::discardPending() {
    std::deque<std::function<void()>> posted;
    std::map<TimerId, Timer> timers;
    std::map<SourceId, Source> sources;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        posted.swap(posted_);
        timers.swap(timers_);
        sources.swap(sources_);
        stopRequested_ = false;
        wakeRequested_ = false;
    }
    // Captured state is released here, outside the lock, since its destructors
    // may post to this loop again.
}

std::size_t RunLoop::pendingCount() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return posted_.size() + timers_.size();
}

bool RunLoop::hasWorkWithin(Duration horizon) const {
    const MonoTime limit = deadlineAfter(Runtime::now(), horizon);
    std::lock_guard<std::mutex> lk(mutex_);
    if (!posted_.empty()) return true;
    for (const auto& [id, t] : timers_)
        if (!t.repeats && !t.firing && t.due <= limit) return true;
    return false;
}

bool RunLoop::runPosted() {
    std::size_t n;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        n = posted_.size();
    }
    // One call at a time from the shared queue rather than a private batch: a
    // nested turn inside one of these calls then runs the calls posted before
    // its own, keeping posting order across nesting. Calls posted during this
    // turn wait for the next one.
    bool ran = false;
    for (std::size_t i = 0; i < n; ++i) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lk(mutex_);
            if (posted_.empty()) break;
            fn = std::move(posted_.front());
            posted_.pop_front();
        }
        fn();
        ran = true;
    }
    return ran;
}

bool RunLoop::runDueTimers() {
    const MonoTime now = Runtime::now();
    bool ran = false;
    for (;;) {
        std::shared_ptr<std::function<void()>> fn;
        TimerId id = 0;
        bool repeats = false;
        {
            std::lock_guard<std::mutex> lk(mutex_);
            Timer* best = nullptr;
            for (auto& [tid, t] : timers_) {
                if (t.firing || t.due > now) continue;
                if (!best || t.due < best->due) best = &t;  // map order breaks ties by id
            }
            if (!best) break;
            id = best->id;
            fn = best->fn;
            repeats = best->repeats;
            if (repeats) {
                best->firing = true;
                Duration iv = best->interval;
                // Missed intervals collapse into this one firing.
                MonoTime next = best->due + iv;
                best->due = next > now ? next : now + iv;
            } else {
                timers_.erase(id);
            }
        }
        OnExit done{[&] {
            if (!repeats) return;
            std::lock_guard<std::mutex> lk(mutex_);
            auto it = timers_.find(id);
            if (it != timers_.end()) it->second.firing = false;
        }};
        (*fn)();
        ran = true;
    }
    return ran;
}

bool RunLoop::runReadySources(int timeoutMs, MonoTime waitUntil) {
    std::vector<pollfd> fds;
    std::vector<SourceId> ids;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        for (auto& [sid, s] : sources_) {
            if (s.firing) continue;
            fds.push_back(pollfd{s.fd, s.events, 0});
            ids.push_back(sid);
        }
    }
    fds.push_back(pollfd{wakeFd_, POLLIN, 0});
    int rc;
    for (;;) {
        rc = ::poll(fds.data(), fds.size(), timeoutMs);
        if (rc > 0 || timeoutMs == 0) break;
        if (rc < 0 && errno != EINTR) break;
        // Nothing yet: under a manual clock look at the clock between slices.
        if (Runtime::now() >= waitUntil) break;
        {
            std::lock_guard<std::mutex> lk(mutex_);
            if (!posted_.empty() || stopRequested_ || wakeRequested_) break;
        }
    }
    if (rc <= 0) return false;
    if (fds.back().revents & POLLIN) {
        std::uint64_t v;
        [[maybe_unused]] auto n = ::read(wakeFd_, &v, sizeof v);
    }
    bool ran = false;
    for (std::size_t i = 0; i + 1 < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        std::shared_ptr<std::function<void(short)>> fn;
        {
            std::lock_guard<std::mutex> lk(mutex_);
            auto it = sources_.find(ids[i]);
            if (it == sources_.end() || it->second.firing) continue;  // removed meanwhile
            it->second.firing = true;
            fn = it->second.fn;
        }
        OnExit done{[&] {
            std::lock_guard<std::mutex> lk(mutex_);
            auto it = sources_.find(ids[i]);
            if (it != sources_.end()) it->second.firing = false;
        }};
        (*fn)(fds[i].revents);
        ran = true;
    }
    return ran;
}

bool RunLoop::doWork() {
    bool ran = runPosted();
    ran = runDueTimers() || ran;
    bool hasSources;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        hasSources = !sources_.empty();
    }
    if (hasSources) ran = runReadySources(0, MonoTime::min()) || ran;
    return ran;
}

MonoTime RunLoop::nextTimerDueLocked() const {
    MonoTime next = MonoTime::max();
    for (const auto& [id, t] : timers_)
        if (!t.firing && t.due < next) next = t.due;
    return next;
}

void RunLoop::waitForWork(MonoTime until) {
    std::unique_lock<std::mutex> lk(mutex_);
    if (wakeRequested_) {
        wakeRequested_ = false;
        return;
    }
    if (!posted_.empty() || stopRequested_) return;
    const MonoTime wakeAt = std::min(until, nextTimerDueLocked());
    Clock& clock = Runtime::clock();
    MonoTime now = clock.now();
    if (now >= wakeAt) return;
    if (!sources_.empty()) {
        // Watching descriptors keeps this thread busy for the manual clock: a
        // peer may answer at any moment and time must not jump meanwhile.
        polling_ = true;
        lk.unlock();
        int timeoutMs = kManualPollSliceMs;
        if (clock.isRealTime()) {
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
            timeoutMs = static_cast<int>(std::min<std::int64_t>(ms, kRealPollCapMs));
        }
        runReadySources(timeoutMs, wakeAt);
        lk.lock();
        polling_ = false;
        wakeRequested_ = false;
        return;
    }
    parked_ = true;
    lk.unlock();
    ParkingLot::park(*parker_, wakeAt == MonoTime::max() ? std::nullopt : std::optional<MonoTime>(wakeAt));
    lk.lock();
    parked_ = false;
    wakeRequested_ = false;
}

void RunLoop::runFor(Duration d) {
    const MonoTime until = deadlineAfter(Runtime::now(), d);
    for (;;) {
        doWork();
        if (Runtime::now() >= until) return;
        waitForWork(until);
    }
}

bool RunLoop::runUntil(const std::function<bool()>& pred, Duration limit) {
    const MonoTime until = deadlineAfter(Runtime::now(), limit);
    for (;;) {
        if (pred()) return true;
        doWork();
        if (pred()) return true;
        if (Runtime::now() >= until) return false;
        waitForWork(until);
    }
}

void RunLoop::run() {
    auto takeStop = [this] {
        std::lock_guard<std::mutex> lk(mutex_);
        bool s = stopRequested_;
        stopRequested_ = false;
        return s;
    };
    for (;;) {
        if (takeStop()) return;
        doWork();
        if (takeStop()) return;
        waitForWork(MonoTime::max());
    }
}

}  // namespace platform
