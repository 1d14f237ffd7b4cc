// The step-by-step blur of the popup's backdrop, on the manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "App/Kit/Widgets/AnimatedBlur.h"
#include "App/Kit/Widgets/SmartPopup.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/support/ManualClockFixture.h"

namespace {

using lumora::AnimatedBlur;
using lumora::BlurArgs;
using platform::Image;
using platform::RunLoop;

std::shared_ptr<Image> checkerboard() {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Neighbours differ by 210 in red (230 against 20) and the green runs opposite, so a
            // blur has a strong contrast to flatten. Blue stays at 60 throughout.
            const std::uint8_t v = (x + y) % 2 ? 230 : 20;
            px.insert(px.end(), {v, static_cast<std::uint8_t>(255 - v), 60, 255});
        }
    return std::make_shared<Image>(8, 8, 1.0, px);
}

// One call of the blur's callback, with the thread it arrived on and the manual clock's time in
// seconds.
struct Step {
    bool finished;
    std::shared_ptr<Image> image;
    bool onMain;
    double at;
};

class AnimatedBlurTest : public lumora::test::ManualClockFixture {
protected:
    double now() { return std::chrono::duration<double>(elapsed()).count(); }
    std::vector<Step> steps;
    AnimatedBlur::Callback record() {
        // The callback keeps a pointer to the fixture, so no run may hand over a step after the
        // test has ended. The tests wait for the finished step, cancel, or start runs that never
        // call back.
        return [this](bool finished, std::shared_ptr<Image> image) {
            steps.push_back({finished, std::move(image), platform::Runtime::isMainThread(), now()});
        };
    }
};

TEST_F(AnimatedBlurTest, RadiiOfTheSteps) {
    struct Case {
        const char* name;
        float blurFinal;
        float step;
        std::vector<float> radii;
    };
    // A radius belongs to the run only while it is below the final one. With 5.0 and 0.6 the ninth
    // is 0.1 + 8 * 0.6 = 4.9, and the next, 5.5, is left out. A final radius of 0.1 equals the
    // first step, so it gives none. An increment of zero or less would never reach the end and
    // gives an empty list too.
    const std::vector<Case> cases = {
        {"the popup's backdrop", 5.0f, 0.6f, {0.1f, 0.7f, 1.3f, 1.9f, 2.5f, 3.1f, 3.7f, 4.3f, 4.9f}},
        {"final of 0.1 never runs", 0.1f, 0.6f, {}},
        {"final below 0.1 never runs", 0.05f, 0.6f, {}},
        {"one step past the end", 0.2f, 1.0f, {0.1f}},
        {"a step that does not grow never runs", 5.0f, 0.0f, {}},
        {"a negative step never runs", 5.0f, -1.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlurArgs args = lumora::SmartPopup::backgroundBlurArgs();
        args.blurFinal = c.blurFinal;
        args.blurStepIncrement = c.step;
        const auto radii = AnimatedBlur::stepRadii(args);
        // ASSERT, because the loop below indexes both lists with one counter. The radii are
        // compared with a tolerance since 0.6 has no exact float form.
        ASSERT_EQ(radii.size(), c.radii.size());
        for (std::size_t i = 0; i < radii.size(); ++i) EXPECT_NEAR(radii[i], c.radii[i], 1e-5);
    }
}

TEST_F(AnimatedBlurTest, HandsEveryStepToTheMainThreadInOrderTheLastOneFinished) {
    auto source = checkerboard();
    const double start = now();
    AnimatedBlur::applyAnimatedBlurWithCallback(source, lumora::SmartPopup::backgroundBlurArgs(), record());
    EXPECT_TRUE(steps.empty());  // never inside the call
    // Waits for the finished flag rather than for a count, and gives up after five seconds if it
    // never comes.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !steps.empty() && steps.back().finished; },
                                         platform::seconds(5)));
    ASSERT_EQ(steps.size(), 9u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(steps[i].onMain);
        // Only the ninth call may carry the flag, as a caller takes it for the end of the run.
        EXPECT_EQ(steps[i].finished, i == 8);
        ASSERT_TRUE(steps[i].image);
        EXPECT_EQ(steps[i].image->pixelWidth(), 8);
    }
    // 1 ms between steps on the clock: eight waits.
    EXPECT_GE(steps.back().at - start, 0.008 - 1e-9);
    EXPECT_LT(steps.back().at - start, 0.1);
    // The steps grow stronger: the checkerboard flattens towards its mean
    // and greys under the tint, and the source is left as it was.
    auto contrast = [](const Image& image) { return std::abs(image.rgba()[0] - image.rgba()[4]); };
    // The contrast is read from the red of the first two pixels of the top row, a dark and a light
    // square. In the untouched source that is 230 - 20 = 210.
    EXPECT_GT(contrast(*steps.front().image), contrast(*steps.back().image));
    EXPECT_EQ(contrast(*source), 210);
    // Another second on the clock would bring out a tenth call after the finished one.
    RunLoop::main().runFor(platform::seconds(1));
    EXPECT_EQ(steps.size(), 9u);
}

// With no step to run there is no callback at all, not even a finished one, so a caller must not
// wait for it in these two cases.
TEST_F(AnimatedBlurTest, NothingRunsWithoutAFinalRadiusOrAnImage) {
    BlurArgs small = lumora::SmartPopup::backgroundBlurArgs();
    small.blurFinal = 0.1f;
    AnimatedBlur::applyAnimatedBlurWithCallback(checkerboard(), small, record());
    AnimatedBlur::applyAnimatedBlurWithCallback(nullptr, lumora::SmartPopup::backgroundBlurArgs(), record());
    RunLoop::main().runFor(platform::seconds(1));
    EXPECT_TRUE(steps.empty());
}

TEST_F(AnimatedBlurTest, CancelledRunHandsNothingMore) {
    auto run = AnimatedBlur::applyAnimatedBlurWithCallback(
        checkerboard(), lumora::SmartPopup::backgroundBlurArgs(), record());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !steps.empty(); }, platform::seconds(5)));
    run->cancel();
    // Counted after the cancel, since more than one step may have arrived by then. The last check
    // matters as well: had the run already finished, an unchanged count would prove nothing.
    const auto seen = steps.size();
    RunLoop::main().runFor(platform::seconds(1));
    EXPECT_EQ(steps.size(), seen);
    EXPECT_FALSE(steps.back().finished);
}

}  // namespace
