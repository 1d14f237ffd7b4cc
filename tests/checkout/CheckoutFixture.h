#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Shell/ScreenRegistration.h"
#include "Jobs/Checkout/JobFinalizeWebViewController.h"
#include "Jobs/Checkout/JobFinalizeWebViewDelegate.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Services/DataModel/JobInfo.h"
#include "Simulator/CloudSimulator.h"
#include "Simulator/SampleCheckout.h"
#include "tests/support/WebLimits.h"
#include "tests/support/WindowedStack.h"

namespace lumora::test {

using namespace lumora::sim;

// What the step tells its delegate, in order.
class CheckoutOutcomes : public JobFinalizeWebViewDelegate {
public:
    struct Told {
        std::shared_ptr<JobInfo> job;
        bool success = false;
    };
    void didFinalizeJobWithSuccess(std::shared_ptr<JobInfo> job, bool success) override {
        told.push_back({std::move(job), success});
    }
    std::vector<Told> told;
};

// The step on a navigation stack in a window, with the simulated cloud
// service and its checkout pages (HTTPS, trusted by the browser through the
// pages' key only). The simulators and the trust last for the test suite;
// the browser lives in real time, so waits are on its events, with a
// generous bound.
class CheckoutScreenTest : public ::testing::Test {
protected:
    // Each look at a page is a single check: a busy browser is waited for.
    ScopedAnswerLimit patient;
    static constexpr auto kCheckoutWait = std::chrono::seconds(60);

    static void SetUpTestSuite() {
        cloud = std::make_unique<CloudSimulator>();
        ASSERT_TRUE(cloud->start()) << cloud->startError();
        CloudSimulator::Options https;
        https.https = true;
        pages = std::make_unique<CloudSimulator>(https);
        ASSERT_TRUE(pages->start()) << pages->startError();
        addSampleCheckout(*cloud, *pages);
        ASSERT_TRUE(platform::WebBrowser::shared().trustServerKey(pages->certificateKeyHash()));
    }
    static void TearDownTestSuite() {
        platform::WebBrowser::shared().forgetTrustedServerKeys();
        pages->stop();
        cloud->stop();
        pages.reset();
        cloud.reset();
    }

    void SetUp() override {
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        registerApplicationScreens();
        stack = std::make_unique<WindowedStack>();
        root = stack->root;
        nav = stack->nav;
        outcomes = std::make_shared<CheckoutOutcomes>();
        pages->clearLog();
    }
    void TearDown() override {
        nav.reset();
        root.reset();
        stack.reset();
        platform::RunLoop::main().discardPending();
        platform::CookieStore::shared().deleteAllCookies();
        platform::MainBundle::setResourcesFolder(std::nullopt);
    }

    // The step as the job screens make it, not yet shown.
    std::shared_ptr<JobFinalizeWebViewController> makeStep(const std::string& url,
                                                           std::optional<std::string> cookies,
                                                           std::shared_ptr<JobInfo> job = nullptr,
                                                           const std::string& title = "Checkout") {
        auto step =
            ScreenCatalogue::shared().makeAs<JobFinalizeWebViewController>("JobFinalizeWebViewController");
        EXPECT_TRUE(step) << "the catalogue makes the step";
        if (!step) return nullptr;
        step->setLoadURL(url);
        step->setTitleFromServer(title);
        step->setCookies(std::move(cookies));
        step->setDelegate(outcomes);
        step->setJob(std::move(job));
        return step;
    }
    // Made and pushed as the job screens push it.
    std::shared_ptr<JobFinalizeWebViewController> pushStep(const std::string& url,
                                                           std::optional<std::string> cookies,
                                                           std::shared_ptr<JobInfo> job = nullptr,
                                                           const std::string& title = "Checkout") {
        auto step = makeStep(url, std::move(cookies), std::move(job), title);
        if (step) nav->pushViewController(step, true);
        return step;
    }

    bool waitFor(const std::function<bool()>& until) {
        return platform::RunLoop::main().runUntil(until, kCheckoutWait);
    }
    // The step's page has loaded (or failed) and shows `url`.
    bool waitForPage(JobFinalizeWebViewController& step, const std::string& url) {
        return waitFor([&] {
            return step.aWebView()->currentUrl() == url && !step.aWebView()->isLoading() &&
                   step.activityView()->isHidden();
        });
    }
    std::string pageText(JobFinalizeWebViewController& step, const std::string& id) {
        return step.aWebView()
            ->stringByEvaluatingJavaScriptFromString("(document.getElementById('" + id +
                                                     "') || {textContent: '(none)'}).textContent")
            .value_or("(no page)");
    }

    // An address on the checkout pages' server, under another name when
    // asked ("localhost" is another host on the same server).
    static std::string pagesUrl(const std::string& path, const std::string& host = "127.0.0.1") {
        return "https://" + host + ":" + std::to_string(pages->port()) + path;
    }
    // Paths the pages' server was asked for since the test began.
    static std::vector<std::string> pagePaths() {
        std::vector<std::string> paths;
        for (const auto& r : pages->requests())
            paths.push_back(r.path + (r.query.empty() ? "" : "?" + r.query));
        return paths;
    }

    inline static std::unique_ptr<CloudSimulator> cloud;
    inline static std::unique_ptr<CloudSimulator> pages;

    std::unique_ptr<WindowedStack> stack;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<CheckoutOutcomes> outcomes;
};

}  // namespace lumora::test
