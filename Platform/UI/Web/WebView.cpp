#include "Platform/UI/Web/WebView.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string_view>

#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/Render/DrawContext.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

namespace {

std::weak_ptr<WebView>& focused() {
    static std::weak_ptr<WebView> view;
    return view;
}

// The path of `file` below `root`, or nothing when it lies elsewhere.
std::optional<std::string> pathBelow(const std::filesystem::path& file, const std::filesystem::path& root) {
    std::error_code ignored;
    const auto base = std::filesystem::absolute(root, ignored).lexically_normal();
    const auto relative = file.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return relative.generic_string();
}

// A file address names a path of this machine, which a description (read
// by people, kept in logs of scripts) does not show: a page of the
// application's resources reads "bundle:About.html", one of its data
// "data:Documents/a.pdf", any other file only its name.
std::string describedUrl(const std::string& url) {
    constexpr std::string_view kFile = "file://";
    if (url.rfind(kFile, 0) != 0) return url;
    std::string rest = url.substr(kFile.size());
    std::string suffix;
    if (const auto cut = rest.find_first_of("?#"); cut != std::string::npos) {
        suffix = rest.substr(cut);
        rest.erase(cut);
    }
    const auto slash = rest.find('/');
    if (slash == std::string::npos) return "file:" + suffix;
    const std::filesystem::path file =
        std::filesystem::path(percentDecoded(rest.substr(slash))).lexically_normal();
    if (auto below = pathBelow(file, MainBundle::resourcesFolder())) return "bundle:" + *below + suffix;
    if (auto below = pathBelow(file, FileManagerPaths::dataRoot())) return "data:" + *below + suffix;
    return "file:" + file.filename().string() + suffix;
}

}  // namespace

// The scroll view's offset is the page's scroll position. A drag decides
// its room on the page's newest measure, however it comes (a finger of the
// screen layer, the runner's drag or wheel).
class WebView::ScrollForwarder : public ScrollViewDelegate {
public:
    explicit ScrollForwarder(WebView& view) : view_(view) {}
    void scrollViewWillBeginDragging(ScrollView&) override { view_.followPageMeasures(); }
    void scrollViewDidScroll(ScrollView& scroll) override { view_.page_->scrollTo(scroll.contentOffset()); }

private:
    WebView& view_;
};

WebView::WebView() : WebView(Rect{}) {}

WebView::WebView(Rect frame)
    : View(frame), scrollView_(std::make_shared<ScrollView>(Rect{{0, 0}, frame.size})) {
    page_ = std::make_shared<WebPage>(static_cast<WebPageClient&>(*this));
    setBackgroundColor(Color{255, 255, 255, 255});
    // The page is drawn within the view, a picture moved by a drag too.
    setClipsToBounds(true);
    scrollForwarder_ = std::make_shared<ScrollForwarder>(*this);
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
    plainText_ = false;
    fitWidth_.reset();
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
    plainText_ = asciiLowercased(mimeType) == "text/plain";
    fitWidth_.reset();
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
bool WebView::canGoBack() const {
    return page_->canGoBack();
}
bool WebView::canGoForward() const {
    return page_->canGoForward();
}
bool WebView::isLoading() const {
    return page_->isLoading();
}
bool WebView::isSettled() const {
    return page_->isSettled();
}
bool WebView::waitsForSignIn() const {
    return page_->waitsForSignIn();
}
std::string WebView::currentUrl() const {
    return page_->currentUrl();
}

void WebView::setScalesPageToFit(bool on) {
    scalesPageToFit_ = on;
    updateViewport();
}

void WebView::setShowsFileAlone(bool on) {
    page_->setShowsFileAlone(on);
}

bool WebView::showsFileAlone() const {
    return page_->showsFileAlone();
}

std::optional<std::string> WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    return page_->evaluate(script).value;
}

ScriptAnswer WebView::evaluateScript(const std::string& script) {
    return page_->evaluate(script);
}

std::optional<WebPdfPrinter> WebView::pdfPrinter() const {
    return page_->printer();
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
    // A page fitted to the view's width is fitted to its new width (a turned
    // tablet's pane): its measures in points follow the zoom at once, and
    // the browser's new measure when it comes (pageDidMeasure).
    if (fitWidth_ && pageZoom() != fittedZoom_) {
        fittedZoom_ = pageZoom();
        if (auto size = page_->contentSize()) scrollView_->setContentSize(*size);
    }
}

