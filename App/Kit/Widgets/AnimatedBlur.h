#pragma once

#include <functional>
#include <memory>

#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Widgets/BlurArgs.h"
#include "Platform/Graphics/Image.h"

namespace lumora {

// A running animated blur; cancelling it stops the steps still to come and
// drops the ones not yet handed over. Any thread. The blur works on the
// run's BackgroundAction and keeps the run until its last step was handed
// over, so a caller that lets the run go still sees the whole blur.
class AnimatedBlurRun {
public:
    void cancel() { steps_.cancel(); }
    bool isCancelled() const { return steps_.isCancelled(); }

private:
    friend class AnimatedBlur;
    BackgroundAction steps_;
};

// The application's additions to the image effects: the step-by-step blur
// of the popup's background and the snapshot of the first window.
class AnimatedBlur {
public:
    AnimatedBlur() = delete;

    using Callback = std::function<void(bool finished, std::shared_ptr<platform::Image> image)>;

    // Blurs the image step by step on a background queue of high priority
    // and hands each step to the callback on the main thread, the last one
    // with finished set. Nothing happens (no run, no callback) unless
    // blurFinal is above 0.1, nor without an image or with a step increment
    // that would never reach blurFinal. The run holds only the image, the
    // arguments and the callback.
    static std::shared_ptr<AnimatedBlurRun> applyAnimatedBlurWithCallback(
        std::shared_ptr<const platform::Image> image, const BlurArgs& args, Callback callback);

    // The radii the steps use, in order (0.1, then + blurStepIncrement while
    // below blurFinal); empty when the blur would not run.
    static std::vector<float> stepRadii(const BlurArgs& args);

    // An image of the application's first window at the size of the main
    // screen's bounds, one pixel per point. Main thread.
    static std::shared_ptr<platform::Image> getImageFromWindow();
};

}  // namespace lumora
