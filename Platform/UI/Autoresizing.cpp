/*
 * Works out where a view lands when its superview changes size, and looks up mask bits by name.
 * autoresizedFrame splits the frame into a horizontal and a vertical span, passes each through
 * autoresizeAxis independently, and joins the results into a new frame. No state is kept between
 * calls.
 */
#include "Platform/UI/Autoresizing.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

struct AutoresizedSpan {
    double start;
    double length;
};

// One axis: the margins and the length that may stretch, and the superview's
// length before and after.
AutoresizedSpan autoresizeAxis(AutoresizedSpan span, bool leading, bool stretches, bool trailing, double from,
                               double to) {
    // With start 20, length 40 and a superview going from 100 to 200, a flexible length and
    // trailing margin measure 40 each, so each gains 50: the start stays 20, the length becomes
    // 90.
    const double delta = to - from;
    if (delta == 0 || !(leading || stretches || trailing)) return span;
    const std::array<std::pair<bool, double>, 3> parts = {{
        {leading, span.start},
        {stretches, span.length},
        {trailing, from - span.start - span.length},
    }};
    double total = 0;
    int flexible = 0;
    for (const auto& [on, measure] : parts) {
        if (!on) continue;
        total += std::max(0.0, measure);
        ++flexible;
    }
    // A view that overhangs its superview measures no margin on that side.
    auto share = [&](const std::pair<bool, double>& part) {
        if (!part.first) return 0.0;
        // The early return guarantees at least one flexible part, so the equal split never divides
        // by zero.
        return total > 0 ? delta * std::max(0.0, part.second) / total : delta / flexible;
    };
    // The trailing share is not applied, since that margin is whatever remains, but it had to
    // count in the total or the other parts would grow too much.
    return AutoresizedSpan{span.start + share(parts[0]), std::max(0.0, span.length + share(parts[1]))};
}

}  // namespace

Rect autoresizedFrame(Rect frame, std::uint32_t mask, Size from, Size to) {
    const AutoresizedSpan x =
        autoresizeAxis({frame.minX(), frame.width()}, mask & ViewAutoresizingFlexibleLeftMargin,
                       mask & ViewAutoresizingFlexibleWidth, mask & ViewAutoresizingFlexibleRightMargin,
                       from.width, to.width);
    const AutoresizedSpan y =
        autoresizeAxis({frame.minY(), frame.height()}, mask & ViewAutoresizingFlexibleTopMargin,
                       mask & ViewAutoresizingFlexibleHeight, mask & ViewAutoresizingFlexibleBottomMargin,
                       from.height, to.height);
    return Rect::make(x.start, y.start, x.length, y.length);
}

// Matches the exact, case-sensitive spelling; an unknown name gives nullopt, distinct from
// ViewAutoresizingNone.
std::optional<ViewAutoresizing> autoresizingNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, ViewAutoresizing> kNames[] = {
        {"flexibleLeftMargin", ViewAutoresizingFlexibleLeftMargin},
        {"flexibleWidth", ViewAutoresizingFlexibleWidth},
        {"flexibleRightMargin", ViewAutoresizingFlexibleRightMargin},
        {"flexibleTopMargin", ViewAutoresizingFlexibleTopMargin},
        {"flexibleHeight", ViewAutoresizingFlexibleHeight},
        {"flexibleBottomMargin", ViewAutoresizingFlexibleBottomMargin},
    };
    for (const auto& [text, bit] : kNames) {
        if (text == name) return bit;
    }
    return std::nullopt;
}

}  // namespace platform
