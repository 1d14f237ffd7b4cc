// The legal-information page, read from its picture on both phones and in
// the tablet's settings popover: its text begins below the opaque bar, its
// first line "KV Lumora Enterprise" drawn and nothing cut at the bar's edge,
// every line whole above the page's bottom; a text longer than the page
// moves under a drag to its last line. Written as PNGs when
// LUMORA_SCREENS_DIR names a folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "App/Activation/KVTermsOfUseViewController.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/TextMeasure.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "tests/render/RenderFixture.h"

namespace lumora::test {
namespace {

using platform::Rect;

// One line of text as drawn: the rows and columns of its ink, in points.
struct InkLine {
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
};

// The lines of ink inside an area: runs of pixel rows that hold ink, each
// with the columns its ink spans.
std::vector<InkLine> inkLines(const platform::Image& image, Rect area) {
    std::vector<InkLine> lines;
    const double step = 1.0 / image.scale();
    bool inLine = false;
    for (double y = area.minY() + step / 2; y < area.maxY(); y += step) {
        double left = -1;
        double right = -1;
        for (double x = area.minX() + step / 2; x < area.maxX(); x += step) {
            if (!isInk(pixelAt(image, x, y), Rgba{255, 255, 255, 255})) continue;
            if (left < 0) left = x;
            right = x;
        }
        if (left < 0) {
            inLine = false;
            continue;
        }
        if (!inLine) lines.push_back({y, y, left, right});
        inLine = true;
        auto& line = lines.back();
        line.bottom = y;
        line.left = std::min(line.left, left);
        line.right = std::max(line.right, right);
    }
    return lines;
}

class LegalInformationRenderTest : public RenderTest, public ::testing::WithParamInterface<const char*> {
protected:
    static constexpr double kMargin = 15;
    static constexpr double kFontSize = 13;

    void SetUp() override {
        RenderTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
        const std::string profile = GetParam();
        app().setDeviceProfile(*platform::DeviceState::profileNamed(profile));
        platform::Image::setMainScreenScale(app().screenScale());
        legal = std::make_shared<KVTermsOfUseViewController>(KVTermsOfUseViewController::kLicenseInterface);
        nav = platform::NavigationController::withRootViewController(legal);
        if (profile != "tablet") {
            app().keyWindow()->setRootViewController(nav);
            return;
        }
        // The settings popover under the dashboard's gear, as the tablet
        // shows it.
        auto dashboard = std::make_shared<platform::ViewController>();
        dashboard->view()->setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
        app().keyWindow()->setRootViewController(dashboard);
        popover = std::make_shared<platform::PopoverController>(nav);
        ASSERT_TRUE(popover->presentPopoverFromRect(Rect::make(11, 9, 50, 50), dashboard->view(),
                                                    platform::PopoverArrowDirectionUp, false));
    }
    void TearDown() override {
        if (popover) popover->dismissPopoverAnimated(false);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("privacyTermsAccept");
        platform::MainBundle::setResourcesFolder(std::nullopt);
        RenderTest::TearDown();
    }

    // The page's place on the screen below its bar: the whole screen's
    // width on a phone, the popover's content there.
    Rect page() {
        const auto bar = nav->navigationBarFrame();
        if (!popover) {
            const auto screen = app().screenBounds();
            return Rect::make(0, bar.maxY(), screen.width(), screen.height() - bar.maxY());
        }
        const auto bubble = platform::popoverFrameOnScreen(app(), *popover);
        return Rect::make(bubble.minX(), bubble.minY() + bar.maxY(), bubble.width(),
                          bubble.height() - bar.maxY());
    }
    std::shared_ptr<platform::Image> shoot(const std::string& name) {
        return shootScreen(name + "-" + GetParam());
    }
    // How wide a line of the page's text is drawn.
    static double widthOf(const std::string& text) {
        return platform::TextMeasure::sizeOfText(text, kFontSize, 10000, 1).width;
    }
    // The page's first line is "KV Lumora Enterprise", whole below the bar
    // with the page's margin above it, at the page's left margin.
    static void expectTextBelowTheBar(const std::vector<InkLine>& lines, Rect page) {
        ASSERT_FALSE(lines.empty()) << "no text on the page";
        const auto& first = lines.front();
        EXPECT_GE(first.top, page.minY() + kMargin) << "text at the bar's edge: a line cut by the bar";
        EXPECT_LE(first.top, page.minY() + kMargin + platform::TextView::kVerticalInset + 6);
        EXPECT_NEAR(first.left, page.minX() + kMargin + platform::TextView::kHorizontalPadding, 2);
        EXPECT_NEAR(first.right - first.left, widthOf("KV Lumora Enterprise"), 4)
            << "the first line drawn is not \"KV Lumora Enterprise\"";
    }

