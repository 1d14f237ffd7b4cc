#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Thread.h"

namespace platform {

// Process-wide entry to time and threads. The system starts its threads only
// here, never as a bare std::thread, so that the manual clock of the tests
// knows which threads must be idle before it may jump.
class Runtime {
public:
    static Clock& clock();
    static std::shared_ptr<Clock> clockPtr();
    // Tests install a ManualClock; the default is the SystemClock. A replaced
    // clock stays alive until the process ends, because waits that started
    // under it may still be reading it.
    static void setClock(std::shared_ptr<Clock> clock);
    // The installed clock when it is a ManualClock, else nullptr.
    static ManualClock* manualClock();

    static MonoTime now() { return clock().now(); }
    static WallTime wallNow() { return clock().wallNow(); }

    // The calling thread waits on the clock (and counts as idle meanwhile).
    static void sleepFor(Duration d);
    static void sleepUntil(MonoTime t);

    // Starts a Runtime thread with its own RunLoop (created on first use).
    static Thread startThread(std::string name, std::function<void()> body);

    static bool isMainThread();
    // The calling thread's identity.
    static ThreadId currentThreadId();
    // The calling thread becomes the main thread: it owns the main RunLoop
    // and counts for the manual clock's auto-advance.
    static void adoptMainThread();
    // Lets a thread that the Runtime did not start count for auto-advance
    // while it lives (for a program's own threads; the Runtime's are counted).
    static void adoptCurrentThread();
};

}  // namespace platform
