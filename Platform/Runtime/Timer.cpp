#include "Platform/Runtime/Timer.h"

namespace platform {

Timer::Timer(Duration interval, bool repeats, std::function<void()> block, std::shared_ptr<RunLoop> loop)
    : interval_(interval), repeats_(repeats), block_(std::move(block)), loop_(loop) {}

std::shared_ptr<Timer> Timer::scheduledTimer(Duration interval, bool repeats, std::function<void()> block,
                                             std::shared_ptr<RunLoop> loop) {
    if (!loop) loop = RunLoop::mainPtr();
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(block), loop));
    // The loop holds the timer weakly: the holders decide how long it lives.
    std::weak_ptr<Timer> weak = timer;
    timer->id_ = loop->addTimer(interval, repeats, [weak] {
        if (auto alive = weak.lock()) alive->fire();
    });
    return timer;
}

Timer::~Timer() {
    invalidate();
}

void Timer::fire() {
    if (!block_) return;
    // The block may invalidate its own timer or let go of it: it runs from a copy.
    auto block = block_;
    if (!repeats_) invalidate();
    block();
}

void Timer::invalidate() {
    if (id_ != 0) {
        if (auto loop = loop_.lock()) loop->cancelTimer(id_);
        id_ = 0;
    }
    block_ = nullptr;
}

}  // namespace platform