void WebView::zoomToFitWidth(double contentWidth) {
    assertMainThread();
    if (!(contentWidth > bounds().width())) return;
    fitWidth_ = contentWidth / pageZoom();
    updateViewport();
    fittedZoom_ = pageZoom();
    // Laid out anew: the page's measures follow, as far as they are known
    // now, and as the browser measures them next.
    if (auto size = page_->contentSize()) scrollView_->setContentSize(*size);
    scrollView_->setContentOffset(Point{0, 0});
}

void WebView::followPageMeasures() {
    assertMainThread();
    if (!page_->awaitLayout(std::chrono::steady_clock::now() + WebPage::answerLimit())) return;
    if (auto size = page_->contentSize()) scrollView_->setContentSize(*size);
}

std::optional<Size> WebView::pageSize() const {
    return page_->pageSize();
}

double WebView::pageZoom() const {
    const double width = bounds().width();
    return fitWidth_ && width > 0 && *fitWidth_ > width ? std::max(width / *fitWidth_, kSmallestFitZoom) : 1;
}

void WebView::updateViewport() const {
    // Text wraps at the view's width: laid out as on a phone it would be
    // set on a page made for a wide screen and scaled down with it. A page
    // zoomed out is laid out as on a wider screen, and no wider: as on a
    // phone, its layout would grow to its content again, out of the reach
    // of its scrolling.
    const double zoom = pageZoom();
    page_->setViewport(bounds().size, Image::mainScreenScale(), scalesPageToFit_ && !plainText_ && zoom == 1,
                       zoom);
}

std::shared_ptr<Image> WebView::pageImage() const {
    updateViewport();
    return page_->capture();
}

bool WebView::hasCurrentPicture() const {
    updateViewport();
    return page_->hasCurrentPicture();
}

void WebView::draw(DrawContext& context) const {
    auto image = pageImage();
    if (!image) return;
    // The picture shows the page where the browser had it scrolled; a view
    // dragged since (a browser busy or silent has not drawn it anew) shows
    // it moved by as much, at once, and its background where the picture
    // holds nothing (the view clips what it draws).
    const Point picture = page_->pictureScroll();
    const Point shown = scrollView_->contentOffset();
    const Point moved{picture.x - shown.x, picture.y - shown.y};
    const Rect r = bounds();
    context.drawImage(*image, r.offsetBy(moved.x, moved.y));
    if (moved.x == 0 && moved.y == 0) return;
    // What the page pins to its screen stays in place as the page scrolls,
    // where a tap finds it: it is drawn there, as the picture has it, and
    // the view's background where the moved picture carried it.
    const auto pinned = page_->picturePinned();
    if (pinned.empty()) return;
    const Color ground = backgroundColor().value_or(Color{255, 255, 255, 255});
    for (const Rect& p : pinned) context.fillRect(p.offsetBy(r.minX() + moved.x, r.minY() + moved.y), ground);
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    cairo_new_path(cr);
    for (const Rect& p : pinned)
        cairo_rectangle(cr, r.minX() + p.minX(), r.minY() + p.minY(), p.width(), p.height());
    cairo_clip(cr);
    context.drawImage(*image, r);
    cairo_restore(cr);
}

std::string WebView::describeContent() const {
    const auto url = currentUrl();
    std::string out;
    if (!url.empty()) out += " " + quoteForDescription(describedUrl(url));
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

void WebView::pageDidMeasure(Size contentSize, std::optional<Point> offset) {
    // Laid out anew (a turned tablet), the page shows another part of
    // itself at another scale: the scroll view follows it.
    scrollView_->setContentSize(contentSize);
    if (offset && *offset != scrollView_->contentOffset()) scrollView_->setContentOffset(*offset);
}

void WebView::pageDidFail(const Error& error) {
    if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, error);
}

void WebView::pageDidReceiveAuthenticationChallenge(std::shared_ptr<WebAuthenticationChallenge> challenge) {
    if (auto d = delegate()) {
        d->webViewDidReceiveAuthenticationChallenge(*this, std::move(challenge));
    } else {
        challenge->performDefaultHandling();
    }
}

void WebView::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<WebView>("WebView", "View")
        .boolean("scalesPageToFit", &WebView::setScalesPageToFit)
        .registerIn(registry);
}

}  // namespace platform
