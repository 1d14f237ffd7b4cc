/*
 * Runs the Box sign-in sheet: a web view loads the session's authorize address, and a navigation
 * container around it answers what happens there. The page forwards load events, redirects and
 * Cancel to its delegate, which is the container. A redirect goes to the session's code grant,
 * whose outcome is announced by the session; the container itself posts only the cancel notice.
 * Cancel, outside dismissal and signInDidEnd() share the ended_ flag, so that notice goes out at
 * most once.
 */
#include "App/Kit/Cloud/BoxAuthorization.h"

#include <algorithm>
#include <utility>

#include "Platform/CloudStorage/Box/BoxSession.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/BarButtonItem.h"

namespace lumora {

BoxSignInPage::BoxSignInPage(platform::BoxSession& session, std::string authorizeUrl)
    : session_(session), authorizeUrl_(std::move(authorizeUrl)) {}

void BoxSignInPage::viewDidLoad() {
    setTitle("Box");
    // The handler captures a plain `this`: the page's own navigation item holds the button, and a
    // shared pointer here would keep the page alive in a cycle.
    navigationItem().leftBarButtonItem = platform::BarButtonItem::withTitle(
        platform::localizedString("Cancel"), platform::BarButtonItemStyle::Bordered,
        [this](platform::BarButtonItem&) {
            if (delegate_) delegate_->signInPageDidCancel();
        });
    webView_ = std::make_shared<platform::WebView>(view()->bounds());
    webView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                  platform::ViewAutoresizingFlexibleHeight);
    webView_->setScalesPageToFit(true);
    view()->addSubview(webView_);
    // Set before the request is loaded, so that the first page's start and redirect callbacks
    // already reach this object.
    webView_->setDelegate(selfAs<BoxSignInPage>());
    platform::UrlRequest request;
    request.url = authorizeUrl_;
    webView_->loadRequest(request);
}

void BoxSignInPage::viewWillLayoutSubviews() {
    // The page starts below the sheet's navigation bar, or the bar would
    // cover its heading.
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // With bounds of 540 by 620 and a top of 44, the web view gets y 44 and height 576. The floor
    // of zero keeps the height from going negative when the view is shorter than the bar.
    webView_->setFrame(platform::Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

bool BoxSignInPage::webViewShouldStartLoadWithRequestNavigationType(platform::WebView&,
                                                                    const platform::UrlRequest& request,
                                                                    platform::WebViewNavigationType) {
    if (!session_.isRedirectURL(request.url)) return true;
    // Without a delegate the redirect is refused as well, so the address carrying the answer is
    // not loaded.
    return delegate_ ? delegate_->signInPageShouldLoadRedirect(request.url) : false;
}

void BoxSignInPage::webViewDidStartLoad(platform::WebView&) {
    if (delegate_) delegate_->signInPageDidStartLoad();
}

void BoxSignInPage::webViewDidFinishLoad(platform::WebView&) {
    if (delegate_) delegate_->signInPageDidFinishLoad();
}

void BoxSignInPage::webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) {
    if (delegate_) delegate_->signInPageDidFinishLoad();
}

std::shared_ptr<BoxAuthorizationNavigationController> BoxAuthorizationNavigationController::make(
    platform::BoxSession& session) {
    auto container = std::make_shared<BoxAuthorizationNavigationController>(session);
    container->page_ = std::make_shared<BoxSignInPage>(session, session.authorizeURL());
    // A raw pointer back to the container, which owns the page through page_; the container must
    // exist before the page can be given it.
    container->page_->setDelegate(container.get());
    container->setViewControllers({container->page_}, false);
    return container;
}

std::shared_ptr<platform::ActivityIndicatorView> BoxAuthorizationNavigationController::activityView() {
    if (!activityView_) {
        activityView_ =
            std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
        activityView_->setHidesWhenStopped(true);
        // Handed out stopped, so signInPageDidStartLoad() does not take a new spinner for one
        // already running.
        activityView_->stopAnimating();
    }
    return activityView_;
}

void BoxAuthorizationNavigationController::setActivityView(
    std::shared_ptr<platform::ActivityIndicatorView> view) {
    activityView_ = std::move(view);
}

void BoxAuthorizationNavigationController::signInPageDidStartLoad() {
    auto spinner = activityView();
    // Further loads that start before a finish share the running spinner.
    if (spinner->isAnimating()) return;
    // The bar centres its title view: the spinner stands in the middle of
    // the bar.
    if (page_) page_->navigationItem().titleView = spinner;
    spinner->startAnimating();
}

void BoxAuthorizationNavigationController::signInPageDidFinishLoad() {
    if (!activityView_) return;
    activityView_->stopAnimating();
    // Another title view set in the meantime is left in place.
    if (page_ && page_->navigationItem().titleView == activityView_)
        page_->navigationItem().titleView.reset();
    activityView_.reset();
}

void BoxAuthorizationNavigationController::signInPageDidCancel() {
    // Dismissing may release the last other owner, and members are still used afterwards.
    auto keep = shared_from_this();
    // Told once the sheet went, by the cancel itself.
    const bool tell = !std::exchange(ended_, true);
    // ended_ is already true here, so a viewWasDismissed() caused by this dismissal posts nothing
    // and the notice comes from the next line alone.
    if (auto presenter = presentingViewController()) presenter->dismissViewController(true);
    if (tell) postCancelled();
}

void BoxAuthorizationNavigationController::viewWasDismissed() {
    // Taken away, also while something covered it: the person did not
    // finish the sign-in.
    if (!std::exchange(ended_, true)) postCancelled();
}

void BoxAuthorizationNavigationController::postCancelled() {
    // Only observers that accept any sender hear it: the container is not
    // the session.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        platform::kBoxSessionDidReceiveAuthenticationError, platform::BoxSessionNotice{this, std::nullopt});
}

// Answers false each time, so the web view never follows the redirect. The first call finds the
// counter at 0 and starts the grant; a second finds 1 and only counts.
bool BoxAuthorizationNavigationController::signInPageShouldLoadRedirect(const std::string& url) {
    // Granted once: a second redirect of the same sheet is not another
    // sign-in.
    if (redirectsGranted_++ == 0) session_.performAuthorizationCodeGrant(url);
    return false;
}

}  // namespace lumora
