#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"

namespace platform {

// The bookkeeping behind View::animate: the blocks being run (innermost
// last) and the animations whose completion is still due. Main thread
// only, so it needs no lock.
class AnimationRegistry {
public:
    static AnimationRegistry& instance();

    void run(const AnimationOptions& options, const std::function<void()>& animations,
             std::function<void(bool)> completion);
    // A view's animatable property changed; recorded in the innermost open
    // block, if any.
    void noteChange(View& view);
    void cancelAnimationsOf(const View& view);
    std::vector<std::string> namesFor(const View& view) const;
    // A view is going away: no animation may match its address again.
    void forget(const View& view);
    // Drops every animation without running its completion (a fresh
    // application state between tests or runner sessions).
    void discardAll();
    std::size_t runningCount() const { return running_.size(); }

private:
    struct Running {
        std::string name;
        TimerId timer = 0;
        std::vector<const View*> views;
        std::function<void(bool)> completion;
    };
    void finish(std::uint64_t id, bool finished);

    std::vector<std::uint64_t> open_;
    std::map<std::uint64_t, Running> running_;
    std::uint64_t nextId_ = 1;
};

}  // namespace platform
