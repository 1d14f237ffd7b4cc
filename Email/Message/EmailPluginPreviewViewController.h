#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Widgets/StoredFilePreview.h"
#include "Email/Client/EmailClient.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Web/WebView.h"
#include "Platform/UI/Web/WebViewDelegate.h"

namespace lumora {

// The preview of one part of a mail message, or of its body, with a Next
// that hands what is shown to printing ("EMAILAPP"): the body page in its
// HTML form (and, for an activated enterprise account, its MHT form too),
// any other part as the file it is. The page comes from outside: it shows
// alone in the web view, its scripts off and nothing read but the page's
// own file and its "data:" pictures (a mail's remote pictures would tell
// its sender it was read); once the first load finished, links open
// nothing. Main thread.
class EmailPluginPreviewViewController : public PluginViewController, public platform::WebViewDelegate {
public:
    static constexpr const char* kInterfaceName = "EmailPluginPreviewViewController";
    static constexpr double kLoadingCornerRadius = 12;

    EmailPluginPreviewViewController() : EmailPluginPreviewViewController(kInterfaceName) {}
    explicit EmailPluginPreviewViewController(std::string interfaceName);
    std::string className() const override { return "EmailPluginPreviewViewController"; }

    // The screen that receives the printed content and the client of the
    // screen that made this one (ended when the content is handed on).
    void initWithPDelegateEmailClient(std::weak_ptr<platform::ViewController> pDelegate,
                                      std::shared_ptr<EmailClient> client);
    // What to show; an argument not given keeps what was kept. Loads at
    // once once the view exists.
    void loadContentContentTypeFileNameMessageEncoding(std::optional<std::filesystem::path> url,
                                                       std::optional<std::string> contentType,
                                                       std::optional<std::string> fileName,
                                                       std::shared_ptr<EmailMessage> message,
                                                       std::optional<std::string> charset);

    // Next: hands the content on once.
    void printer();
    void back();

    bool webViewShouldStartLoadWithRequestNavigationType(platform::WebView& view,
                                                         const platform::UrlRequest& request,
                                                         platform::WebViewNavigationType type) override;
    void webViewDidFinishLoad(platform::WebView& view) override;
    void webViewDidFailLoadWithError(platform::WebView& view, const platform::Error& error) override;

    bool hasRun() const { return hasRun_; }
    bool isPrinting() const { return isPrinting_; }
    bool nextEnabled() const;
    const std::optional<std::filesystem::path>& contentURL() const { return contentURL_; }
    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::View>& emptyView() const { return emptyView_; }
    const std::shared_ptr<platform::View>& loadingView() const { return loadingView_; }
    double contentScaleFactor() const { return preview_.contentScaleFactor(); }
    int wideFits() const { return preview_.wideFits(); }
    // Loads refused after the first one finished (links a person tapped).
    int refusedLoads() const { return refusedLoads_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void loadIntoWebView();
    void firstLoadEnded();
    void setNextEnabled(bool on);
    void endClient();
    void showErrorBanner(const std::string& key);

    std::weak_ptr<platform::ViewController> pDelegate_;
    std::shared_ptr<EmailClient> emailClient_;
    std::shared_ptr<EmailMessage> message_;
    std::optional<std::filesystem::path> contentURL_;
    std::optional<std::string> currentMime_;
    std::optional<std::string> fileName_;
    std::optional<std::string> charset_;
    bool hasRun_ = false;
    bool isPrinting_ = false;
    bool viewLoaded_ = false;
    int refusedLoads_ = 0;

    std::shared_ptr<platform::WebView> webView_;
    std::shared_ptr<platform::View> emptyView_;
    std::shared_ptr<platform::Label> emptyTitle_;
    std::shared_ptr<platform::Label> emptyDescription_;
    std::shared_ptr<platform::View> loadingView_;
    StoredFilePreview preview_;
};

}  // namespace lumora
