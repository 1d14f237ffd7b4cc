/*
 * Shows one part or body page of a mail and, on Next, turns what it shows into printable items.
 * Content and view may arrive in either order: the load call keeps its arguments, and the first
 * load runs once the view is there. loadIntoWebView gives the file to preview_, which either
 * settles the result at once or leaves it to the web view callbacks. hasRun_ marks a finished
 * first load, and isPrinting_ keeps a second tap from handing on twice. Before the items go to
 * printing, the mail client is interrupted and disconnected.
 */
#include "Email/Message/EmailPluginPreviewViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Email/Decoding/MessageDecoding.h"
#include "Email/Message/EmailBodyRenditions.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Sources/Model/LMFileManager.h"

namespace lumora {

using platform::localizedString;

EmailPluginPreviewViewController::EmailPluginPreviewViewController(std::string interfaceName)
    : PluginViewController(std::move(interfaceName)) {}

void EmailPluginPreviewViewController::initWithPDelegateEmailClient(
    std::weak_ptr<platform::ViewController> pDelegate, std::shared_ptr<EmailClient> client) {
    pDelegate_ = std::move(pDelegate);
    setDelegate(pDelegate_);
    emailClient_ = std::move(client);
    hasRun_ = false;
}

void EmailPluginPreviewViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("webView", &webView_);
    bindings.bindOutlet("emptyView", &emptyView_);
    bindings.bindOutlet("emptyTitle", &emptyTitle_);
    bindings.bindOutlet("emptyDescription", &emptyDescription_);
    bindings.bindOutlet("loadingView", &loadingView_);
}

void EmailPluginPreviewViewController::viewDidLoad() {
    PluginViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    navigationItem().leftBarButtonItem =
        InterfaceHelper::barButtonWithImageAndActionForTarget("btn_top_back_", [this](auto&) { back(); });
    setTitle(localizedString("Preview"));
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
        localizedString("Next"), [this](platform::BarButtonItem&) { printer(); });
    // Has to come before loadIntoWebView at the end of this method, which may already turn Next on
    // for content that is settled at once.
    setNextEnabled(false);

    loadingView_->setCornerRadius(kLoadingCornerRadius);
    loadingView_->setHidden(true);
    // preview_ gets its views here, before loadIntoWebView calls show on it. viewLoaded_ is set
    // later for the same reason: it lets new content load at once.
    preview_.attach(webView_, emptyView_, weakSelf<platform::WebViewDelegate>());
    emptyDescription_->setText(localizedString("hint92"));
    emptyDescription_->setFrame(InterfaceHelper::adjustUILabelHeight(*emptyDescription_));
    emptyTitle_->setText(localizedString("notification58"));

    viewLoaded_ = true;
    loadIntoWebView();
}

void EmailPluginPreviewViewController::viewWillAppear(bool animated) {
    PluginViewController::viewWillAppear(animated);
    // Back from the printer selection on a phone: Next works again.
    isPrinting_ = false;
}

void EmailPluginPreviewViewController::viewWillLayoutSubviews() {
    PluginViewController::viewWillLayoutSubviews();
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // The page starts below the top guide: bounds of 400 by 800 with a guide of 64 give it 0, 64,
    // 400, 736. The clamp keeps the height from going negative when the view is shorter than the
    // guide.
    preview_.layout(platform::Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
    const auto box = loadingView_->frame();
    loadingView_->setFrame(platform::Rect::make(
        (bounds.width() - box.width()) / 2, (bounds.height() - box.height()) / 2, box.width(), box.height()));
}

void EmailPluginPreviewViewController::loadContentContentTypeFileNameMessageEncoding(
    std::optional<std::filesystem::path> url, std::optional<std::string> contentType,
    std::optional<std::string> fileName, std::shared_ptr<EmailMessage> message,
    std::optional<std::string> charset) {
    // Passing nothing cannot clear a value. A type, name or character set kept from an earlier
    // part stays in force, so a caller that shows another part here has to give them anew.
    if (contentType) currentMime_ = std::move(contentType);
    if (url) contentURL_ = LMFileManager::findFileInSecureStorage(*url);
    if (fileName) fileName_ = std::move(fileName);
    if (message) message_ = std::move(message);
    if (charset) charset_ = std::move(charset);
    if (viewLoaded_) loadIntoWebView();
}

void EmailPluginPreviewViewController::loadIntoWebView() {
    // Cleared before show, because a flag left true from the last content would make the web view
    // refuse the new page.
    hasRun_ = false;
    const auto file = contentURL_.value_or(std::filesystem::path());
    // The body page is written in the message's own character set (a POP3
    // message's page keeps its body's ISO-8859-1 or Windows-1252 bytes), the
    // set the screen is given; a page given none is read as its own
    // declaration says. Another page is read as UTF-8, a part as its type
    // and character set say.
    std::optional<StoredFilePreview::TypedBody> typed;
    if (!file.empty() && EmailBodyRenditions::isBodyPage(file)) {
        if (fileName_ == MessageDecoding::kBodyPageName)
            typed = StoredFilePreview::typedBody("text/html", charset_.value_or(""));
    } else if (!file.empty() && currentMime_) {
        typed = StoredFilePreview::typedBody(*currentMime_, charset_.value_or(""));
    }
    const auto outcome = preview_.show(*view(), file, fileName_.value_or(""), typed);
    // Pages counts as finished at once, so web view loads are refused from here on. Empty opens
    // Next but leaves hasRun_ false. After another outcome Next waits for the finish or fail
    // callback.
    if (outcome == StoredFilePreview::Outcome::Pages) {
        hasRun_ = true;
        setNextEnabled(true);
    } else if (outcome == StoredFilePreview::Outcome::Empty) {
        setNextEnabled(true);
    }
}

bool EmailPluginPreviewViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::WebView&, const platform::UrlRequest&, platform::WebViewNavigationType) {
    // The page is fixed once shown (a wide one is fitted where it is).
    if (!hasRun_) return true;
    ++refusedLoads_;
    return false;
}

