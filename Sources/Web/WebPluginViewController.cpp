#include "Sources/Web/WebPluginViewController.h"

#include <algorithm>
#include <cctype>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Net/Url.h"
#include "Platform/Net/UrlConnection.h"
#include "Platform/Net/UrlCredentialStorage.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Helpers/LumoraTypes.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

// The scheme of an address as a URL parser reads it: letters, digits, "+",
// "-" and "." after a first letter, then ":". Nothing when there is none.
std::optional<std::string> schemeOfText(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return platform::asciiLowercased(text.substr(0, colon));
}

// Whether the text could be an address at all: printable ASCII without the
// characters an address may not hold (a blank among them) and without a
// stray "%".
bool isAddressText(const std::string& text) {
    static const std::string kNotInAddress = " \"<>\\^`{|}";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7f || kNotInAddress.find(static_cast<char>(c)) != std::string::npos)
            return false;
        if (c == '%' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(text[i + 2]))))
            return false;
    }
    return true;
}

}  // namespace

WebPluginViewController::WebPluginViewController() : WebPluginViewController(kInterfaceName) {}

WebPluginViewController::WebPluginViewController(std::string interfaceName)
    : PluginViewController(std::move(interfaceName)) {}

WebPluginViewController::~WebPluginViewController() {
    // A page waiting for a sign-in is not left waiting for a screen that is gone.
    if (challenge_) challenge_->cancel();
    if (activityView_) activityView_->close();
}

std::optional<std::string> WebPluginViewController::addressForText(const std::string& text) {
    if (text.empty() || !isAddressText(text)) return std::nullopt;
    auto scheme = schemeOfText(text);
    if (!scheme) return addressForText("http://" + text);
    // The source browses the web: no local file and no script typed in.
    if (*scheme == "file" || *scheme == "javascript") return std::nullopt;
    if ((*scheme == "http" || *scheme == "https") && !platform::Url::parse(text)) return std::nullopt;
    return text;
}

void WebPluginViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("webView", &webView_);
    bindings.bindOutlet("addressBar", &addressBar_);
    bindings.bindOutlet("addrTextField", &addrTextField_);
    bindings.bindOutlet("activityIndicator", &activityIndicator_);
    bindings.bindOutlet("emptyView", &emptyView_);
    bindings.bindOutlet("webBackgroundView", &webBackgroundView_);
    bindings.bindOutlet("webBrowserLabel", &webBrowserLabel_);
    bindings.bindOutlet("browseContentLabel", &browseContentLabel_);
    bindings.bindAction("stopWebView", [this](platform::View&) { stopWebView(); });
    bindings.bindAction("reloadWebView", [this](platform::View&) { reloadWebView(); });
}

void WebPluginViewController::viewDidLoad() {
    PluginViewController::viewDidLoad();
    addrTextField_->setPlaceholder(platform::localizedString("URL Address"));
    addrTextField_->setKeyboardType(platform::KeyboardType::Url);
    addrTextField_->setDelegate(selfAs<platform::TextFieldDelegate>());
    webBrowserLabel_->setText(platform::localizedString("Web browser"));
    browseContentLabel_->setText(platform::localizedString("hint56"));
    navigationItem().hidesBackButton = true;
    auto weak = weakSelf<WebPluginViewController>();
    AppAdditions::setBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->back();
    });
    setTitle(platform::localizedString("Web browser"));
    printButton_ = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(platform::localizedString("Next"),
                                                                            [weak](auto&) {
                                                                                if (auto self = weak.lock())
                                                                                    self->edit();
                                                                            });
    navigationItem().rightBarButtonItem = printButton_;
    renderPDF_ = std::make_shared<RenderPDF>();
    renderPDF_->setDelegate(selfAs<RenderPDFDelegate>());
    activityView_ = std::make_shared<CustomActivityView>(platform::localizedString("hint14"),
                                                         platform::localizedString("notification5"));
    activityView_->setDelegate(selfAs<platform::AlertViewDelegate>());
    webView_->setScalesPageToFit(true);
    webView_->setDelegate(selfAs<platform::WebViewDelegate>());
    renderPDF_->setInternalWebView(webView_);
    emptyView_->setHidden(false);
    webView_->setHidden(true);
    printButton_->setEnabled(false);
}

void WebPluginViewController::viewWillAppear(bool animated) {
    PluginViewController::viewWillAppear(animated);
    if (auto scroll = webView_ ? webView_->scrollView() : nullptr) scroll->setContentOffset({0, 0}, false);
}

void WebPluginViewController::viewWillLayoutSubviews() {
    // The address bar stands below the bars the view lies under; the page
    // takes the rest.
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    const double barHeight = addressBar_->frame().height();
    addressBar_->setFrame(platform::Rect::make(0, top, bounds.width(), barHeight));
    const auto below = platform::Rect::make(0, top + barHeight, bounds.width(),
                                            std::max(0.0, bounds.height() - top - barHeight));
    webBackgroundView_->setFrame(below);
    emptyView_->setFrame(below);
}

void WebPluginViewController::viewWillDisappear(bool animated) {
    PluginViewController::viewWillDisappear(animated);
    // Leaving cancels a sign-in the page still waits for.
    endChallenge();
}

void WebPluginViewController::showBanner(const char* key) {
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString(key), NotificationViewType::Error, true, {}, view());
}

bool WebPluginViewController::textFieldShouldReturn(platform::TextField& field) {
    if (auto address = addressForText(field.text())) {
        platform::UrlRequest request;
        request.url = *address;
        webView_->loadRequest(request);
        // The page takes the screen from the moment it is asked for, so
        // that its load shows (the browser asks about its document later).
        emptyView_->setHidden(true);
        webView_->setHidden(false);
        activityIndicator_->startAnimating();
        field.setText(*address);
    } else {
        showBanner("notification6");
    }
    field.resignFirstResponder();
    return true;
}

