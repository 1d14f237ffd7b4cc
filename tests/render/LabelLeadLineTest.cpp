// A label's title line: the part of its text before the first line break
// drawn bold and in a colour of its own, measured the way it is drawn.
#include <gtest/gtest.h>

#include "Platform/UI/Label.h"
#include "Platform/UI/TextMeasure.h"
#include "tests/render/RenderFixture.h"

namespace lumora::test {
namespace {

using platform::Color;
using platform::Rect;

constexpr Color kLeadBlue = Color::fromRgb(0, 0, 255);
constexpr Color kBodyGrey = Color::fromRgb(120, 120, 120);

// Pixels in the rectangle whose blue stands well above their red: the
// lead line's ink, not the grey body's.
int bluePixels(const platform::Image& image, Rect r) {
    int count = 0;
    for (double y = r.minY() + 0.25; y < r.maxY(); y += 0.5)
        for (double x = r.minX() + 0.25; x < r.maxX(); x += 0.5) {
            const auto p = pixelAt(image, x, y);
            if (p[2] - p[0] > 80) ++count;
        }
    return count;
}

std::shared_ptr<platform::Label> bodyLabel(const std::string& text, bool lead) {
    auto label = std::make_shared<platform::Label>(Rect::make(10, 10, 300, 0));
    label->setText(text);
    label->setFontSize(14);
    label->setNumberOfLines(0);
    label->setTextColor(kBodyGrey);
    if (lead) label->setLeadColor(kLeadBlue);
    auto frame = label->frame();
    frame.size = label->sizeThatFits({300, 0});
    label->setFrame(frame);
    return label;
}

TEST_F(RenderTest, LeadLineIsBoldAndColouredTheRestPlain) {
    const std::string text = "Opening hours\nMon";
    auto titled = bodyLabel(text, true);
    auto plain = bodyLabel(text, false);
    // The bold title line is wider than the plain one; the height is the
    // same two lines.
    EXPECT_GT(titled->frame().width(), plain->frame().width());
    EXPECT_EQ(titled->frame().height(), plain->frame().height());
    EXPECT_EQ(titled->frame().width(),
              platform::TextMeasure::sizeOfText("Opening hours", 14, 0, 1, true).width);

    const double line = platform::TextMeasure::lineHeight(14);
    auto image = drawOnWhite(titled, {330, 80});
    const Rect first = Rect::make(10, 10, 300, line);
    const Rect second = Rect::make(10, 10 + line, 300, line);
    EXPECT_GT(bluePixels(*image, first), 20);
    EXPECT_EQ(bluePixels(*image, second), 0);
    EXPECT_GT(countInk(*image, second, kWhite).inside, 0);
    EXPECT_EQ(countInk(*image, titled->frame(), kWhite).outside, 0);
}

TEST_F(RenderTest, LeadColourNeedsALineBreak) {
    // Without a break there is no title line: all of it in the label's
    // colour and weight.
    auto titled = bodyLabel("Opening hours", true);
    auto plain = bodyLabel("Opening hours", false);
    EXPECT_EQ(titled->frame(), plain->frame());
    auto image = drawOnWhite(titled, {330, 80});
    EXPECT_EQ(bluePixels(*image, titled->frame()), 0);
    EXPECT_EQ(image->rgba(), drawOnWhite(plain, {330, 80})->rgba());
}

}  // namespace
}  // namespace lumora::test
