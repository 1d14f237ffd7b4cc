#pragma once

#include <memory>

#include "Platform/Foundation/Error.h"
#include "Platform/Net/UrlRequest.h"
#include "Platform/UI/Web/WebAuthenticationChallenge.h"

namespace platform {

class WebView;

// Why a page is requested.
enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// What a web view tells about its loads, on the main thread, never inside
// the call that started the load. For each page: should-start (which may
// refuse it: nothing more is heard of a refused request), then did-start,
// then did-finish or did-fail. A load that a newer one replaces, or that
// stopLoading ends, fails with the cancelled error (-999); for a replaced
// one the view is already loading the newer (isLoading). Should-start also
// comes for a redirect of the load under way, which replaces nothing.
// Every member has a default.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const UrlRequest&,
                                                                 WebViewNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoadWithError(WebView&, const Error&) {}
    // A server asks for a user name and a password that no credential of
    // the run answers. The page waits until the challenge is answered, now
    // or later (keep it to answer after a prompt); the default handling
    // sends nothing and shows the server's refusal.
    virtual void webViewDidReceiveAuthenticationChallenge(
        WebView&, std::shared_ptr<WebAuthenticationChallenge> challenge) {
        challenge->performDefaultHandling();
    }
};

}  // namespace platform
