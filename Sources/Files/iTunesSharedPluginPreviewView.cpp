#include "Sources/Files/iTunesSharedPluginPreviewView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Pdf/PdfDocument.h"
#include "Platform/UI/NavigationController.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

using platform::Rect;

namespace {

// Whether the stored file is shown as a PDF: named one, or starting as one.
bool isPdfFile(const std::filesystem::path& path, const std::string& name) {
    if (PrintableContent::typeForFilename(name) == PrintableContentType::PDF) return true;
    std::ifstream in(path, std::ios::binary);
    std::array<char, 5> head{};
    in.read(head.data(), head.size());
    return in.gcount() == static_cast<std::streamsize>(head.size()) &&
           std::string(head.data(), head.size()) == "%PDF-";
}

}  // namespace

iTunesSharedPluginPreviewView::iTunesSharedPluginPreviewView(std::string interfaceName)
    : PluginViewController(std::move(interfaceName)) {
    setTitle(platform::localizedString("Preview"));
    // The bar button belongs to this screen, so it may hold it plainly.
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
        platform::localizedString("Next"), [this](platform::BarButtonItem&) { printer(); });
}

void iTunesSharedPluginPreviewView::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("webView", &webView_);
    bindings.bindOutlet("emptyView", &emptyView_);
    bindings.bindOutlet("emptyTitle", &emptyTitle_);
    bindings.bindOutlet("emptyDescription", &emptyDescription_);
}

void iTunesSharedPluginPreviewView::loadContentFileName(const std::filesystem::path& url,
                                                        std::string fileName) {
    urlForPrinting_ = LMFileManager::findFileInSecureStorage(url);
    fileNameForPrinting_ = std::move(fileName);
    loaded_ = false;
}

void iTunesSharedPluginPreviewView::setNextEnabled(bool on) {
    if (auto& next = navigationItem().rightBarButtonItem) next->setEnabled(on);
}

void iTunesSharedPluginPreviewView::setNextTargetAndSelector(std::function<void()> action) {
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
        platform::localizedString("Next"), [action = std::move(action)](platform::BarButtonItem&) {
            if (action) action();
        });
    setNextEnabled(false);
}

void iTunesSharedPluginPreviewView::viewDidLoad() {
    PluginViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    if (!AppAdditions::isTablet()) AppAdditions::setBackButton(*this, [this] { back(); });
    webView_->setScalesPageToFit(true);
    // A shared file comes from outside: its scripts do not run and it
    // reaches nothing but itself.
    webView_->setShowsFileAlone(true);
    webView_->setDelegate(weakSelf<platform::WebViewDelegate>());
    emptyView_->setHidden(true);
    emptyTitle_->setText(platform::localizedString("hint113"));
    emptyDescription_->setText(platform::localizedString("hint112"));
    emptyDescription_->setFrame(InterfaceHelper::adjustUILabelHeight(*emptyDescription_));
    loadWebview();
}

void iTunesSharedPluginPreviewView::loadWebview() {
    // The tablet's first pane has no file: nothing to ask the browser.
    if (urlForPrinting_.empty()) {
        showEmptyState();
        return;
    }
    if (isPdfFile(urlForPrinting_, fileNameForPrinting_)) {
        if (!showPdfPages()) showEmptyState();
        return;
    }
    webView_->setScalesPageToFit(true);
    platform::UrlRequest request;
    request.url = platform::fileUrlForPath(urlForPrinting_);
    webView_->loadRequest(request);
}

void iTunesSharedPluginPreviewView::showEmptyState() {
    emptyView_->setHidden(false);
    webView_->setHidden(true);
    if (pdfPagesView_) pdfPagesView_->setHidden(true);
}

bool iTunesSharedPluginPreviewView::showPdfPages() {
    auto pages = std::make_shared<PdfPagesView>(webView_->frame());
    if (!pages->showFile(urlForPrinting_)) return false;
    webView_->setHidden(true);
    pdfPagesView_ = std::move(pages);
    pdfPagesView_->setAutoresizingMask(webView_->autoresizingMask());
    view()->insertSubviewAtIndex(pdfPagesView_, 0);
    // The pages are there: the file counts as shown.
    loaded_ = true;
    emptyView_->setHidden(true);
    if (!AppAdditions::isTablet()) setNextEnabled(true);
    return true;
}

void iTunesSharedPluginPreviewView::viewWillLayoutSubviews() {
    PluginViewController::viewWillLayoutSubviews();
    if (!webView_) return;
    // The content starts below the bars over the screen.
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    const auto below = Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top));
    webView_->setFrame(below);
    if (pdfPagesView_) {
        pdfPagesView_->setFrame(below);
        pdfPagesView_->layoutSubviews();
    }
}

void iTunesSharedPluginPreviewView::webViewDidFinishLoad(platform::WebView& view) {
    // Only the first finish of the file counts: the reload of a wide page
    // finishes again.
    if (loaded_) return;
    loaded_ = true;
    if (!AppAdditions::isTablet()) setNextEnabled(true);
    emptyView_->setHidden(true);
    const auto width = static_cast<long long>(view.scrollView()->contentSize().width);
    if (width > static_cast<long long>(kWideContentWidth)) {
        view.setScalesPageToFit(true);
        view.reload();
        contentScaleFactor_ = kWideContentScale;
        ++wideReloads_;
    }
}

void iTunesSharedPluginPreviewView::webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) {
    if (loaded_) return;
    showEmptyState();
}

void iTunesSharedPluginPreviewView::printer() {
    if (leaving_ || urlForPrinting_.empty()) return;
    auto item = PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, fileNameForPrinting_,
                                                                         urlForPrinting_, false);
    AppAdditions::printContentSource(*this, std::move(item), kContentSource);
}

void iTunesSharedPluginPreviewView::back() {
    leaving_ = true;
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void iTunesSharedPluginPreviewView::home() {
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

}  // namespace lumora
