#include "Jobs/Checkout/JobFinalizeWebViewController.h"

#include <algorithm>

#include "Jobs/Checkout/CookieParser.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Net/Cookie.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/UrlConnection.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScrollView.h"

namespace lumora {

namespace {

// The strip that keeps Cancel under the page.
constexpr double kCancelStripHeight = 50;
constexpr double kCancelButtonWidth = 120;
constexpr double kCancelButtonHeight = 36;
// After the failure alert's Cancel, the step ends this much later.
constexpr auto kCancelDelay = platform::milliseconds(100);

// The first marker an address holds, in the order they count; nothing when
// it holds none.
const char* firstMarkerIn(const std::string& address) {
    for (const char* marker :
         {JobFinalizeWebViewController::kMarkerBack, JobFinalizeWebViewController::kMarkerError,
          JobFinalizeWebViewController::kMarkerDone, JobFinalizeWebViewController::kMarkerCancel}) {
        if (address.find(marker) != std::string::npos) return marker;
    }
    return nullptr;
}

}  // namespace

JobFinalizeWebViewController::JobFinalizeWebViewController() : ViewController(kInterfaceName) {}

JobFinalizeWebViewController::JobFinalizeWebViewController(std::string interfaceName)
    : ViewController(std::move(interfaceName)) {}

void JobFinalizeWebViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("aWebView", &aWebView_);
    bindings.bindOutlet("cancelBar", &cancelBar_);
    bindings.bindOutlet("cancelButton", &cancelButton_);
    bindings.bindAction("cancel", [this](platform::View&) { cancel(); });
}

void JobFinalizeWebViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    setTitle(titleFromServer_);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true);

    createActivityIndicator();
    // The page itself does not scroll or bounce.
    for (const auto& sub : aWebView_->subviews()) {
        if (auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(sub)) {
            scroll->setBounces(false);
            scroll->setScrollEnabled(false);
        }
    }
    const auto bounds = view()->bounds();
    aWebView_->setFrame(platform::Rect::make(0, 0, bounds.width(), bounds.height()));
    aWebView_->setDelegate(weakSelf<platform::WebViewDelegate>());
    cancelButton_->setTitleForState(platform::localizedString("Cancel"), platform::ControlStateNormal);

    // Only a page over https is asked for, and only then do its cookies go
    // into the store; anything else (no address at all included) leaves
    // the person the way out.
    auto page = platform::Url::parse(loadURL_);
    if (!page || !page->isSecure()) {
        platform::Log::warning(platform::LogCategory::App,
                               "a checkout page without a secure address was not opened");
        showAlert(platform::localizedString("checkoutNotSecure"), false);
        return;
    }
    page_ = std::move(page);
    requestPage();
    // Within this step, so that the cookies are in the store before the
    // page's request leaves (the web view asks for it on a later turn).
    if (cookies_) replaceCookies(*page_);
}

void JobFinalizeWebViewController::viewWillLayoutSubviews() {
    const auto bounds = view()->bounds();
    // Below the status bar: the navigation bar is hidden.
    const double top = std::min(topLayoutGuideLength(), bounds.height());
    const double stripTop = std::max(top, bounds.height() - kCancelStripHeight);
    aWebView_->setFrame(platform::Rect::make(0, top, bounds.width(), stripTop - top));
    cancelBar_->setFrame(platform::Rect::make(0, stripTop, bounds.width(), bounds.height() - stripTop));
    cancelButton_->setFrame(platform::Rect::make((bounds.width() - kCancelButtonWidth) / 2,
                                                 (cancelBar_->frame().height() - kCancelButtonHeight) / 2,
                                                 kCancelButtonWidth, kCancelButtonHeight));
    if (activityView_) activityView_->setFrame(platform::Rect::make(0, 0, bounds.width(), bounds.height()));
}

void JobFinalizeWebViewController::requestPage() {
    platform::UrlRequest request;
    request.url = loadURL_;
    aWebView_->loadRequest(request);
}

void JobFinalizeWebViewController::replaceCookies(const platform::Url& page) {
    auto& store = platform::CookieStore::shared();
    const std::string& host = page.host();
    for (const auto& cookie : store.allCookies()) {
        if (cookie.domain.empty() || cookie.domain.find(host) != std::string::npos)
            store.deleteCookie(cookie);
    }
    const auto now = platform::Runtime::wallNow();
    for (const auto& text : CookieParser::cookiesInString(*cookies_)) {
        auto cookie = platform::Cookie::parseSetCookie(text, host, page.path(), page.hostIsIpAddress(), now);
        if (!cookie) continue;
        // The job's cookies are for the checkout page alone: a Domain
        // attribute does not widen them to other hosts, and they never
        // travel in clear.
        cookie->domain = host;
        cookie->hostOnly = true;
        cookie->secure = true;
        store.setCookie(std::move(*cookie));
    }
}

bool JobFinalizeWebViewController::isOwnPage(const platform::Url& url) const {
    return page_ && url.isSecure() && url.host() == page_->host() && url.port() == page_->port();
}

