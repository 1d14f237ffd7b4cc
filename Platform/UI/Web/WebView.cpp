#include "Platform/UI/Web/WebView.h"

#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/Render/DrawContext.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

namespace {

std::weak_ptr<WebView>& focused() {
    static std::weak_ptr<WebView> view;
    return view;
}

}  // namespace

// The scroll view's offset is the page's scroll position.
class WebView::ScrollForwarder : public ScrollViewDelegate {
public:
    explicit ScrollForwarder(WebPage& page) : page_(page) {}
    void scrollViewDidScroll(ScrollView& scroll) override {
        const auto offset = scroll.contentOffset();
        page_.evaluate("window.scrollTo(" + std::to_string(offset.x) + ", " + std::to_string(offset.y) + ")");
    }

private:
    WebPage& page_;
};

WebView::WebView() : WebView(Rect{}) {}

WebView::WebView(Rect frame)
    : View(frame), scrollView_(std::make_shared<ScrollView>(Rect{{0, 0}, frame.size})) {
    page_ = std::make_shared<WebPage>(static_cast<WebPageClient&>(*this));
    setBackgroundColor(Color{255, 255, 255, 255});
    scrollForwarder_ = std::make_shared<ScrollForwarder>(*page_);
    scrollView_->setDelegate(scrollForwarder_);
    scrollView_->setBounces(false);
    addSubview(scrollView_);
}

WebView::~WebView() {
    page_->detach();
}

void WebView::loadRequest(const UrlRequest& request) {
    assertMainThread();
    request_ = request;
    updateViewport();
    page_->loadRequest(request);
}

void WebView::loadData(const Data& data, const std::string& mimeType, const std::string& textEncodingName,
                       const std::string& baseUrl) {
    assertMainThread();
    request_ = UrlRequest{};
    request_.url = baseUrl.empty() ? "about:blank" : baseUrl;
    std::string contentType = mimeType.empty() ? "text/html" : mimeType;
    if (!textEncodingName.empty()) contentType += "; charset=" + textEncodingName;
    updateViewport();
    page_->loadData(data, contentType, baseUrl);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    loadData(dataFromString(html), "text/html", "utf-8", baseUrl);
}

void WebView::stopLoading() {
    page_->stopLoading();
}
void WebView::reload() {
    page_->reload();
}
void WebView::goBack() {
    page_->goBack();
}
void WebView::goForward() {
    page_->goForward();
}
bool WebView::canGoBack() {
    return page_->canGoBack();
}
bool WebView::canGoForward() {
    return page_->canGoForward();
}
bool WebView::isLoading() const {
    return page_->isLoading();
}
std::string WebView::currentUrl() const {
    return page_->currentUrl();
}

void WebView::setScalesPageToFit(bool on) {
    scalesPageToFit_ = on;
    updateViewport();
}

std::optional<std::string> WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    return page_->evaluate(script);
}

bool WebView::canPerformAction(std::string_view action) const {
    return action == "copy" || action == "paste" || action == "cut" || action == "select" ||
           action == "selectAll";
}

bool WebView::tapAtPoint(Point point) {
    assertMainThread();
    if (!isUserInteractionEnabled()) return false;
    focused() = std::static_pointer_cast<WebView>(shared_from_this());
    updateViewport();
    return page_->tap(point);
}

bool WebView::insertText(const std::string& text) {
    return page_->insertText(text);
}
bool WebView::pressReturn() {
    return page_->pressReturn();
}

std::shared_ptr<WebView> WebView::focusedWebView() {
    auto view = focused().lock();
    return view && view->isShown() ? view : nullptr;
}

void WebView::layoutSubviews() {
    scrollView_->setFrame(bounds());
    updateViewport();
}

void WebView::updateViewport() const {
    page_->setViewport(bounds().size, Image::mainScreenScale(), scalesPageToFit_);
}

std::shared_ptr<Image> WebView::pageImage() const {
    updateViewport();
    if (auto image = page_->capture()) lastImage_ = image;
    return lastImage_;
}

void WebView::draw(DrawContext& context) const {
    if (auto image = pageImage()) context.drawImage(*image, bounds());
}

std::string WebView::describeContent() const {
    const auto url = currentUrl();
    std::string out;
    if (!url.empty()) out += " " + quoteForDescription(url);
    if (isLoading()) out += " (loading)";
    return out;
}

bool WebView::pageShouldStart(const UrlRequest& request, WebViewNavigationType type) {
    auto d = delegate();
    return d ? d->webViewShouldStartLoadWithRequestNavigationType(*this, request, type) : true;
}

void WebView::pageDidStart() {
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
}

void WebView::pageDidFinish(Size contentSize) {
    scrollView_->setContentSize(contentSize);
    // A new page starts at its top.
    scrollView_->setContentOffset(Point{0, 0});
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void WebView::pageDidFail(const Error& error) {
    if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, error);
}

void WebView::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<WebView>("WebView", "View")
        .boolean("scalesPageToFit", &WebView::setScalesPageToFit)
        .registerIn(registry);
}

}  // namespace platform
