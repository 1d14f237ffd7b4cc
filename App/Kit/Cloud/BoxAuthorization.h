#pragma once

#include <memory>
#include <string>

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Web/WebView.h"
#include "Platform/UI/Web/WebViewDelegate.h"

namespace platform {
class BoxSession;
}

namespace lumora {

// What the Box sign-in page tells its container, on the main thread.
class BoxSignInPageDelegate {
public:
    virtual ~BoxSignInPageDelegate() = default;
    virtual void signInPageDidStartLoad() = 0;
    virtual void signInPageDidFinishLoad() = 0;
    virtual void signInPageDidCancel() = 0;
    // The page is about to follow a redirect to the session's redirect
    // address; the answer says whether it may (it never should).
    virtual bool signInPageShouldLoadRedirect(const std::string& url) = 0;
};

// The service's sign-in page in the application's web view, with a Cancel
// button in its bar.
class BoxSignInPage : public platform::ViewController, public platform::WebViewDelegate {
public:
    BoxSignInPage(platform::BoxSession& session, std::string authorizeUrl);
    std::string className() const override { return "BoxSignInPage"; }
    void setDelegate(BoxSignInPageDelegate* delegate) { delegate_ = delegate; }
    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    // The sign-in page's address (its attempt's state included).
    const std::string& authorizeUrl() const { return authorizeUrl_; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    bool webViewShouldStartLoadWithRequestNavigationType(platform::WebView&,
                                                         const platform::UrlRequest& request,
                                                         platform::WebViewNavigationType) override;
    void webViewDidStartLoad(platform::WebView&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) override;

private:
    platform::BoxSession& session_;
    std::string authorizeUrl_;
    BoxSignInPageDelegate* delegate_ = nullptr;
    std::shared_ptr<platform::WebView> webView_;
};

// The navigation container around the sign-in page: one spinner while a
// page loads, the redirect handed to the session's code grant once and never
// loaded, and Cancel closing the sheet and telling any-sender observers. A
// sheet that something else takes away before the sign-in ended (home, a
// job notification closing the popover it stood over) tells them the same,
// once: to the person it was cancelled.
class BoxAuthorizationNavigationController : public platform::NavigationController,
                                             public BoxSignInPageDelegate {
public:
    static std::shared_ptr<BoxAuthorizationNavigationController> make(platform::BoxSession& session);
    explicit BoxAuthorizationNavigationController(platform::BoxSession& session) : session_(session) {}
    std::string className() const override { return "BoxAuthorizationNavigationController"; }

    std::shared_ptr<platform::ActivityIndicatorView> activityView();
    void setActivityView(std::shared_ptr<platform::ActivityIndicatorView> view);
    bool hasActivityView() const { return activityView_ != nullptr; }
    std::shared_ptr<BoxSignInPage> page() const { return page_; }

    void signInPageDidStartLoad() override;
    void signInPageDidFinishLoad() override;
    void signInPageDidCancel() override;
    bool signInPageShouldLoadRedirect(const std::string& url) override;
    int redirectsGranted() const { return redirectsGranted_; }
    // The sign-in's answer came: the holder closes the sheet, and the
    // session has told its own end.
    void signInDidEnd() { ended_ = true; }

protected:
    void viewWasDismissed() override;

private:
    // Tells any-sender observers that the sign-in was cancelled.
    void postCancelled();

    platform::BoxSession& session_;
    std::shared_ptr<BoxSignInPage> page_;
    std::shared_ptr<platform::ActivityIndicatorView> activityView_;
    int redirectsGranted_ = 0;
    bool ended_ = false;
};

}  // namespace lumora
