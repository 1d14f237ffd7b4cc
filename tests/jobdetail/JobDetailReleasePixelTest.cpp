// The job page as drawn: the status row's icon and words by status, the
// expired code's lines in their red, and the checkout card's button where
// its frame says.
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
    const auto page = screen.page().jobDetailsScrollView();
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

// The ink of a rectangle by its colour family: strong green, strong red
// (little green), orange (red with half as much green) and grey.
struct InkFamilies {
    int green = 0;
    int red = 0;
    int orange = 0;
    int grey = 0;
};

InkFamilies inkFamilies(const platform::Image& image, platform::Rect r) {
    InkFamilies ink;
    for (double y = r.minY() + 0.25; y < r.maxY(); y += 0.5) {
        for (double x = r.minX() + 0.25; x < r.maxX(); x += 0.5) {
            const auto p = pixelAt(image, x, y);
            const int red = p[0], green = p[1], blue = p[2];
            if (green > red + 50 && green > blue + 30)
                ++ink.green;
            else if (red > 150 && green < 90 && blue < 90)
                ++ink.red;
            else if (red > 180 && green >= 90 && green < 190 && blue < 90)
                ++ink.orange;
            else if (std::max({red, green, blue}) - std::min({red, green, blue}) < 12 && red < 200)
                ++ink.grey;
        }
    }
    return ink;
}

TEST_F(JobDetailReleaseTest, StatusRowIsDrawnInTheColoursOfItsState) {
    struct Case {
        const char* name;
        StoredJob job;
        // Which family the icon is drawn in, and whether a spinner turns
        // in its place instead.
        enum { Green, Red, Orange, Grey, Spinner } icon;
    };
    const std::vector<Case> cases = {
        {"ready", {.jobId = "P1", .status = 4}, Case::Green},
        {"processing", {.jobId = "P2", .status = 3}, Case::Spinner},
        {"incomplete", {.jobId = "P3", .status = 2, .files = {"a.pdf"}}, Case::Orange},
        {"cancelled", {.jobId = "P4", .status = 10}, Case::Red},
        {"denied", {.jobId = "P5", .status = 11}, Case::Red},
        {"expired",
         {.jobId = "P6", .status = 4, .releaseExpiry = inSeconds(-3600), .releaseType = 1},
         Case::Grey},
    };
    launchOn("phone568");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showJob(storeJobAs(c.job));
        const auto image = drawPage(*detail_);
        const auto label = detail_->page().statusLabel()->frame();
        // The words are dark ink inside the label, and some of them.
        EXPECT_GT(countInk(*image, label, {255, 255, 255, 255}).inside, 40);
        EXPECT_GT(pixelsNear(*image, label, {60, 60, 60, 255}, 40), 10);
        const auto spinner = detail_->page().statusSpinner();
        if (c.icon == Case::Spinner) {
            ASSERT_TRUE(spinner && !spinner->isHidden());
            const auto turning = inkFamilies(*image, spinner->frame());
            EXPECT_GT(turning.grey, 10);
            EXPECT_EQ(turning.green + turning.red + turning.orange, 0);
            detail_->back();
            step(0.5);
            continue;
        }
        const auto icon = inkFamilies(*image, detail_->page().statusImageView()->frame());
        const int coloured = icon.green + icon.red + icon.orange;
        if (c.icon == Case::Grey) {
            // The refusal sign has no colour of its own.
            EXPECT_GT(icon.grey, 40);
            EXPECT_EQ(coloured, 0);
        } else {
            const int wanted = c.icon == Case::Green ? icon.green
                               : c.icon == Case::Red ? icon.red
                                                     : icon.orange;
            EXPECT_GT(wanted, 40) << "green " << icon.green << " red " << icon.red << " orange "
                                  << icon.orange;
            EXPECT_GT(wanted, 4 * (coloured - wanted));
        }
        if (spinner) {
            EXPECT_TRUE(spinner->isHidden() || !spinner->superview());
        }
        detail_->back();
        step(0.5);
    }
}

TEST_F(JobDetailReleaseTest, ExpiredLinesAreDrawnInRed) {
    openJob(storeRelease({.releaseExpiry = inSeconds(-3600), .releaseType = 1}, {.code = "4711"}));
    const Rgba red{186, 0, 0, 255};
    auto image = drawPage(*detail_);
    const auto date = detail_->page().validityDateLabel()->frame();
    const auto validity = detail_->page().validityLabel()->frame();
    EXPECT_GT(pixelsNear(*image, date, red, 30), 10);
    EXPECT_GT(pixelsNear(*image, validity, red, 30), 10);
    // The muted code is grey, nothing of it red.
    EXPECT_EQ(pixelsNear(*image, detail_->page().releaseCodeField()->frame(), red, 60), 0);
    EXPECT_GT(pixelsNear(*image, detail_->page().releaseCodeField()->frame(), {120, 120, 120, 255}, 30), 10);

    // The same code still valid: its date is orange, no red anywhere.
    expireShownJobIn(2 * 86400.0);
    image = drawPage(*detail_);
    EXPECT_EQ(pixelsNear(*image, detail_->page().validityDateLabel()->frame(), red, 30), 0);
    EXPECT_GT(pixelsNear(*image, detail_->page().validityDateLabel()->frame(), {233, 97, 36, 255}, 30), 10);
}

TEST_F(JobDetailReleaseTest, CheckoutCardIsDrawnAtItsFrames) {
    openJob(storeRelease({.releaseType = 6},
                         {.transactions = {{"FIN", "https://127.0.0.1:1/checkout", "Check out now"}}}));
    ASSERT_TRUE(detail_->page().checkoutButton());
    auto image = drawPage(*detail_);
    const Rgba white{255, 255, 255, 255};
    const auto button = detail_->page().checkoutButton()->frame();
    // The button's background fills its frame's middle; its white title
    // leaves ink of its own colour on it.
    const auto middle = pixelAt(*image, button.minX() + 12, button.midY());
    EXPECT_FALSE(near(middle, white, 24));
    EXPECT_GT(pixelsNear(*image, button, white, 10), 20);
    EXPECT_GT(countInk(*image, detail_->page().checkoutTitleLabel()->frame(), white).inside, 0);
    EXPECT_GT(countInk(*image, detail_->page().checkoutAlertImageView()->frame(), white).inside, 0);

    // Once the checkout is done the same place is empty page.
    const double before = detail_->page().jobDetailsScrollView()->contentSize().height;
    detail_->didFinalizeJobWithSuccess(nullptr, true);
    EXPECT_LT(detail_->page().jobDetailsScrollView()->contentSize().height, before);
    image = drawPage(*detail_, before);
    EXPECT_TRUE(near(pixelAt(*image, button.minX() + 12, button.midY()), white, 3));
}

}  // namespace
}  // namespace lumora::test
