#pragma once

#include <cassert>

#include "Platform/Runtime/Runtime.h"

namespace platform {

// The rule of the screen layer: views, controls, screens, alerts and the
// application object are touched on the main thread only. Debug builds
// stop at the first call from another thread; work from other threads
// moves to the main thread with dispatchAsyncMain first.
inline void assertMainThread() {
    assert(Runtime::isMainThread() && "screen layer used off the main thread");
}

}  // namespace platform
