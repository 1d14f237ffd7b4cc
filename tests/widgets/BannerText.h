#pragma once

#include <gtest/gtest.h>

#include <string>

#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/UI/TextMeasure.h"

namespace lumora::test {

// Whether a banner's message is read whole: every line of it at the label's
// font size (never shrunk), within the label's lines and height, and the
// label within the banner.
inline ::testing::AssertionResult readsWhole(NotificationView& banner) {
    const auto& label = *banner.notificationLabel();
    const std::string& text = label.text();
    const double size = label.fontSize();
    const double width = label.frame().width();
    const auto lines = platform::TextMeasure::lines(text, size, width).size();
    const double height = platform::TextMeasure::sizeOfText(text, size, width).height;
    if (label.effectiveFontSize() != size)
        return ::testing::AssertionFailure() << "drawn at " << label.effectiveFontSize() << ", not " << size;
    if (label.numberOfLines() != 0 && lines > label.numberOfLines())
        return ::testing::AssertionFailure() << lines << " lines in a label of " << label.numberOfLines();
    if (height > label.frame().height())
        return ::testing::AssertionFailure()
               << height << " points of text in a label " << label.frame().height() << " high";
    if (label.frame().maxY() > banner.view()->frame().height())
        return ::testing::AssertionFailure() << "the label ends below the banner";
    return ::testing::AssertionSuccess() << lines << " lines";
}

}  // namespace lumora::test
