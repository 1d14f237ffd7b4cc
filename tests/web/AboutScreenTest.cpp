/*
 * Checks the About screen by pushing it onto a windowed navigation stack and reading what it
 * shows. The fixture points the bundle at the source resources before a screen is made, and each
 * test then pushes or instantiates its own. What depends on the browser or on navigation is waited
 * for by turning the main run loop, up to a limit. The checks go from labels and page state to the
 * drawn pixels, then to moving between screens and creation from a storyboard.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "App/About/AboutViewController.h"
#include "App/Kit/Widgets/WidgetClasses.h"
#include "App/Shell/ScreenRegistration.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/Window.h"
#include "tests/support/WebLimits.h"
#include "tests/support/WebPicture.h"
#include "tests/support/WindowedStack.h"

namespace lumora::test {
namespace {

constexpr auto kPageWait = std::chrono::seconds(60);

class AboutScreenTest : public ::testing::Test {
protected:
    // Each look at the page is a single check: a busy browser is waited for.
    ScopedAnswerLimit patient;
    void SetUp() override {
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        registerWidgetInterfaceClasses();
        stack = std::make_unique<WindowedStack>();
        root = stack->root;
        nav = stack->nav;
    }
    void TearDown() override {
        // The fixture's own references go first, so that resetting the stack is not outlived by a
        // root or navigation controller held here.
        root.reset();
        nav.reset();
        stack.reset();
        platform::MainBundle::setResourcesFolder(std::nullopt);
    }
    // Returns false when the limit passes first, so callers assert on the result before they rely
    // on the state waited for.
    bool settle(const std::function<bool()>& until) {
        return platform::RunLoop::main().runUntil(until, kPageWait);
    }

    std::unique_ptr<WindowedStack> stack;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::NavigationController> nav;
};

TEST_F(AboutScreenTest, ShowsTheVersionTheCompanyLineAndItsPageInAWebView) {
    auto about = AboutViewController::make();
    nav->pushViewController(about, false);
    ASSERT_FALSE(about->interfaceError()) << about->interfaceError()->description;
    EXPECT_EQ(about->title(), "About");
    EXPECT_EQ(about->versionLabel()->text(), "Application version: 1.0.1");
    EXPECT_EQ(about->kvLabel()->text(), "KV Lumora printing services");
    EXPECT_EQ(about->termsOfUseButton()->titleForState(platform::ControlStateNormal), "KV Terms of Use");
    EXPECT_TRUE(about->navigationItem().hidesBackButton);
    ASSERT_TRUE(about->navigationItem().leftBarButtonItem);

    auto web = about->webView();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->className(), "LumoraWebView");
    // The address is tested too, since a view that has not begun its load may also report that it
    // is not loading.
    ASSERT_TRUE(settle([&] { return !web->isLoading() && !web->currentUrl().empty(); }));
    EXPECT_EQ(web->currentUrl(), AboutViewController::pageUrl());
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "About Lumora");
    EXPECT_GT(web->scrollView()->contentSize().height, web->frame().height()) << "the page scrolls";

    // The page is drawn in the view: its white background and its heading.
    auto image = currentPageImage(*web);
    ASSERT_TRUE(image);
    // The frame is in points and the picture in pixels: at scale 2, a frame 320 wide must give
    // 640.
    EXPECT_EQ(image->pixelWidth(),
              static_cast<int>(web->frame().width() * platform::Image::mainScreenScale()));
    EXPECT_EQ(image->rgba()[0], 255);
    bool blueHeading = false;
    // Only the top 60 points are searched; the minimum keeps the loop inside a shorter picture. At
    // scale 2 that is 120 rows, or 100 if the picture has just 100.
    const int rows =
        std::min(image->pixelHeight(), static_cast<int>(60 * platform::Image::mainScreenScale()));
    for (int i = 0; i < image->pixelWidth() * rows && !blueHeading; ++i) {
        // Pixels lie row after row, four bytes each, so pixel 5 starts at byte 20. Widening before
        // multiplying keeps the offset from overflowing an int.
        const auto* p = &image->rgba()[static_cast<std::size_t>(i) * 4];
        // Ranges leave room for smoothing and colour shifts: (20, 140, 200) matches, while white
        // fails on its red of 255.
        blueHeading = p[0] < 40 && p[1] > 120 && p[2] > 180;
    }
    EXPECT_TRUE(blueHeading);
}

TEST_F(AboutScreenTest, EachButtonPushesANewTermsScreenAndBackReturnsHere) {
    // The terms screen comes from the catalogue.
    registerApplicationScreens();
    auto about = AboutViewController::make();
    nav->pushViewController(about, false);
    ASSERT_TRUE(about->termsOfUseButton());
    std::shared_ptr<platform::ViewController> first;
    for (auto* button : {about->termsOfUseButton().get(), about->legalInformationButton().get()}) {
        button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        ASSERT_TRUE(settle([&] { return nav->topViewController() != about; }));
        auto terms = nav->topViewController();
        EXPECT_EQ(terms->className(), "KVTermsOfUseViewController");
        // Null in the first round; in the second it holds the first button's screen, kept alive so
        // that a new screen cannot reuse its address and look equal.
        EXPECT_NE(terms, first);
        first = terms;
        // Popped without animation, so the next line can check the top screen without waiting.
        nav->popViewControllerAnimated(false);
        EXPECT_EQ(nav->topViewController(), about);
    }
    about->back();
    ASSERT_TRUE(settle([&] { return nav->topViewController() == root; }));
}

TEST_F(AboutScreenTest, StoryboardsMayNameTheScreen) {
    // Done before the storyboard is instantiated, which has only the class name in its text to
    // find the screen by.
    registerApplicationScreens();
    auto loaded = platform::Storyboard::loadText(
        R"({"initialScene": "about", "scenes": [{"identifier": "about", "class": "AboutViewController"}]})");
    ASSERT_TRUE(loaded.ok()) << loaded.error->description;
    auto screen = loaded.storyboard->instantiateInitialViewController();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->className(), "AboutViewController");
}

}  // namespace
}  // namespace lumora::test
