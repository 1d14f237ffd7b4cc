#pragma once

#include <avahi-common/watch.h>

#include <map>
#include <memory>

#include "Platform/Runtime/RunLoop.h"

namespace platform {

// Avahi's main-loop interface served by a platform::RunLoop: avahi watches
// become fd sources of the loop and avahi time-outs become its timers, so
// the client's D-Bus traffic is handled whenever the creating thread turns
// its loop, and nowhere else.
//
// Avahi states time-outs as absolute wall-clock times; each is turned into a
// delay from now and scheduled on the Runtime clock, so that a test's manual
// clock governs them like every other timed wait.
//
// Threading: the creating thread only.
class AvahiRunLoopPoll {
public:
    AvahiRunLoopPoll();
    ~AvahiRunLoopPoll();
    AvahiRunLoopPoll(const AvahiRunLoopPoll&) = delete;
    AvahiRunLoopPoll& operator=(const AvahiRunLoopPoll&) = delete;

    const AvahiPoll* api() const { return &api_; }
    RunLoop& loop() const { return *loop_; }

private:
    static AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent event,
                                AvahiWatchCallback callback, void* userdata);
    static void watchUpdate(AvahiWatch* w, AvahiWatchEvent event);
    static AvahiWatchEvent watchGetEvents(AvahiWatch* w);
    static void watchFree(AvahiWatch* w);
    static AvahiTimeout* timeoutNew(const AvahiPoll* api, const struct timeval* tv,
                                    AvahiTimeoutCallback callback, void* userdata);
    static void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv);
    static void timeoutFree(AvahiTimeout* t);

    void arm(const std::shared_ptr<AvahiWatch>& w);
    void arm(const std::shared_ptr<AvahiTimeout>& t, const struct timeval* tv);
    void disarm(AvahiWatch& w);
    void disarm(AvahiTimeout& t);

    AvahiPoll api_{};
    std::shared_ptr<RunLoop> loop_;
    std::map<AvahiWatch*, std::shared_ptr<AvahiWatch>> watches_;
    std::map<AvahiTimeout*, std::shared_ptr<AvahiTimeout>> timeouts_;
};

}  // namespace platform
