#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/UI/Geometry.h"

namespace platform {

// Which parts of a view stretch when its superview's size changes (the
// platform's autoresizing mask); a mask of these bits. The parts left out
// keep their length: with no bit at all the view keeps its frame, pinned to
// the superview's top left corner.
enum ViewAutoresizing : std::uint32_t {
    ViewAutoresizingNone = 0,
    ViewAutoresizingFlexibleLeftMargin = 1u << 0,
    ViewAutoresizingFlexibleWidth = 1u << 1,
    ViewAutoresizingFlexibleRightMargin = 1u << 2,
    ViewAutoresizingFlexibleTopMargin = 1u << 3,
    ViewAutoresizingFlexibleHeight = 1u << 4,
    ViewAutoresizingFlexibleBottomMargin = 1u << 5,
};

// Where a view with this mask goes when its superview's size changes from
// `from` to `to`. Along each axis the change is shared among the flexible
// parts (leading margin, length, trailing margin) in proportion to what
// each measured before, as the platform does, so that a view centred by two
// flexible margins stays centred and one stretched with its margins keeps
// its proportions; flexible parts that measured nothing share it equally.
// A length never goes below zero.
Rect autoresizedFrame(Rect frame, std::uint32_t mask, Size from, Size to);

// The bit of an interface file's name for it ("flexibleWidth", ...).
std::optional<ViewAutoresizing> autoresizingNamed(std::string_view name);

}  // namespace platform
