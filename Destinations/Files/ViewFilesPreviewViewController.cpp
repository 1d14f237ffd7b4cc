/*
 * Shows one file through a StoredFilePreview, which is given the web view, the empty view and this
 * controller as web delegate. The two load calls only record a path and an optional type until
 * viewDidLoad has run; from then on they show the file at once. Web view callbacks are passed back
 * to the same helper, so it alone follows the load.
 */
#include "Destinations/Files/ViewFilesPreviewViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Sources/Model/LMFileManager.h"

namespace lumora {

ViewFilesPreviewViewController::ViewFilesPreviewViewController(std::string interfaceName)
    : ViewController(std::move(interfaceName)) {}

void ViewFilesPreviewViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("thisWebView", &thisWebView_);
    bindings.bindOutlet("emptyView", &emptyView_);
    bindings.bindOutlet("emptyTitle", &emptyTitle_);
    bindings.bindOutlet("emptyDescription", &emptyDescription_);
}

void ViewFilesPreviewViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    navigationItem().leftBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_back_", [this](platform::BarButtonItem&) { back(); });
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_home_", [this](platform::BarButtonItem&) { home(); });
    setTitle(platform::localizedString("Preview"));
    // Must run before showContent below, which uses the views handed over here.
    preview_.attach(thisWebView_, emptyView_, weakSelf<platform::WebViewDelegate>());
    emptyDescription_->setText(platform::localizedString("hint92"));
    // The text is set first because the height is fitted to the label as it stands.
    emptyDescription_->setFrame(InterfaceHelper::adjustUILabelHeight(*emptyDescription_));
    emptyTitle_->setText(platform::localizedString("notification58"));
    // From here a load call shows its file itself; a path stored earlier is shown by the next
    // line.
    viewLoaded_ = true;
    showContent();
}

void ViewFilesPreviewViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    // The file starts below the bars over the screen.
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // With a height of 667 and a top of 64 the file gets 603; a height of 40 would give -24, which
    // is held at 0.
    preview_.layout(platform::Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

void ViewFilesPreviewViewController::loadContent(const std::filesystem::path& url) {
    // The looked-up path is what is kept, so contentURL() can differ from the argument.
    contentURL_ = LMFileManager::findFileInSecureStorage(url);
    // Drops the type left by an earlier typed load, which would otherwise be applied to this file.
    typed_.reset();
    if (viewLoaded_) showContent();
}

void ViewFilesPreviewViewController::loadContentWithURLCharsetMime(const std::filesystem::path& url,
                                                                   const std::string& charset,
                                                                   const std::string& mime) {
    // Taken as given, without the storage lookup that loadContent makes.
    contentURL_ = url;
    // The order turns round here: this method takes the character set first, typedBody the MIME
    // type. Both are strings, so the compiler would not notice a swap.
    typed_ = StoredFilePreview::typedBody(mime, charset);
    if (viewLoaded_) showContent();
}

void ViewFilesPreviewViewController::showContent() {
    preview_.show(*view(), contentURL_, contentURL_.filename().string(), typed_);
}

void ViewFilesPreviewViewController::webViewDidFinishLoad(platform::WebView& view) {
    preview_.didFinish(view);
}

void ViewFilesPreviewViewController::webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) {
    preview_.didFail();
}

void ViewFilesPreviewViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ViewFilesPreviewViewController::home() {
    InterfaceHelper::showHomeButtonAlertWithTag(weakSelf<platform::AlertViewDelegate>(), kHomeAlertTag);
}

void ViewFilesPreviewViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert,
                                                                   int buttonIndex) {
    // Other tags and buttons leave the screen as it is.
    if (alert.tag() == kHomeAlertTag && buttonIndex == 0) AppAdditions::forceHome(*this);
}

}  // namespace lumora
