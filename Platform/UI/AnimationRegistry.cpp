#include "Platform/UI/AnimationRegistry.h"

#include <algorithm>
#include <cmath>

#include "Platform/UI/MainThreadCheck.h"

namespace platform {

AnimationRegistry& AnimationRegistry::instance() {
    static AnimationRegistry registry;
    return registry;
}

void AnimationRegistry::run(const AnimationOptions& options, const std::function<void()>& animations,
                            std::function<void(bool)> completion) {
    assertMainThread();
    std::uint64_t id = nextId_++;
    Running& r = running_[id];
    r.name = options.name;
    r.completion = std::move(completion);
    open_.push_back(id);
    try {
        if (animations) animations();
    } catch (...) {
        open_.pop_back();
        running_.erase(id);
        throw;
    }
    open_.pop_back();
    double total = std::max(0.0, options.delay) + std::max(0.0, options.duration);
    if (!std::isfinite(total)) total = 0;
    // The timer fires on the main loop; the run loop reads the runtime
    // clock, so a manual clock decides when the animation ends.
    running_[id].timer = RunLoop::main().performAfter(seconds(total), [id] { instance().finish(id, true); });
}

void AnimationRegistry::noteChange(View& view) {
    if (open_.empty()) return;
    auto it = running_.find(open_.back());
    if (it == running_.end()) return;
    auto& views = it->second.views;
    if (std::find(views.begin(), views.end(), &view) == views.end()) views.push_back(&view);
}

void AnimationRegistry::cancelAnimationsOf(const View& view) {
    std::vector<std::uint64_t> ids;
    for (auto& [id, r] : running_) {
        if (std::find(r.views.begin(), r.views.end(), &view) != r.views.end()) ids.push_back(id);
    }
    for (auto id : ids) {
        auto it = running_.find(id);
        if (it == running_.end() || it->second.timer == 0) continue;  // still inside its own block
        RunLoop::main().cancelTimer(it->second.timer);
        it->second.timer = 0;
        it->second.views.clear();
        // As on a device, a removed animation reports "not finished" a moment
        // later rather than inside the call that removed it.
        RunLoop::main().post([id] { instance().finish(id, false); });
    }
}

std::vector<std::string> AnimationRegistry::namesFor(const View& view) const {
    std::vector<std::string> names;
    for (const auto& [id, r] : running_) {
        if (r.timer != 0 && std::find(r.views.begin(), r.views.end(), &view) != r.views.end())
            names.push_back(r.name);
    }
    return names;
}

void AnimationRegistry::forget(const View& view) {
    for (auto& [id, r] : running_) std::erase(r.views, &view);
}

void AnimationRegistry::discardAll() {
    for (auto& [id, r] : running_) {
        if (r.timer != 0) RunLoop::main().cancelTimer(r.timer);
    }
    // A completion may hold the last reference to a view, whose going asks
    // this registry to forget it: the list is emptied before that happens.
    auto discarded = std::move(running_);
    running_.clear();
    discarded.clear();
}

void AnimationRegistry::finish(std::uint64_t id, bool finished) {
    auto it = running_.find(id);
    if (it == running_.end()) return;
    auto completion = std::move(it->second.completion);
    running_.erase(it);
    if (completion) completion(finished);
}

}  // namespace platform
