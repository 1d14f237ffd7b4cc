// Animations: changes land at once, completions follow the runtime clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;

// Checks View animations against the main run loop's clock: a block's changes can be read back
// right after the call, while the completion arrives later, once the loop has been run past delay
// and duration. Each test starts animations, moves time on with runFor() or runUntil(), then
// compares recorded completions or runningAnimationNames(). Completions capture locals by
// reference, so the loop has to be run while those locals are still alive.
class AnimationTest : public UiTest {
protected:
    double elapsedSeconds() { return std::chrono::duration<double>(elapsed()).count(); }
};

TEST_F(AnimationTest, CompletionRunsOnlyAfterDelayAndDurationOnTheClock) {
    struct Case {
        const char* name;
        double duration;
        double delay;
        std::optional<double> cancelAfter;
        // Measured from just before animate(), so the delay counts: 0.2 + 0.5 gives 0.7 in the
        // delayed case, while a removal after 0.2 ends there instead of at 0.5.
        double endsAt;
        bool finished;
    };
    const std::vector<Case> cases = {
        {"plain", 0.5, 0, std::nullopt, 0.5, true},
        {"delayed", 0.5, 0.2, std::nullopt, 0.7, true},
        {"no duration: still not inside the call", 0, 0, std::nullopt, 0, true},
        {"removed half way: ends then, not finished", 0.5, 0, 0.2, 0.2, false},
        {"negative duration counts as none", -3, 0, std::nullopt, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = std::make_shared<View>(Rect::make(0, 568, 320, 60));
        double start = elapsedSeconds();
        std::optional<double> endedAt;
        // Empty until the completion runs. The EXPECT_FALSE checks below ask whether a value is
        // there at all, so a completion that reports false would still fail them.
        std::optional<bool> finished;
        AnimationOptions options{"animationNotification", c.duration, c.delay, AnimationCurve::EaseOut};
        View::animate(
            options, [&] { view->setFrame(Rect::make(0, 508, 320, 60)); },
            [&](bool done) {
                endedAt = elapsedSeconds() - start;
                finished = done;
            });
        EXPECT_EQ(view->frame().origin.y, 508);  // at once
        EXPECT_FALSE(finished);                  // never inside the call
        EXPECT_EQ(view->runningAnimationNames(), std::vector<std::string>{"animationNotification"});
        if (c.cancelAfter) {
            RunLoop::main().runFor(platform::seconds(*c.cancelAfter));
            view->removeAllAnimations();
            EXPECT_FALSE(finished);  // reported at the next turn
        }
        // Five seconds is only the limit for a completion that fails to come; the slowest case
        // ends at 0.7. The zero and negative durations also need this run to get their completion
        // delivered.
        RunLoop::main().runUntil([&] { return finished.has_value(); }, platform::seconds(5));
        ASSERT_TRUE(finished);
        EXPECT_EQ(*finished, c.finished);
        EXPECT_NEAR(*endedAt, c.endsAt, 1e-6);
        EXPECT_TRUE(view->runningAnimationNames().empty());
        // A removed animation never reports twice.
        RunLoop::main().runFor(platform::seconds(1));
    }
}

// Both animations share one clock: the first runs from 0 to 0.5, the second from 0.3 to 0.8. The
// loop is stopped at 0.4, 0.55, 0.65 and 0.85, so no check falls on an end.
TEST_F(AnimationTest, StepsThroughTwoOverlappingAnimations) {
    auto first = std::make_shared<View>();
    auto second = std::make_shared<View>();
    std::vector<std::string> ended;
    View::animateWithDuration(
        0.5, [&] { first->setAlpha(0); }, [&](bool) { ended.push_back("first"); });
    RunLoop::main().runFor(platform::seconds(0.3));
    View::animateWithDuration(
        0.5, [&] { second->setAlpha(0); }, [&](bool) { ended.push_back("second"); });
    RunLoop::main().runFor(platform::seconds(0.1));
    EXPECT_TRUE(ended.empty());
    RunLoop::main().runFor(platform::seconds(0.15));  // 0.55
    EXPECT_EQ(ended, std::vector<std::string>{"first"});
    // Removing the animations of a view the running one did not touch ends nothing.
    first->removeAllAnimations();
    RunLoop::main().runFor(platform::seconds(0.1));  // 0.65
    EXPECT_EQ(ended, std::vector<std::string>{"first"});
    RunLoop::main().runFor(platform::seconds(0.2));  // 0.85
    EXPECT_EQ(ended, (std::vector<std::string>{"first", "second"}));
}

// The inner call is made while the outer block is still running, and each view must be tied to the
// animation whose block changed it. Removing the outer view's animations then ends only the outer
// one, with false, while the inner one still ends by itself at 0.2 with true; both fall within the
// 0.3 seconds run.
TEST_F(AnimationTest, NestedBlocksKeepTheirOwnViews) {
    auto outer = std::make_shared<View>();
    auto inner = std::make_shared<View>();
    std::vector<std::pair<std::string, bool>> ended;
    View::animateWithDuration(
        1.0,
        [&] {
            outer->setAlpha(0.5);
            View::animateWithDuration(
                0.2, [&] { inner->setAlpha(0.5); }, [&](bool f) { ended.emplace_back("inner", f); });
        },
        [&](bool f) { ended.emplace_back("outer", f); });
    EXPECT_EQ(outer->runningAnimationNames().size(), 1u);
    EXPECT_EQ(inner->runningAnimationNames().size(), 1u);
    outer->removeAllAnimations();
    RunLoop::main().runFor(platform::seconds(0.3));
    EXPECT_EQ(ended, (std::vector<std::pair<std::string, bool>>{{"outer", false}, {"inner", true}}));
}

TEST_F(AnimationTest, EveryAnimatablePropertyTiesTheViewToTheAnimation) {
    struct Case {
        const char* name;
        std::function<void(View&)> change;
        bool animatable;
    };
    const std::vector<Case> cases = {
        {"frame", [](View& v) { v.setFrame(Rect::make(1, 2, 3, 4)); }, true},
        {"centre",
         [](View& v) {
             v.setCenter({5, 5});
         },
         true},
        {"alpha", [](View& v) { v.setAlpha(0.5); }, true},
        {"background",
         [](View& v) {
             v.setBackgroundColor(Color{1, 2, 3, 255});
         },
         true},
        {"transform", [](View& v) { v.setTransform(ViewTransform::scale(0.6, 0.6)); }, true},
        {"tag", [](View& v) { v.setTag(3); }, false},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = std::make_shared<View>();
        View::animateWithDuration(0.3, [&] { c.change(*v); });
        // Tag and hidden changes inside the block must leave the view with no running animation,
        // although the block itself ran.
        EXPECT_EQ(v->runningAnimationNames().size(), c.animatable ? 1u : 0u);
        // Runs the clock to the end of this animation before the next case makes its view.
        RunLoop::main().runFor(platform::seconds(0.3));
    }
}

// The block reads v by reference, which works because it runs inside the call. The completion
// comes after v has left its scope, so it may touch only ended.
TEST_F(AnimationTest, AViewGoneBeforeItsAnimationEndsIsNoTrouble) {
    bool ended = false;
    {
        auto v = std::make_shared<View>();
        View::animateWithDuration(
            0.5, [&] { v->setAlpha(0); }, [&](bool) { ended = true; });
    }
    // A new view, possibly at the same address, is not tied to it.
    auto fresh = std::make_shared<View>();
    EXPECT_TRUE(fresh->runningAnimationNames().empty());
    fresh->removeAllAnimations();
    RunLoop::main().runFor(platform::seconds(0.6));
    EXPECT_TRUE(ended);
}

}  // namespace