void WebPluginViewController::textFieldDidEndEditing(platform::TextField& field) {
    if (field.isFirstResponder()) field.resignFirstResponder();
}

void WebPluginViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void WebPluginViewController::stopWebView() {
    // The person's own Stop: the load it ends did not fail.
    stopAsked_ = webView_->isLoading();
    webView_->stopLoading();
    activityIndicator_->stopAnimating();
}

void WebPluginViewController::reloadWebView() {
    textFieldShouldReturn(*addrTextField_);
}

bool WebPluginViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::WebView&, const platform::UrlRequest& request, platform::WebViewNavigationType) {
    // A frame's document does not change what Next prints.
    if (request.mainDocumentUrl != request.url) return true;
    emptyView_->setHidden(true);
    webView_->setHidden(false);
    printButton_->setEnabled(false);
    activityIndicator_->startAnimating();
    return true;
}

void WebPluginViewController::webViewDidFinishLoad(platform::WebView& webView) {
    endLoad();
    printButton_->setEnabled(true);
    authenticating_ = false;
    if (&webView == webView_.get()) activityIndicator_->stopAnimating();
}

void WebPluginViewController::webViewDidFailLoadWithError(platform::WebView& webView,
                                                          const platform::Error& error) {
    const bool cancelled = error.code == platform::UrlConnection::kErrorCancelled;
    // A newer navigation replaced the load: the view is loading that one
    // when it tells of this one's end. (Should-start alone tells nothing: a
    // redirect of the load under way asks it too.)
    const bool replaced = cancelled && webView.isLoading();
    const bool stopped = cancelled && stopAsked_;
    endLoad();
    authenticating_ = false;
    // The newer navigation's load goes on: the spinner and Next are its own.
    if (replaced) return;
    activityIndicator_->stopAnimating();
    printButton_->setEnabled(true);
    // The person ended this load: nothing failed.
    if (stopped) return;
    showBanner("notification7");
}

void WebPluginViewController::endLoad() {
    stopAsked_ = false;
}

void WebPluginViewController::webViewDidReceiveAuthenticationChallenge(
    platform::WebView&, std::shared_ptr<platform::WebAuthenticationChallenge> challenge) {
    if (challenge->previousFailureCount() != 0) {
        // The pair given was refused: it is not offered again.
        platform::UrlCredentialStorage::shared().removeCredentialForProtectionSpace(
            challenge->protectionSpace());
        challenge->cancel();
        authenticating_ = false;
        activityIndicator_->stopAnimating();
        showBanner("notification68");
        return;
    }
    if (challenge_) {
        // One prompt at a time: a further challenge meanwhile is not answered.
        challenge->cancel();
        return;
    }
    authenticating_ = true;
    challenge_ = std::move(challenge);
    authAlert_ = std::make_shared<platform::AlertView>(
        platform::localizedString("Authentication Required"), challenge_->protectionSpace().host,
        selfAs<platform::AlertViewDelegate>(), platform::localizedString("Cancel"),
        std::vector<std::string>{platform::localizedString("Log In")});
    authAlert_->setAlertViewStyle(platform::AlertViewStyle::LoginAndPasswordInput);
    authAlert_->show();
}

void WebPluginViewController::alertViewDidDismissWithButtonIndex(platform::AlertView& alert,
                                                                 int buttonIndex) {
    if (&alert != authAlert_.get() || !challenge_) return;
    auto challenge = std::move(challenge_);
    challenge_.reset();
    auto shown = std::move(authAlert_);
    authAlert_.reset();
    if (buttonIndex == shown->cancelButtonIndex()) {
        challenge->cancel();
        return;
    }
    platform::UrlCredential credential;
    if (auto user = shown->textFieldAtIndex(0)) credential.user = user->text();
    if (auto password = shown->textFieldAtIndex(1)) credential.password = password->text();
    platform::UrlCredentialStorage::shared().setDefaultCredentialForProtectionSpace(
        credential, challenge->protectionSpace());
    challenge->useCredential(credential);
}

void WebPluginViewController::endChallenge() {
    auto challenge = std::move(challenge_);
    challenge_.reset();
    if (challenge) challenge->cancel();
    if (auto alert = std::move(authAlert_)) {
        authAlert_.reset();
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    }
}

void WebPluginViewController::edit() {
    if (!renderPDF_ || !printButton_->isEnabled()) return;
    // The screen's own box: covered with the screen, back with it while
    // the page is still rendered.
    activityView_->showFor(selfAs<platform::ViewController>());
    webBackgroundView_->setHidden(true);
    if (!renderPDF_->renderPDFStart()) {
        // Nothing to render (a run under way, or no room for a page).
        activityView_->close();
        webBackgroundView_->setHidden(false);
    }
}

void WebPluginViewController::renderFinished(const std::string& path) {
    webBackgroundView_->setHidden(false);
    auto item = PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
        std::nullopt, PrintableContentType::PDF, kPrintFileName, path, false);
    AppAdditions::printContentSource(*this, item, std::string(ContentSourceId::Browser));
    activityView_->close();
}

void WebPluginViewController::endWorkOfGoneScreen() {
    // A renderer that goes hears nothing of its run, whose folder goes too.
    if (renderPDF_ && renderPDF_->isRunning()) renderPDF_.reset();
    if (activityView_) activityView_->close();
}

void WebPluginViewController::renderFailed() {
    activityView_->close();
    webBackgroundView_->setHidden(false);
}

void registerWebScreens(ScreenCatalogue& catalogue) {
    catalogue.add("WebPluginViewController", interfaceScreen<WebPluginViewController>());
}

}  // namespace lumora
