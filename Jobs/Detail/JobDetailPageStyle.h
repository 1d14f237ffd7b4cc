#pragma once

#include "Platform/Graphics/Color.h"

// The job page's colours and the platform's default label size, shared by
// every part of the page so that its blocks agree.
namespace lumora::jobpage {

using platform::Color;

inline constexpr Color kClear{0, 0, 0, 0};
inline constexpr Color kDarkText = Color::fromRgb(60, 60, 60);
inline constexpr Color kMutedText = Color::fromRgb(120, 120, 120);
inline constexpr Color kBlack = Color::fromRgb(0, 0, 0);
inline constexpr Color kWhite = Color::fromRgb(255, 255, 255);
inline constexpr Color kLinkBlue = Color::fromRgb(41, 126, 157);
inline constexpr Color kWarningRed = Color::fromRgb(153, 27, 0);
inline constexpr Color kGrey130 = Color::fromRgb(130, 130, 130);
inline constexpr Color kExpiryRed = Color::fromRgb(186, 0, 0);
inline constexpr Color kExpiryOrange = Color::fromRgb(233, 97, 36);
inline constexpr double kDefaultFont = 17;

}  // namespace lumora::jobpage
