// The release part of the job page as drawn: the expired code's lines in
// their red, and the checkout card's button where its frame says.
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/UI/Render/Renderer.h"
#include "tests/jobdetail/JobDetailReleaseFixture.h"
#include "tests/render/RenderFixture.h"

namespace lumora::test {
namespace {

// The page drawn over white at scale 2, from its top, at least `height`
// high.
std::shared_ptr<platform::Image> drawPage(const JobHistoryDetailViewController& screen, double height = 0) {
    const auto page = screen.jobDetailsScrollView();
    auto back = std::make_shared<platform::View>(
        platform::Rect::make(0, 0, page->frame().width(), std::max(height, page->contentSize().height)));
    back->setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
    const auto views = page->subviews();
    for (const auto& view : views) back->addSubview(view);
    auto image = platform::renderViewImage(*back, back->frame().size, 2.0);
    for (const auto& view : views) page->addSubview(view);
    return image;
}

// How many pixels inside the rectangle are near the colour.
int pixelsNear(const platform::Image& image, platform::Rect r, const Rgba& colour, int tolerance) {
    int count = 0;
    for (double y = r.minY() + 0.25; y < r.maxY(); y += 0.5)
        for (double x = r.minX() + 0.25; x < r.maxX(); x += 0.5)
            if (near(pixelAt(image, x, y), colour, tolerance)) ++count;
    return count;
}

TEST_F(JobDetailReleaseTest, ExpiredLinesAreDrawnInRed) {
    openJob(storeRelease({.releaseExpiry = inSeconds(-3600), .releaseType = 1}, {.code = "4711"}));
    const Rgba red{186, 0, 0, 255};
    auto image = drawPage(*detail_);
    const auto date = detail_->validityDateLabel()->frame();
    const auto validity = detail_->validityLabel()->frame();
    EXPECT_GT(pixelsNear(*image, date, red, 30), 10);
    EXPECT_GT(pixelsNear(*image, validity, red, 30), 10);
    // The muted code is grey, nothing of it red.
    EXPECT_EQ(pixelsNear(*image, detail_->releaseCodeField()->frame(), red, 60), 0);
    EXPECT_GT(pixelsNear(*image, detail_->releaseCodeField()->frame(), {120, 120, 120, 255}, 30), 10);

    // The same code still valid: its date is orange, no red anywhere.
    expireShownJobIn(2 * 86400.0);
    image = drawPage(*detail_);
    EXPECT_EQ(pixelsNear(*image, detail_->validityDateLabel()->frame(), red, 30), 0);
    EXPECT_GT(pixelsNear(*image, detail_->validityDateLabel()->frame(), {233, 97, 36, 255}, 30), 10);
}

TEST_F(JobDetailReleaseTest, CheckoutCardIsDrawnAtItsFrames) {
    openJob(storeRelease({.releaseType = 6},
                         {.transactions = {{"FIN", "https://127.0.0.1:1/checkout", "Check out now"}}}));
    ASSERT_TRUE(detail_->checkoutButton());
    auto image = drawPage(*detail_);
    const Rgba white{255, 255, 255, 255};
    const auto button = detail_->checkoutButton()->frame();
    // The button's background fills its frame's middle; its white title
    // leaves ink of its own colour on it.
    const auto middle = pixelAt(*image, button.minX() + 12, button.midY());
    EXPECT_FALSE(near(middle, white, 24));
    EXPECT_GT(pixelsNear(*image, button, white, 10), 20);
    EXPECT_GT(countInk(*image, detail_->checkoutTitleLabel()->frame(), white).inside, 0);
    EXPECT_GT(countInk(*image, detail_->checkoutAlertImageView()->frame(), white).inside, 0);

    // Once the checkout is done the same place is empty page.
    const double before = detail_->jobDetailsScrollView()->contentSize().height;
    detail_->didFinalizeJobWithSuccess(nullptr, true);
    EXPECT_LT(detail_->jobDetailsScrollView()->contentSize().height, before);
    image = drawPage(*detail_, before);
    EXPECT_TRUE(near(pixelAt(*image, button.minX() + 12, button.midY()), white, 3));
}

}  // namespace
}  // namespace lumora::test
