#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Widgets/StoredFilePreview.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Web/WebView.h"
#include "Platform/UI/Web/WebViewDelegate.h"

namespace lumora {

// The "Preview" of one file about to be printed, opened from the file list:
// the file shown in the web view alone (scripts off, nothing but the file
// read), a PDF as its pages, and an empty state when it cannot be shown.
// Content that names its character set (a mail body) is read as its bytes
// in that set and MIME type. Main thread.
class ViewFilesPreviewViewController : public platform::ViewController,
                                       public platform::WebViewDelegate,
                                       public platform::AlertViewDelegate {
public:
    static constexpr const char* kInterfaceName = "ViewFilesPreviewViewController";
    static constexpr int kHomeAlertTag = 1001;

    ViewFilesPreviewViewController() : ViewFilesPreviewViewController(kInterfaceName) {}
    explicit ViewFilesPreviewViewController(std::string interfaceName);
    std::string className() const override { return "ViewFilesPreviewViewController"; }

    // The file to show: loaded now when the view exists, else when it loads.
    void loadContent(const std::filesystem::path& url);
    // The same read as bytes of that MIME type in that character set. The
    // two are kept for a load made after the view exists; either reaches
    // the web view only as a valid token (a type that is none loads the
    // file by its address; a character set that is none is left out).
    void loadContentWithURLCharsetMime(const std::filesystem::path& url, const std::string& charset,
                                       const std::string& mime);
    void back();
    // Asks first (tag 1001); "Yes" goes to the dashboard.
    void home();

    const std::shared_ptr<platform::WebView>& thisWebView() const { return thisWebView_; }
    const std::shared_ptr<platform::View>& emptyView() const { return emptyView_; }
    const std::shared_ptr<platform::Label>& emptyTitle() const { return emptyTitle_; }
    const std::shared_ptr<platform::Label>& emptyDescription() const { return emptyDescription_; }
    const std::shared_ptr<PdfPagesView>& pdfPagesView() const { return preview_.pdfPagesView(); }
    const std::filesystem::path& contentURL() const { return contentURL_; }
    // The type and character set the next load reads the bytes as.
    const std::optional<StoredFilePreview::TypedBody>& typedBody() const { return typed_; }
    // The first load has finished (or a PDF's pages show).
    bool hasRun() const { return preview_.isLoaded(); }
    double contentScaleFactor() const { return preview_.contentScaleFactor(); }
    int wideFits() const { return preview_.wideFits(); }

    void webViewDidFinishLoad(platform::WebView& view) override;
    void webViewDidFailLoadWithError(platform::WebView& view, const platform::Error& error) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void showContent();

    std::shared_ptr<platform::WebView> thisWebView_;
    std::shared_ptr<platform::View> emptyView_;
    std::shared_ptr<platform::Label> emptyTitle_;
    std::shared_ptr<platform::Label> emptyDescription_;
    StoredFilePreview preview_;
    std::filesystem::path contentURL_;
    std::optional<StoredFilePreview::TypedBody> typed_;
    bool viewLoaded_ = false;
};

}  // namespace lumora
