/*
 * Shows the application's version, a company line and a bundled HTML page, with two buttons that
 * lead to further pages. bindInterface fills the outlets, viewDidLoad gives them text, style and
 * the page to load, and viewWillLayoutSubviews places them from the current bounds. Both button
 * actions end in pushTermsScreen and differ only in the interface name they hand over. A null
 * versionLabel_ stands for an interface that did not load, and viewDidLoad and the layout both
 * stop on it.
 */
#include "App/About/AboutViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Metrics.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"

namespace lumora {

namespace {

// The terms screen's two interface files: the terms of use, the legal
// information.
constexpr const char* kTermsPage = "KVTermsOfUseViewController";
constexpr const char* kLegalInformationPage = "KVLicenseViewController";
constexpr double kAboutMargin = metrics::kGap;
constexpr double kLabelHeight = metrics::kLabelHeight;
constexpr double kAboutButtonHeight = metrics::kButtonHeight;
constexpr double kAboutGap = 8;

}  // namespace

// The page belongs to the screen: a link the user follows on it opens in
// the system's browser instead of replacing the page.
class AboutViewController::PageDelegate : public platform::WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequestNavigationType(platform::WebView&,
                                                         const platform::UrlRequest& request,
                                                         platform::WebViewNavigationType type) override {
        // The whole URL has to match, so a link to a fragment of the same page, such as
        // About.html#x, already counts as another address.
        if (request.url == pageUrl()) return true;
        // Only a click is passed on to the outside; any other navigation away from the page is
        // refused and leads nowhere.
        if (type == platform::WebViewNavigationType::LinkClicked) AppAdditions::openOutside(request.url);
        return false;
    }
};

AboutViewController::AboutViewController() : ViewController("AboutViewController") {}

std::string AboutViewController::pageUrl() {
    auto path = platform::MainBundle::pathForResource("About", "html");
    return path ? "file://" + path->lexically_normal().string() : std::string();
}

void AboutViewController::bindInterface(platform::InterfaceBindings& b) {
    b.bindOutlet("versionLabel", &versionLabel_);
    b.bindOutlet("kvLabel", &kvLabel_);
    b.bindOutlet("termsOfUseButton", &termsOfUseButton_);
    b.bindOutlet("legalInformationButton", &legalInformationButton_);
    // The one outlet an interface may leave out, so webView_ is tested before each use. The others
    // are taken to be there once versionLabel_ is.
    b.bindOptionalOutlet("webView", &webView_);
    b.bindAction("termsOfUseClick", [this](platform::View&) { termsOfUseClick(); });
    b.bindAction("legalInformationClick", [this](platform::View&) { legalInformationClick(); });
}

void AboutViewController::viewDidLoad() {
    // Set before the early return below, so that the person can still leave when the interface did
    // not load.
    AppAdditions::setBackButton(*this, [this] { back(); });
    setTitle(platform::localizedString("About"));
    if (!versionLabel_) return;  // the interface did not load
    versionLabel_->setText(platform::formatString("%@: %@", platform::localizedString("Application version"),
                                                  InterfaceHelper::getAppVersion()));
    kvLabel_->setText(platform::formatString("%@", platform::localizedString("KV Company")));
    InterfaceHelper::configureGrayButton(*termsOfUseButton_);
    InterfaceHelper::configureGrayButton(*legalInformationButton_);
    termsOfUseButton_->setTitleForState(platform::localizedString("KV Terms of Use"),
                                        platform::ControlStateNormal);
    legalInformationButton_->setTitleForState(platform::localizedString("Legal information"),
                                              platform::ControlStateNormal);
    if (webView_) {
        pageDelegate_ = std::make_shared<PageDelegate>();
        // The delegate goes in before the load starts, so that the page does not begin loading
        // without its rule on links.
        webView_->setDelegate(pageDelegate_);
        const auto url = pageUrl();
        if (!url.empty()) {
            platform::UrlRequest request;
            request.url = url;
            webView_->loadRequest(request);
        }
    }
}

void AboutViewController::viewWillLayoutSubviews() {
    if (!versionLabel_) return;
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    const double width = std::max(0.0, bounds.width() - 2 * kAboutMargin);
    double y = top + kAboutGap;
    versionLabel_->setFrame(platform::Rect::make(kAboutMargin, y, width, kLabelHeight));
    y += kLabelHeight + 2;
    kvLabel_->setFrame(platform::Rect::make(kAboutMargin, y, width, kLabelHeight));
    y += kLabelHeight + kAboutGap;
    // Counted up from the bottom edge: gap, button, gap, button. With a view 600 high and buttons
    // 40 high this gives 600 - 8 - 80 - 8 = 504, and the second button ends at 504 + 40 + 8 + 40 =
    // 592, one gap above the edge.
    const double buttonsTop = bounds.height() - kAboutGap - 2 * kAboutButtonHeight - kAboutGap;
    // The page takes the full width and whatever height is left between the labels and the
    // buttons; on a very low view that would be negative, hence the floor of 0.
    if (webView_)
        webView_->setFrame(
            platform::Rect::make(0, y, bounds.width(), std::max(0.0, buttonsTop - kAboutGap - y)));
    // At most 300 wide and centred: a view 768 wide puts the buttons at x = 234, while a narrow
    // one keeps them inside the margins.
    const double buttonWidth = std::min(width, 300.0);
    const double x = (bounds.width() - buttonWidth) / 2;
    termsOfUseButton_->setFrame(platform::Rect::make(x, buttonsTop, buttonWidth, kAboutButtonHeight));
    legalInformationButton_->setFrame(platform::Rect::make(x, buttonsTop + kAboutButtonHeight + kAboutGap,
                                                           buttonWidth, kAboutButtonHeight));
}

void AboutViewController::pushTermsScreen(const std::string& interfaceName) {
    auto nav = navigationController();
    // Outside a navigation controller there is nothing to push onto, and the button does nothing.
    if (!nav) return;
    // One screen class shows both pages; the interface file tells them apart.
    nav->pushViewController(ScreenCatalogue::shared().make("KVTermsOfUseViewController", {interfaceName}),
                            true);
}

void AboutViewController::termsOfUseClick() {
    pushTermsScreen(kTermsPage);
}
void AboutViewController::legalInformationClick() {
    pushTermsScreen(kLegalInformationPage);
}

void AboutViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace lumora
