#pragma once

#include <mutex>
#include <optional>

namespace platform {

// A process-wide value that tests or settings may set in place of what the
// environment says; any thread may read or set it.
template <typename T>
class GuardedOverride {
public:
    std::optional<T> get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(std::optional<T> value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
};

}  // namespace platform
