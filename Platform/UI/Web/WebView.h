#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/UrlRequest.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Web/WebPage.h"
#include "Platform/UI/Web/WebViewDelegate.h"

namespace platform {

class ViewClassRegistry;

// A view that shows a web page: one page of the application's browser
// (headless chromium, see WebBrowser), drawn as a picture of the page at the
// view's size and the screen's scale. Its first subview is its scroll view,
// whose content size is the page's once a load finished; moving its content
// offset (the program's or the user's drag) scrolls the page.
//
// Main thread only; the delegate hears of loads on the main thread (see
// WebViewDelegate). Pages may read no local file except the one file the
// view was asked to show; downloads are refused.
class WebView : public View, private WebPageClient {
public:
    WebView();
    explicit WebView(Rect frame);
    ~WebView() override;
    std::string className() const override { return "WebView"; }
    // Makes files able to name the class and set scalesPageToFit. The
    // registry of the screen layer does not know the web view: whoever links
    // it registers it (the application does in registerWidgetInterfaceClasses);
    // registering it again changes nothing.
    static void registerInterfaceClass(ViewClassRegistry& registry);

    // Not owned.
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    void loadRequest(const UrlRequest& request);
    // A document given as bytes: its MIME type, the name of its text
    // encoding ("utf-8"; may be empty) and the address relative links start
    // from (empty: none, the page is "about:blank").
    void loadData(const Data& data, const std::string& mimeType, const std::string& textEncodingName,
                  const std::string& baseUrl);
    void loadHTMLString(const std::string& html, const std::string& baseUrl);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    // Answered at once, from the browser's last word on the history.
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;
    // Neither loading nor about to: no navigation asked of the browser is
    // still unanswered, no document waits to be served, and none the page
    // started by itself (a tap on a link, the return key in a form) is still
    // on its way (see WebPage::isSettled).
    bool isSettled() const;
    // Whether the load waits for a person: its server asked for a sign-in
    // that the delegate holds and has not answered yet.
    bool waitsForSignIn() const;
    // The request of the last load asked for.
    const UrlRequest& request() const { return request_; }
    // The address of the page shown, "" before any.
    std::string currentUrl() const;

    // Laid out as on a phone: a page made for a wide screen is scaled down
    // to the view's width. Off by default. A plain text given as data has
    // no width of its own: it is laid out at the view's width whatever this
    // says, its letters at their own size.
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool on);

    // Shows the page shown now across the view's width: laid out as on a
    // screen as wide as its content (in points), drawn at the view's width,
    // but never below half its size, where letters could no longer be read.
    // Content up to twice the view's width shows whole across; wider content
    // shows at half size and scrolls sideways to its end. Nothing changes for
    // content no wider than the view; the next load the view asks for ends it.
    void zoomToFitWidth(double contentWidth);
    static constexpr double kSmallestFitZoom = 0.5;
    // Points per CSS pixel of the page shown: 1 until zoomed out to fit,
    // then the view's width over the content's, kSmallestFitZoom at least.
    double pageZoom() const;
    // The page's own size in CSS pixels, however it is shown (the scroll
    // view's content size is the page as drawn: shrunk to fit when laid out
    // as on a phone, zoomed out to fit). The browser's last measure, taken
    // at each load's end and layout change; nothing before the first.
    std::optional<Size> pageSize() const;

    // Its drag (ScrollView::userScroll, whoever drags) first brings it up
    // to the browser's newest measure of the page (see followPageMeasures).
    std::shared_ptr<ScrollView> scrollView() const { return scrollView_; }

    // Shows a file from outside alone: no script of it runs and nothing but
    // the file itself is read (see WebPage::setShowsFileAlone). Off by
    // default.
    void setShowsFileAlone(bool on);
    bool showsFileAlone() const;

    // Runs a script in the page; its value as text (nothing when it threw,
    // no page is shown or the browser gave no answer within
    // WebPage::answerLimit(): the main thread waits no longer).
    std::optional<std::string> stringByEvaluatingJavaScriptFromString(const std::string& script);
    // The same, telling a browser that gave no answer in time from the
    // other failures.
    ScriptAnswer evaluateScript(const std::string& script);

    // Prints the page shown (see WebPdfPrinter): nothing before a page was
    // shown or when its browser is gone.
    std::optional<WebPdfPrinter> pdfPrinter() const;

    // Whether an edit action ("copy", "paste", "cut", "select", "selectAll")
    // may run on the page.
    virtual bool canPerformAction(std::string_view action) const;

    // The user's hands: a tap at a point of the view (it then takes the
    // keys), typed text and the return key.
    bool tapAtPoint(Point point);
    bool insertText(const std::string& text);
    bool pressReturn();
    // A tap without a point lands in the middle.
    bool acceptsTap() const override { return isUserInteractionEnabled(); }
    bool handleTap() override { return tapAtPoint(bounds().center()); }
    // The web view that last took a tap, while it is on screen.
    static std::shared_ptr<WebView> focusedWebView();

    // The page's picture as a drawing shows it: taken now when the browser
    // answers within WebPage::answerLimit(), else the newest one of the page
    // and the layout shown now; nothing while there is none, when the view
    // shows its background (never a picture of the page before its load's
    // end or of another layout, such as the view's size before a turn).
    std::shared_ptr<Image> pageImage() const;
    // Whether the view has a picture of what its page shows now: of the
    // page and layout shown, taken since the page's last load's end, change
    // of layout or scroll; so too when no picture is to be had (nothing
    // shown, a load under way, the browser gone). Once drawn or asked this,
    // the view asks for one by itself at each of those, without waiting;
    // asked here, it asks when none is on its way.
    bool hasCurrentPicture() const;
    void draw(DrawContext& context) const override;
    void layoutSubviews() override;

protected:
    std::string describeContent() const override;
    bool describesSubviews() const override { return false; }

private:
    bool pageShouldStart(const UrlRequest& request, WebViewNavigationType type) override;
    void pageDidStart() override;
    void pageDidFinish(Size contentSize) override;
    void pageDidFail(const Error& error) override;
    void pageDidMeasure(Size contentSize, std::optional<Point> offset) override;
    void pageDidReceiveAuthenticationChallenge(
        std::shared_ptr<WebAuthenticationChallenge> challenge) override;
    void updateViewport() const;
    // Brings the scroll view up to the browser's newest measure of the
    // page: one asked (at a load's end, a new layout, a change of the
    // page's size it told) and not yet answered is waited for, within
    // WebPage::answerLimit(), so that a drag decides its room on measures
    // taken since the page last changed.
    void followPageMeasures();
    class ScrollForwarder;

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<WebPage> page_;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<ScrollForwarder> scrollForwarder_;
    UrlRequest request_;
    bool scalesPageToFit_ = false;
    // The data shown is plain text (see scalesPageToFit).
    bool plainText_ = false;
    // The width, in CSS pixels, the page is laid out at when wider than the
    // view (see zoomToFitWidth).
    std::optional<double> fitWidth_;
    // The zoom the scroll view's measures were last taken at.
    double fittedZoom_ = 1;
};

}  // namespace platform
