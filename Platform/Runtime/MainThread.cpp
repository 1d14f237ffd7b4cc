#include "Platform/Runtime/MainThread.h"

#include <exception>
#include <memory>
#include <mutex>

#include "Platform/Runtime/Condition.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"

namespace platform {

void dispatchAsyncMain(std::function<void()> fn) {
    RunLoop::main().post(std::move(fn));
}

void dispatchSyncMain(std::function<void()> fn) {
    if (Runtime::isMainThread()) {
        fn();
        return;
    }
    struct Handoff {
        std::mutex mutex;
        Condition cond;
        bool done = false;
        std::exception_ptr error;
    };
    auto h = std::make_shared<Handoff>();
    RunLoop::main().post([h, &fn] {
        try {
            fn();
        } catch (...) {
            h->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lk(h->mutex);
            h->done = true;
        }
        h->cond.notifyAll();
    });
    std::unique_lock<std::mutex> lk(h->mutex);
    h->cond.wait(lk, [&] { return h->done; });
    // Take the exception out under the lock, so that the main thread's copy
    // of the hand-off never holds the last reference: the exception object
    // then lives and dies on this thread only (its reference count is kept
    // inside the C++ runtime, where ThreadSanitizer cannot see the ordering).
    std::exception_ptr error = std::move(h->error);
    h->error = nullptr;
    lk.unlock();
    if (error) std::rethrow_exception(error);
}

}  // namespace platform
