#pragma once

#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/LumoraWebView.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextFieldDelegate.h"
#include "Platform/UI/Web/WebViewDelegate.h"
#include "Sources/Web/RenderPDF.h"

namespace lumora {

// The content source for web pages: a small browser with an address field.
// The user types an address, browses, and taps Next; the page is rendered to
// a PDF (RenderPDF) and handed to the print entry as one PDF item named
// "webContent.pdf" with the content source "BROWSER".
//
// Pages behind HTTP authentication ask once, from the page's own challenge
// (no second request is made to find out, which would send a form's post
// twice): an alert with a user name and a password. Log In answers the
// challenge with the pair, which is kept for the run for that protection
// space alone (scheme, host, port, realm), never on disk; Cancel sends no
// credential. A refused pair shows "notification68". The challenge stays
// open while the alert shows and is cancelled when the screen leaves.
//
// Next is enabled only once the page's load finished or failed. A failed
// load shows "notification7", but not one the person cancelled: Stop ends the
// load as a failed one would end it, silently, and a load that a newer
// navigation (a new address, the page's own) replaced ends unseen while the
// newer one goes on. Main thread.
class WebPluginViewController : public PluginViewController,
                                public platform::WebViewDelegate,
                                public platform::TextFieldDelegate,
                                public platform::AlertViewDelegate,
                                public RenderPDFDelegate {
public:
    static constexpr const char* kInterfaceName = "WebPluginViewController";
    static constexpr const char* kPrintFileName = "webContent.pdf";

    WebPluginViewController();
    explicit WebPluginViewController(std::string interfaceName);
    ~WebPluginViewController() override;
    std::string className() const override { return "WebPluginViewController"; }

    // The address to load for what the user typed: with "http://" in front
    // when it names no scheme; nothing for an empty text, one that is no
    // address even so (a blank inside), or a local file or script address,
    // which the browser of this source does not open.
    static std::optional<std::string> addressForText(const std::string& text);

    const std::shared_ptr<LumoraWebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::TextField>& addrTextField() const { return addrTextField_; }
    const std::shared_ptr<platform::ActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    const std::shared_ptr<platform::View>& emptyView() const { return emptyView_; }
    const std::shared_ptr<platform::View>& webBackgroundView() const { return webBackgroundView_; }
    const std::shared_ptr<platform::BarButtonItem>& printButton() const { return printButton_; }
    const std::shared_ptr<RenderPDF>& renderPDF() const { return renderPDF_; }
    const std::shared_ptr<CustomActivityView>& activityView() const { return activityView_; }
    // The sign-in alert on screen, if any.
    const std::shared_ptr<platform::AlertView>& authenticationAlert() const { return authAlert_; }
    bool isAuthenticating() const { return authenticating_; }

    // Actions.
    void back();
    // Next: renders the page and hands it to printing.
    void edit();
    void stopWebView();
    void reloadWebView();

    // Text field.
    bool textFieldShouldReturn(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;

    // Web view.
    bool webViewShouldStartLoadWithRequestNavigationType(platform::WebView& webView,
                                                         const platform::UrlRequest& request,
                                                         platform::WebViewNavigationType type) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;
    void webViewDidReceiveAuthenticationChallenge(
        platform::WebView& webView, std::shared_ptr<platform::WebAuthenticationChallenge> challenge) override;

    // The sign-in alert.
    void alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int buttonIndex) override;

    // Renderer.
    void renderFinished(const std::string& path) override;
    void renderFailed() override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    // The rendering under way is cancelled; its job folder goes.
    void endWorkOfGoneScreen() override;

private:
    void showBanner(const char* key);
    void endChallenge();
    // A load ended, however it did.
    void endLoad();

    std::shared_ptr<LumoraWebView> webView_;
    std::shared_ptr<platform::View> addressBar_;
    std::shared_ptr<platform::TextField> addrTextField_;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<platform::View> emptyView_;
    std::shared_ptr<platform::View> webBackgroundView_;
    std::shared_ptr<platform::Label> webBrowserLabel_;
    std::shared_ptr<platform::Label> browseContentLabel_;
    std::shared_ptr<platform::BarButtonItem> printButton_;
    std::shared_ptr<RenderPDF> renderPDF_;
    std::shared_ptr<CustomActivityView> activityView_;
    std::shared_ptr<platform::AlertView> authAlert_;
    std::shared_ptr<platform::WebAuthenticationChallenge> challenge_;
    bool authenticating_ = false;
    // The person ended the load under way (Stop): its cancellation is no
    // failure.
    bool stopAsked_ = false;
};

// The web source's screens.
class ScreenCatalogue;
void registerWebScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
