/*
 * Keeps the fraction that the bar's drawing code reads, describes it as text and lets interface
 * files set it.
 */
#include "Platform/UI/ProgressView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

void ProgressView::setProgress(double p, bool) {
    // NaN is caught first because clamp would pass it through; 1.7 becomes 1.0.
    progress_ = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
}

std::string ProgressView::describeContent() const {
    // Rounds to the nearest whole percent: 0.126 gives " 13%".
    return " " + std::to_string(static_cast<int>(std::lround(progress_ * 100))) + "%";
}

void ProgressView::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<ProgressView>("ProgressView", "View")
        .number("progress", [](ProgressView& p, double progress) { p.setProgress(progress); })
        .registerIn(registry);
}

}  // namespace platform
