#pragma once

#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Widgets/CaptionedActivityView.h"
#include "App/Kit/Widgets/LumoraWebView.h"
#include "Jobs/Checkout/JobFinalizeWebViewDelegate.h"
#include "Platform/Net/Url.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Web/WebViewDelegate.h"

namespace lumora {

class JobInfo;

// The external checkout of a job released through the print service's web
// page (release type 6): the page the job's "FIN" transaction names, full
// screen without the navigation bar, with a Cancel strip under it. The page
// reports its outcome by asking for an address that carries a marker; the
// step then ends, pops itself and tells its delegate whether the checkout
// succeeded.
//
// What the step holds to, whatever the page does:
//   - the page is loaded over https only: an address of another scheme (or
//     none) is never requested, and the top-level page never leaves https;
//   - a marker counts only in a request for the top-level page to the
//     checkout page's own origin (scheme, host and port); a frame's request
//     or another site's that carries one is refused and the step goes on. A
//     request that carries a marker is never loaded;
//   - the job's cookies go into the shared cookie store for the page's host
//     alone (host-only, secure), never a wider domain;
//   - Cancel stays offered while the page loads, stalls or never reaches a
//     marker;
//   - the delegate hears the outcome once.
//
// The caller sets the fields, then pushes the screen (animated). Main
// thread only; the screen is the delegate of its web view and its alerts.
class JobFinalizeWebViewController : public platform::ViewController,
                                     public platform::WebViewDelegate,
                                     public platform::AlertViewDelegate {
public:
    static constexpr const char* kInterfaceName = "JobFinalizeWebViewController";
    // Markers in the order they are looked for; the first one an address
    // holds decides.
    static constexpr const char* kMarkerBack = "QP_BACK:";
    static constexpr const char* kMarkerError = "QP_ERROR:";
    static constexpr const char* kMarkerDone = "QP_DONE:DONE";
    static constexpr const char* kMarkerCancel = "QP_CANCEL:";
    // "Retry" of the failure alert is not translated.
    static constexpr const char* kRetryTitle = "Retry";

    JobFinalizeWebViewController();
    explicit JobFinalizeWebViewController(std::string interfaceName);
    std::string className() const override { return "JobFinalizeWebViewController"; }

    // The checkout page's address (the transaction's `url`).
    const std::string& loadURL() const { return loadURL_; }
    void setLoadURL(std::string url) { loadURL_ = std::move(url); }
    // The screen's title (the transaction's `label`).
    const std::string& titleFromServer() const { return titleFromServer_; }
    void setTitleFromServer(std::string title) { titleFromServer_ = std::move(title); }
    // The transaction's cookie text; nothing: no cookie is touched.
    const std::optional<std::string>& cookies() const { return cookies_; }
    void setCookies(std::optional<std::string> cookies) { cookies_ = std::move(cookies); }
    // Not owned.
    std::shared_ptr<JobFinalizeWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<JobFinalizeWebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Handed back with the outcome; the job list sets it.
    const std::shared_ptr<JobInfo>& job() const { return job_; }
    void setJob(std::shared_ptr<JobInfo> job) { job_ = std::move(job); }

    const std::shared_ptr<LumoraWebView>& aWebView() const { return aWebView_; }
    const std::shared_ptr<CaptionedActivityView>& activityView() const { return activityView_; }
    const std::shared_ptr<platform::Button>& cancelButton() const { return cancelButton_; }
    // The alert on screen (a failed load, or a page that cannot be opened).
    const std::shared_ptr<platform::AlertView>& alert() const { return alert_; }
    // Whether the step has ended (its end may still be queued).
    bool hasEnded() const { return ending_; }

    // Web view events.
    bool webViewShouldStartLoadWithRequestNavigationType(platform::WebView& webView,
                                                         const platform::UrlRequest& request,
                                                         platform::WebViewNavigationType type) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;
    // Alert event: a button other than Cancel asks for the page again;
    // Cancel ends the step without success 0.1 s later.
    void alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int buttonIndex) override;

    // Ends the step: queued to the main thread (never inside the call), so
    // that the request that carried a marker is refused before the screen
    // leaves. Only the first call counts.
    void dismissController(bool success);
    // The Cancel strip's action: ends the step without success.
    void cancel();
    // Pops the screen without telling the delegate and without showing the
    // navigation bar again. Nothing of the screen calls it.
    void back();

    void createActivityIndicator();
    void showActivityIndicator(const std::string& text);
    void hideActivityIndicator();

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void dismissControllerMT(bool success);
    void replaceCookies(const platform::Url& page);
    void requestPage();
    void showAlert(const std::string& message, bool offerRetry);
    bool isOwnPage(const platform::Url& url) const;

    std::string loadURL_;
    std::string titleFromServer_;
    std::optional<std::string> cookies_;
    std::weak_ptr<JobFinalizeWebViewDelegate> delegate_;
    std::shared_ptr<JobInfo> job_;
    // The checkout page's address once it was found fit to load (https).
    std::optional<platform::Url> page_;
    bool ending_ = false;
    bool ended_ = false;

    std::shared_ptr<LumoraWebView> aWebView_;
    std::shared_ptr<platform::View> cancelBar_;
    std::shared_ptr<platform::Button> cancelButton_;
    std::shared_ptr<CaptionedActivityView> activityView_;
    std::shared_ptr<platform::AlertView> alert_;
    // The screen's deferred end.
    BackgroundAction deferred_;
};

}  // namespace lumora
