#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Net/UrlRequest.h"

namespace platform {

class WebView;

// Why a page is requested.
enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// What a web view tells about its loads, on the main thread, never inside
// the call that started the load. For each page: should-start (which may
// refuse it: nothing more is heard of a refused request), then did-start,
// then did-finish or did-fail. A load that a newer one replaces, or that
// stopLoading ends, fails with the cancelled error (-999). Every member has
// a default.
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
};

}  // namespace platform
