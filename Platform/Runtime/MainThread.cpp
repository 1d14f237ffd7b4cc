#include "Platform/Runtime/MainThread.h"

#include <exception>
#include <memory>
#include <mutex>

#include "Platform/Runtime/Condition.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"

namespace platform {

void dispatchAsyncMain(std::function<void()> fn) { RunLoop::main().post(std::move(fn)); }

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
    if (h->error) std::rethrow_exception(h->error);
}

}  // namespace platform
