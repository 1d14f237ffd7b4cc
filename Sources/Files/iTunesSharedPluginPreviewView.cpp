/*
 * Shows one stored file and sends it to printing when Next is pressed. The path and name are
 * stored first, viewDidLoad then attaches the views to the preview helper and starts the showing,
 * and the same path and name later go into the printed content. On phones Next is enabled once the
 * file shows: at once for drawn pages, or on the web view's finish report.
 */
#include "Sources/Files/iTunesSharedPluginPreviewView.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/NavigationController.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

using platform::Rect;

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

// Only stores the file; nothing is shown until loadWebview runs. The path kept is the one the
// storage lookup returns, which may differ from the one given.
void iTunesSharedPluginPreviewView::loadContentFileName(const std::filesystem::path& url,
                                                        std::string fileName) {
    urlForPrinting_ = LMFileManager::findFileInSecureStorage(url);
    fileNameForPrinting_ = std::move(fileName);
}

void iTunesSharedPluginPreviewView::setNextEnabled(bool on) {
    if (auto& next = navigationItem().rightBarButtonItem) next->setEnabled(on);
}

void iTunesSharedPluginPreviewView::setNextTargetAndSelector(std::function<void()> action) {
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
        platform::localizedString("Next"), [action = std::move(action)](platform::BarButtonItem&) {
            if (action) action();
        });
    // This acts on the button now in place, so it must follow the replacement. On a tablet nothing
    // in this class enables Next again.
    setNextEnabled(false);
}

void iTunesSharedPluginPreviewView::viewDidLoad() {
    PluginViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    if (!AppAdditions::isTablet()) AppAdditions::setBackButton(*this, [this] { back(); });
    preview_.attach(webView_, emptyView_, weakSelf<platform::WebViewDelegate>());
    emptyTitle_->setText(platform::localizedString("hint113"));
    emptyDescription_->setText(platform::localizedString("hint112"));
    // The height is fitted to the label as it stands, so the text has to be set before.
    emptyDescription_->setFrame(InterfaceHelper::adjustUILabelHeight(*emptyDescription_));
    loadWebview();
}

void iTunesSharedPluginPreviewView::loadWebview() {
    // The tablet's first pane has no file: nothing to ask the browser.
    const auto outcome = preview_.show(*view(), urlForPrinting_, fileNameForPrinting_);
    // Drawn pages bring no finish report from the web view, so Next is enabled here for them;
    // other files wait for webViewDidFinishLoad.
    if (outcome == StoredFilePreview::Outcome::Pages && !AppAdditions::isTablet()) setNextEnabled(true);
}

void iTunesSharedPluginPreviewView::viewWillLayoutSubviews() {
    PluginViewController::viewWillLayoutSubviews();
    // The content starts below the bars over the screen.
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // With a height of 480 and bars of 64, the content starts at 64 and is 416 high. If the bars
    // are taller than the view, the height stops at 0 instead of going negative.
    preview_.layout(Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

void iTunesSharedPluginPreviewView::webViewDidFinishLoad(platform::WebView& view) {
    if (preview_.didFinish(view) && !AppAdditions::isTablet()) setNextEnabled(true);
}

void iTunesSharedPluginPreviewView::webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) {
    preview_.didFail();
}

void iTunesSharedPluginPreviewView::printer() {
    // A press of Next during the way out, or in a pane without a file, prints nothing. An action
    // set through setNextTargetAndSelector does not pass this check.
    if (leaving_ || urlForPrinting_.empty()) return;
    auto item = PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, fileNameForPrinting_,
                                                                         urlForPrinting_, false);
    AppAdditions::printContentSource(*this, std::move(item), kContentSource);
}

void iTunesSharedPluginPreviewView::back() {
    // Set before the pop, so that a Next pressed while the screen slides away is ignored; nothing
    // here clears it again.
    leaving_ = true;
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void iTunesSharedPluginPreviewView::home() {
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

}  // namespace lumora