    std::shared_ptr<KVTermsOfUseViewController> legal;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<platform::PopoverController> popover;
};

TEST_P(LegalInformationRenderTest, TheTextBeginsBelowTheBarAndEveryLineIsWhole) {
    const auto image = shoot("legal-information");
    const Rect shown = page();
    const auto lines = inkLines(*image, shown);
    expectTextBelowTheBar(lines, shown);
    // Its four written lines at least (the name, the copyright, the notice),
    // the last one whole above the page's bottom.
    EXPECT_GE(lines.size(), 4u);
    EXPECT_LT(lines.back().bottom, shown.maxY() - kMargin) << "the last line runs off the page";
    // The page's text fits it: a drag moves nothing.
    ASSERT_TRUE(legal->legalScrollView());
    legal->legalScrollView()->userScroll(0, 200);
    EXPECT_EQ(legal->legalScrollView()->contentOffset().y, 0) << "a text that fits its page moved";
}

TEST_P(LegalInformationRenderTest, ALongerTextMovesUnderADragToItsLastLine) {
    ASSERT_TRUE(legal->legalTextView());
    std::string text = legal->legalTextView()->text();
    for (int i = 1; i <= 60; ++i) text += "\nNotice " + std::to_string(i);
    text += "\nThe last notice";
    legal->legalTextView()->setText(text);
    legal->view()->setNeedsLayout();
    const Rect shown = page();
    const auto top = inkLines(*shoot("legal-information-long"), shown);
    expectTextBelowTheBar(top, shown);
    ASSERT_FALSE(top.empty());
    EXPECT_GT(top.back().bottom, shown.maxY() - 20) << "the text runs on below the page's bottom";

    // A drag far past its end shows its last line whole, the page's margin
    // below it; its first line is gone above.
    ASSERT_TRUE(legal->legalScrollView()->userScroll(0, 100000));
    const auto end = inkLines(*shoot("legal-information-end"), shown);
    ASSERT_FALSE(end.empty());
    const auto& last = end.back();
    EXPECT_NEAR(last.right - last.left, widthOf("The last notice"), 4);
    EXPECT_LE(last.bottom, shown.maxY() - kMargin);
    EXPECT_GE(last.bottom, shown.maxY() - kMargin - platform::TextView::kVerticalInset - 8);
    EXPECT_GT(std::abs(end.front().right - end.front().left - widthOf("KV Lumora Enterprise")), 4)
        << "the first line stayed";
    // What went up is drawn nowhere: over a phone's bars the bars stand, and
    // a popover's page keeps to its bubble (below the status bar, above
    // the bubble's arrow).
    if (popover) {
        const auto bubble = platform::popoverFrameOnScreen(app(), *popover);
        EXPECT_TRUE(inkLines(*shoot("legal-information-end"),
                             Rect::make(bubble.minX(), 20, bubble.width(), bubble.minY() - 20 - 16))
                        .empty())
            << "the text is drawn above the popover";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, LegalInformationRenderTest,
                         ::testing::Values("phone480", "phone568", "tablet"));

}  // namespace
}  // namespace lumora::test