bool JobFinalizeWebViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::WebView&, const platform::UrlRequest& request, platform::WebViewNavigationType) {
    // Nothing more is loaded once the step is over.
    if (ending_) return false;
    const std::string& address = request.url;
    if (address.empty()) {
        dismissController(false);
        return false;
    }
    const auto url = platform::Url::parse(address);
    // The page itself, not a frame inside it: a frame's request names the
    // page as its main document.
    const bool topLevel = request.mainDocumentUrl == address;
    if (const char* marker = firstMarkerIn(address)) {
        if (topLevel && url && isOwnPage(*url)) {
            dismissController(std::string_view(marker) == kMarkerDone);
        } else {
            platform::Log::warning(
                platform::LogCategory::App,
                "a checkout marker outside the checkout page's own top-level page was refused");
        }
        return false;
    }
    if (topLevel && (!url || !url->isSecure())) {
        platform::Log::warning(platform::LogCategory::App, "the checkout page may not leave https");
        return false;
    }
    return true;
}

void JobFinalizeWebViewController::webViewDidStartLoad(platform::WebView&) {
    showActivityIndicator("");
}

void JobFinalizeWebViewController::webViewDidFinishLoad(platform::WebView&) {
    hideActivityIndicator();
}

void JobFinalizeWebViewController::webViewDidFailLoadWithError(platform::WebView&,
                                                               const platform::Error& error) {
    hideActivityIndicator();
    // A load that a newer one replaced, or that the step's end stopped, is
    // not a failure the person could retry.
    if (ending_ || error.code == platform::UrlConnection::kErrorCancelled) return;
    showAlert(platform::localizedString("notification9"), true);
}

void JobFinalizeWebViewController::showAlert(const std::string& message, bool offerRetry) {
    std::vector<std::string> others;
    if (offerRetry) others.push_back(kRetryTitle);
    alert_ = std::make_shared<platform::AlertView>(platform::localizedString("Warning"), message,
                                                   weakSelf<platform::AlertViewDelegate>(),
                                                   platform::localizedString("Cancel"), std::move(others));
    alert_->show();
}

void JobFinalizeWebViewController::alertViewDidDismissWithButtonIndex(platform::AlertView& alert,
                                                                      int buttonIndex) {
    if (alert_.get() == &alert) alert_.reset();
    if (ending_) return;
    if (buttonIndex != alert.cancelButtonIndex()) {
        requestPage();
        return;
    }
    auto self = selfAs<JobFinalizeWebViewController>();
    platform::RunLoop::main().performAfter(kCancelDelay, [self] { self->dismissController(false); });
}

void JobFinalizeWebViewController::cancel() {
    dismissController(false);
}

void JobFinalizeWebViewController::dismissController(bool success) {
    if (ending_) return;
    ending_ = true;
    // Held until it has run: the step ends and its delegate hears of it even
    // when nothing else keeps the screen.
    deferred_.post(
        [self = selfAs<JobFinalizeWebViewController>(), success] { self->dismissControllerMT(success); });
}

void JobFinalizeWebViewController::dismissControllerMT(bool success) {
    if (ended_) return;
    ended_ = true;
    if (aWebView_) aWebView_->stopLoading();
    hideActivityIndicator();
    if (auto nav = navigationController()) {
        nav->setNavigationBarHidden(false);
        if (nav->topViewController().get() == this) nav->popViewControllerAnimated(true);
    }
    if (auto receiver = delegate()) receiver->didFinalizeJobWithSuccess(job_, success);
}

void JobFinalizeWebViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void JobFinalizeWebViewController::createActivityIndicator() {
    const auto bounds = view()->bounds();
    activityView_ =
        std::make_shared<CaptionedActivityView>(platform::Rect::make(0, 0, bounds.width(), bounds.height()));
    // Its spinner and caption stay in the middle when the screen's size
    // changes.
    activityView_->activityIndicator()->setAutoresizingMask(
        platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin |
        platform::ViewAutoresizingFlexibleTopMargin | platform::ViewAutoresizingFlexibleBottomMargin);
    activityView_->labelActivity()->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                                        platform::ViewAutoresizingFlexibleTopMargin |
                                                        platform::ViewAutoresizingFlexibleBottomMargin);
    view()->addSubview(activityView_);
    view()->sendSubviewToBack(activityView_.get());
    activityView_->setHidden(true);
}

void JobFinalizeWebViewController::showActivityIndicator(const std::string& text) {
    if (!activityView_) return;
    view()->bringSubviewToFront(activityView_.get());
    // Cancel stays within reach over the indicator.
    if (cancelBar_) view()->bringSubviewToFront(cancelBar_.get());
    activityView_->setHidden(false);
    activityView_->startAnimating(text);
    platform::Application::sharedApplication().setNetworkActivityIndicatorVisible(true);
}

void JobFinalizeWebViewController::hideActivityIndicator() {
    if (!activityView_) return;
    activityView_->stopAnimating();
    view()->sendSubviewToBack(activityView_.get());
    activityView_->setHidden(true);
    platform::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
}

}  // namespace lumora
