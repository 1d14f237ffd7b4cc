#pragma once

// The web source screen on a navigation stack in a window, against a test
// site of its own for each test, in a real headless chromium.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Shell/ScreenRegistration.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Net/UrlCredentialStorage.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/TextField.h"
#include "Services/Helpers/JobFolders.h"
#include "Simulator/WebTestSite.h"
#include "Sources/Model/PrintableContent.h"
#include "Sources/Web/WebPluginViewController.h"
#include "tests/support/WebLimits.h"
#include "tests/support/WindowedStack.h"

namespace lumora::test {

// The browser lives in real time: waits are on its events, bounded.
inline constexpr auto kWebSourceWait = std::chrono::seconds(60);

struct WebSourceHandOff {
    std::vector<std::shared_ptr<PrintableContent>> items;
    std::string source;
};

class WebSourceTest : public ::testing::Test {
protected:
    // Each look at a page is a single check: a busy browser is waited for.
    ScopedAnswerLimit patient;
    void SetUp() override {
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        platform::LocalizationTable::shared().reload();
        registerApplicationScreens();
        std::filesystem::create_directories(JobFolders::printFolder());
        // The printer selection stands aside: the test looks at what reaches it.
        formerSelection = ScreenCatalogue::shared().replace(
            "SelectPrinterViewController",
            [](const ScreenRequest&) -> std::shared_ptr<platform::ViewController> {
                return std::make_shared<platform::ViewController>("");
            });
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
                handOffs.push_back({items, source});
            });
        platform::UrlCredentialStorage::shared().removeAllCredentials();
        // A site of its own on a new port: the browser, which lives on from
        // test to test, holds no sign-in and no page of an earlier test's
        // for it (it keeps both by the server's address), as a new browser
        // would not, without a new browser's start for every test.
        site_ = std::make_unique<sim::WebTestSite>();
        ASSERT_TRUE(site_->start());
        stack = std::make_unique<WindowedStack>();
        open();
    }
    void TearDown() override {
        screen.reset();
        stack.reset();
        AppAdditions::setPrintEntryWatcher({});
        ScreenCatalogue::shared().replace("SelectPrinterViewController", formerSelection);
        platform::UrlCredentialStorage::shared().removeAllCredentials();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        site_.reset();
    }
    sim::WebTestSite* site() const { return site_.get(); }
    void open() {
        screen = ScreenCatalogue::shared().makeAs<WebPluginViewController>("WebPluginViewController");
        ASSERT_TRUE(screen);
        stack->nav->pushViewController(screen, false);
        platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
    }
    bool waitFor(const std::function<bool()>& pred) {
        return platform::RunLoop::main().runUntil(pred, kWebSourceWait);
    }
    // Types the address into the field and presses return, as a person does.
    void enter(const std::string& text) {
        ASSERT_EQ(platform::ScreenInput::tap(platform::localizedString("URL Address")),
                  platform::InputResult::Done);
        screen->addrTextField()->setText("");
        if (!text.empty()) {
            ASSERT_EQ(platform::ScreenInput::typeText(text), platform::InputResult::Done);
        }
        ASSERT_EQ(platform::ScreenInput::pressReturn(), platform::InputResult::Done);
    }
    bool loaded() const {
        return !screen->webView()->isLoading() && !screen->activityIndicator()->isAnimating();
    }
    // Loads the site's page and waits until its load ended.
    void load(const std::string& path) {
        enter(site()->url(path));
        ASSERT_TRUE(
            waitFor([&] { return screen->printButton()->isEnabled() || screen->authenticationAlert(); }));
    }
    // A banner of this screen (one of an earlier test may still be
    // leaving) shows the key's text.
    bool bannerShows(const char* key) const {
        for (const auto& banner : NotificationView::visibleBanners()) {
            auto label = banner->notificationLabel();
            if (banner->isViewLoaded() && banner->view()->superview() == screen->view().get() && label &&
                label->text() == platform::localizedString(key))
                return true;
        }
        return false;
    }
    std::string pageText() {
        return screen->webView()
            ->stringByEvaluatingJavaScriptFromString("document.body.innerText")
            .value_or("");
    }
    // Answers the sign-in alert with a pair, typed as a person does.
    void signIn(const std::string& user, const std::string& password) {
        ASSERT_TRUE(screen->authenticationAlert());
        ASSERT_EQ(platform::ScreenInput::typeText(user), platform::InputResult::Done);
        ASSERT_EQ(platform::ScreenInput::pressReturn(), platform::InputResult::Done) << "on to the password";
        ASSERT_EQ(platform::ScreenInput::typeText(password), platform::InputResult::Done);
        ASSERT_EQ(platform::ScreenInput::chooseAlertButton(platform::localizedString("Log In")),
                  platform::InputResult::Done);
    }

    std::unique_ptr<sim::WebTestSite> site_;
    std::unique_ptr<WindowedStack> stack;
    std::shared_ptr<WebPluginViewController> screen;
    ScreenCatalogue::Factory formerSelection;
    std::vector<WebSourceHandOff> handOffs;
};

}  // namespace lumora::test