void EmailPluginPreviewViewController::webViewDidFinishLoad(platform::WebView& view) {
    // Only the first finish counts: a later one must not run preview_.didFinish again on a page
    // already fitted.
    if (hasRun_) return;
    preview_.didFinish(view);
    hasRun_ = true;
    setNextEnabled(true);
}

void EmailPluginPreviewViewController::webViewDidFailLoadWithError(platform::WebView&,
                                                                   const platform::Error&) {
    // A failure leaves hasRun_ false, so a further load is still let through. Next opens all the
    // same, since printer works from contentURL_ and not from what the web view managed to show.
    if (hasRun_) return;
    preview_.didFail();
    setNextEnabled(true);
}

void EmailPluginPreviewViewController::setNextEnabled(bool on) {
    if (auto& next = navigationItem().rightBarButtonItem) next->setEnabled(on);
}

bool EmailPluginPreviewViewController::nextEnabled() const {
    const auto& next = navigationItem().rightBarButtonItem;
    return next && next->isEnabled();
}

void EmailPluginPreviewViewController::endClient() {
    if (!emailClient_) return;
    emailClient_->interrupt();
    emailClient_->disconnect();
}

void EmailPluginPreviewViewController::showErrorBanner(const std::string& key) {
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        localizedString(key), NotificationViewType::Error, true, {}, view());
}

void EmailPluginPreviewViewController::printer() {
    // The flag is taken back on each path that hands nothing on. After a hand-on it is cleared at
    // once on a tablet; elsewhere it stays set until viewWillAppear.
    if (isPrinting_) return;
    isPrinting_ = true;
    // Next also opens for an empty preview, so a tap can come with no file to hand on.
    if (!contentURL_ || contentURL_->empty()) {
        isPrinting_ = false;
        return;
    }
    std::vector<std::shared_ptr<PrintableContent>> items;
    if (EmailBodyRenditions::isBodyPage(*contentURL_)) {
        // build takes a message by reference, so a screen that was given none makes a blank one
        // and keeps it for later taps.
        if (!message_) message_ = std::make_shared<EmailMessage>();
        const bool withMht = EmailBodyRenditions::enterpriseAccountActivated();
        const auto built = EmailBodyRenditions::build(*contentURL_, charset_, *message_, withMht);
        if (built.outcome == EmailBodyRenditions::Outcome::UnknownCharset) {
            showErrorBanner("notification40");
            // Nothing was handed on: Next works again.
            isPrinting_ = false;
            return;
        }
        // Here the HTML form still goes on alone after the banner. MessagePartsFetch is stricter:
        // there such a body yields nothing.
        if (built.outcome == EmailBodyRenditions::Outcome::NoMht) showErrorBanner("notification42");
        items.push_back(built.html);
        if (built.mht) items.push_back(built.mht);
    } else {
        const std::string name = fileName_.value_or(contentURL_->filename().string());
        items.push_back(PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, name,
                                                                                 *contentURL_, false));
    }
    // Reached only when there are items to hand on. The early returns above leave the client
    // connected, so Next can be tried again.
    endClient();
    AppAdditions::printMultipleContentSource(*this, std::move(items), EmailBodyRenditions::kContentSource);
    if (AppAdditions::isTablet()) isPrinting_ = false;
}

// Leaves emailClient_ as it is, since the screen that made this one still uses it.
void EmailPluginPreviewViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace lumora
