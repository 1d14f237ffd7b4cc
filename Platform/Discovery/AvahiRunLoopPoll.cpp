#include "Platform/Discovery/AvahiRunLoopPoll.h"

#include <sys/time.h>

#include <chrono>
#include <cstdint>

// Avahi leaves these two types to the main-loop implementation.
struct AvahiWatch {
    platform::AvahiRunLoopPoll* owner;
    int fd;
    AvahiWatchEvent events;
    AvahiWatchEvent lastEvents;
    AvahiWatchCallback callback;
    void* userdata;
    platform::SourceId source;
    // Bumped on every re-registration, so that a call of a source replaced
    // during the current turn is recognised as stale and dropped.
    std::uint64_t generation;
};

struct AvahiTimeout {
    platform::AvahiRunLoopPoll* owner;
    AvahiTimeoutCallback callback;
    void* userdata;
    platform::TimerId timer;
    std::uint64_t generation;
};

namespace platform {

namespace {

AvahiRunLoopPoll* ownerOf(const AvahiPoll* api) {
    return static_cast<AvahiRunLoopPoll*>(api->userdata);
}

// The delay until an absolute avahi time, never negative: avahi asks for an
// immediate call with a time in the past (even the epoch).
Duration delayUntil(const struct timeval& tv) {
    struct timeval now {};
    ::gettimeofday(&now, nullptr);
    auto target = std::chrono::seconds(tv.tv_sec) + std::chrono::microseconds(tv.tv_usec);
    auto current = std::chrono::seconds(now.tv_sec) + std::chrono::microseconds(now.tv_usec);
    Duration d = std::chrono::duration_cast<Duration>(target - current);
    return d < Duration::zero() ? Duration::zero() : d;
}

}  // namespace

AvahiRunLoopPoll::AvahiRunLoopPoll() : loop_(RunLoop::currentPtr()) {
    api_.userdata = this;
    api_.watch_new = &AvahiRunLoopPoll::watchNew;
    api_.watch_update = &AvahiRunLoopPoll::watchUpdate;
    api_.watch_get_events = &AvahiRunLoopPoll::watchGetEvents;
    api_.watch_free = &AvahiRunLoopPoll::watchFree;
    api_.timeout_new = &AvahiRunLoopPoll::timeoutNew;
    api_.timeout_update = &AvahiRunLoopPoll::timeoutUpdate;
    api_.timeout_free = &AvahiRunLoopPoll::timeoutFree;
}

AvahiRunLoopPoll::~AvahiRunLoopPoll() {
    // The client frees its watches before the poll goes; anything left is
    // taken off the loop so that no callback reaches freed memory.
    for (auto& [raw, w] : watches_) disarm(*w);
    for (auto& [raw, t] : timeouts_) disarm(*t);
}

AvahiWatch* AvahiRunLoopPoll::watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent event,
                                       AvahiWatchCallback callback, void* userdata) {
    AvahiRunLoopPoll* self = ownerOf(api);
    auto w = std::make_shared<AvahiWatch>(
        AvahiWatch{self, fd, event, static_cast<AvahiWatchEvent>(0), callback, userdata, 0, 0});
    self->watches_[w.get()] = w;
    self->arm(w);
    return w.get();
}

void AvahiRunLoopPoll::watchUpdate(AvahiWatch* w, AvahiWatchEvent event) {
    AvahiRunLoopPoll* self = w->owner;
    self->disarm(*w);
    w->events = event;
    self->arm(self->watches_.at(w));
}

AvahiWatchEvent AvahiRunLoopPoll::watchGetEvents(AvahiWatch* w) {
    return w->lastEvents;
}

void AvahiRunLoopPoll::watchFree(AvahiWatch* w) {
    AvahiRunLoopPoll* self = w->owner;
    self->disarm(*w);
    // A callback running right now holds its own reference.
    self->watches_.erase(w);
}

void AvahiRunLoopPoll::arm(const std::shared_ptr<AvahiWatch>& w) {
    // A watch with no events stays registered with avahi but off the loop.
    if (w->events == 0) return;
    std::weak_ptr<AvahiWatch> weak = w;
    std::uint64_t generation = ++w->generation;
    w->source = loop_->addFdSource(w->fd, static_cast<short>(w->events), [weak, generation](short revents) {
        auto watch = weak.lock();
        if (!watch || watch->generation != generation) return;
        watch->lastEvents = static_cast<AvahiWatchEvent>(revents);
        watch->callback(watch.get(), watch->fd, watch->lastEvents, watch->userdata);
        if (auto still = weak.lock()) still->lastEvents = static_cast<AvahiWatchEvent>(0);
    });
}

void AvahiRunLoopPoll::disarm(AvahiWatch& w) {
    ++w.generation;
    if (w.source != 0) loop_->removeSource(w.source);
    w.source = 0;
}

AvahiTimeout* AvahiRunLoopPoll::timeoutNew(const AvahiPoll* api, const struct timeval* tv,
                                           AvahiTimeoutCallback callback, void* userdata) {
    AvahiRunLoopPoll* self = ownerOf(api);
    auto t = std::make_shared<AvahiTimeout>(AvahiTimeout{self, callback, userdata, 0, 0});
    self->timeouts_[t.get()] = t;
    self->arm(t, tv);
    return t.get();
}

void AvahiRunLoopPoll::timeoutUpdate(AvahiTimeout* t, const struct timeval* tv) {
    AvahiRunLoopPoll* self = t->owner;
    self->disarm(*t);
    self->arm(self->timeouts_.at(t), tv);
}

void AvahiRunLoopPoll::timeoutFree(AvahiTimeout* t) {
    AvahiRunLoopPoll* self = t->owner;
    self->disarm(*t);
    self->timeouts_.erase(t);
}

void AvahiRunLoopPoll::arm(const std::shared_ptr<AvahiTimeout>& t, const struct timeval* tv) {
    if (tv == nullptr) return;  // disabled until the next update
    std::weak_ptr<AvahiTimeout> weak = t;
    std::uint64_t generation = ++t->generation;
    t->timer = loop_->addTimer(delayUntil(*tv), false, [weak, generation] {
        auto timeout = weak.lock();
        if (!timeout || timeout->generation != generation) return;
        // One-shot: avahi re-arms it through timeout_update when it wants.
        timeout->timer = 0;
        timeout->callback(timeout.get(), timeout->userdata);
    });
}

void AvahiRunLoopPoll::disarm(AvahiTimeout& t) {
    ++t.generation;
    if (t.timer != 0) loop_->cancelTimer(t.timer);
    t.timer = 0;
}

}  // namespace platform
