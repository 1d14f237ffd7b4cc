/*
 * Computes a list of growing radii, then blurs the same source image once per radius on a
 * background action and posts each result to the callback. Tint and saturation follow each radius
 * as a percentage of the final one. A separate helper takes the window snapshot.
 */
#include "App/Kit/Widgets/AnimatedBlur.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/ImageEffects.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewSnapshot.h"
#include "Platform/UI/Window.h"

namespace lumora {
namespace {

// Below this the blur is not worth running at all.
constexpr float kMinimumFinalRadius = 0.1f;
// Equal to the minimum above, so a blurFinal that passes that check yields at least one step.
constexpr float kFirstRadius = 0.1f;

// Replaces the tint's own alpha. With progress 50 and colorAlpha 0.4, alpha is 0.2, stored as 51
// of 255.
platform::Color tintAtProgress(const BlurArgs& args, float progress) {
    platform::Color tint = args.tintColor;
    const double alpha = std::clamp(progress * args.colorAlpha / 100.0, 0.0, 1.0);
    tint.alpha = static_cast<std::uint8_t>(std::lround(alpha * 255.0));
    return tint;
}

}  // namespace

// With blurFinal 0.9 and an increment of 0.3 the radii are 0.1, 0.4 and 0.7. The negated
// comparisons also turn NaN away.
std::vector<float> AnimatedBlur::stepRadii(const BlurArgs& args) {
    std::vector<float> radii;
    // A step that does not grow the radius would never end.
    if (!(args.blurFinal > kMinimumFinalRadius) || !(args.blurStepIncrement > 0)) {
        return radii;
    }
    // blurFinal itself is excluded, so the last step stays below 100 percent progress.
    for (float radius = kFirstRadius; radius < args.blurFinal; radius += args.blurStepIncrement) {
        radii.push_back(radius);
    }
    return radii;
}

std::shared_ptr<AnimatedBlurRun> AnimatedBlur::applyAnimatedBlurWithCallback(
    std::shared_ptr<const platform::Image> image, const BlurArgs& args, Callback callback) {
    auto run = std::make_shared<AnimatedBlurRun>();
    const auto radii = stepRadii(args);
    if (!image || radii.empty()) {
        // The caller gets a run object even when nothing starts, never a null pointer.
        return run;
    }
    run->steps_.run("blur", [image, args, radii, callback = std::move(callback),
                             run](const BackgroundAction::Token& token) {
        // Cancellation is checked between steps; a blur already being computed is not interrupted.
        for (std::size_t i = 0; i < radii.size() && !token.cancelled(); ++i) {
            const float radius = radii[i];
            const float progress = radius * 100.0f / args.blurFinal;
            // Progress 50 with saturationIncrement 0.8 gives 1.4, where 1.0 would be no increase.
            const double saturation = progress * args.saturationIncrement / 100.0 + 1.0;
            std::shared_ptr<platform::Image> step =
                platform::ImageEffects::applyBlur(*image, radius, tintAtProgress(args, progress), saturation);
            const bool finished = i + 1 == radii.size();
            token.post([callback, run, finished, step = std::move(step)] { callback(finished, step); });
            if (!finished) platform::Runtime::sleepFor(platform::seconds(args.waitBetweenSteps / 100.0));
        }
        return true;
    });
    return run;
}

std::shared_ptr<platform::Image> AnimatedBlur::getImageFromWindow() {
    auto& app = platform::Application::sharedApplication();
    auto window = app.keyWindow();
    const platform::Size size = app.screenBounds().size;
    if (!window) {
        // Without a key window, an empty view is drawn at the same size.
        return platform::snapshotView(platform::View(), size, 1.0);
    }
    return platform::snapshotView(*window, size, 1.0);
}

}  // namespace lumora
