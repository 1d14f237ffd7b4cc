#pragma once

#include "Platform/Graphics/Color.h"

namespace lumora {

// How an animated blur runs: from radius 0.1 up to blurFinal in steps of
// blurStepIncrement, waitBetweenSteps / 100 seconds apart. Each step's
// progress p (percent of blurFinal) tints with tintColor at alpha
// p x colorAlpha / 100 and saturates by p x saturationIncrement / 100 + 1.
struct BlurArgs {
    platform::Color tintColor;
    float colorAlpha = 0;
    float blurFinal = 0;
    float saturationIncrement = 0;
    float blurStepIncrement = 0;
    float waitBetweenSteps = 0;
};

}  // namespace lumora
