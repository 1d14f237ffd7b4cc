// Holds a photo print run after a number of photos until released, on the
// conversion's own thread, so that a test acts while the run is under way
// whatever the machine's speed.
#pragma once

#include <cstddef>
#include <mutex>

#include "Platform/Runtime/Condition.h"
#include "Sources/Photos/PhotoConversion.h"

namespace lumora::test {

class ConversionGate {
public:
    explicit ConversionGate(std::size_t holdAfter) {
        PhotoConversion::setPhotoDoneHookForTesting([this, holdAfter](std::size_t done) {
            if (done != holdAfter) return;
            std::unique_lock lock(mutex_);
            held_ = true;
            condition_.wait(lock, [this] { return released_; });
        });
    }
    ~ConversionGate() {
        release();
        PhotoConversion::setPhotoDoneHookForTesting({});
    }
    ConversionGate(const ConversionGate&) = delete;
    ConversionGate& operator=(const ConversionGate&) = delete;
    bool held() {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        condition_.notifyAll();
    }

private:
    std::mutex mutex_;
    platform::Condition condition_;
    bool held_ = false;
    bool released_ = false;
};

}  // namespace lumora::test
