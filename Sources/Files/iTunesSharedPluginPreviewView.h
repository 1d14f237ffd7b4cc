#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Widgets/PdfPagesView.h"
#include "App/Kit/Widgets/StoredFilePreview.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Web/WebView.h"
#include "Platform/UI/Web/WebViewDelegate.h"

namespace platform {
class PdfDocument;
}

namespace lumora {

// The preview of one stored file (a copy in a job folder) with a Next that
// prints it: pushed by the file lists on phones, their detail pane on
// tablets. A PDF shows as its pages drawn (the browser shows no PDF); any
// other file shows in the web view alone, its scripts off and nothing but
// the file itself read. A list may point Next at its own print action.
// Main thread.
class iTunesSharedPluginPreviewView : public PluginViewController, public platform::WebViewDelegate {
public:
    static constexpr const char* kInterfaceName = "iTunesSharedPluginPreviewView";
    static constexpr const char* kContentSource = "ITUNESSHARED";

    iTunesSharedPluginPreviewView() : iTunesSharedPluginPreviewView(kInterfaceName) {}
    explicit iTunesSharedPluginPreviewView(std::string interfaceName);
    std::string className() const override { return "iTunesSharedPluginPreviewView"; }

    // The file to show and print, before the view loads.
    void loadContentFileName(const std::filesystem::path& url, std::string fileName);
    // Next runs `action` instead of printing this file, and starts disabled
    // (the list enables it).
    void setNextTargetAndSelector(std::function<void()> action);
    // Next's own action: the file goes to printing, unless back was pressed.
    void printer();
    void back();
    void home();
    // Shows the file: its pages for a PDF, else the web view.
    void loadWebview();

    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::View>& emptyView() const { return emptyView_; }
    const std::shared_ptr<platform::Label>& emptyTitle() const { return emptyTitle_; }
    const std::shared_ptr<platform::Label>& emptyDescription() const { return emptyDescription_; }
    // The column of a PDF's pages, while one shows.
    const std::shared_ptr<PdfPagesView>& pdfPagesView() const { return preview_.pdfPagesView(); }
    const std::filesystem::path& urlForPrinting() const { return urlForPrinting_; }
    const std::string& fileNameForPrinting() const { return fileNameForPrinting_; }
    bool isLoaded() const { return preview_.isLoaded(); }
    bool isLeaving() const { return leaving_; }
    // The zoom the file shows at (1 but for a wide page).
    double contentScaleFactor() const { return preview_.contentScaleFactor(); }
    // How many times the page was shown again for its width.
    int wideFits() const { return preview_.wideFits(); }

    void webViewDidFinishLoad(platform::WebView& view) override;
    void webViewDidFailLoadWithError(platform::WebView& view, const platform::Error& error) override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void setNextEnabled(bool on);

    std::shared_ptr<platform::WebView> webView_;
    std::shared_ptr<platform::View> emptyView_;
    std::shared_ptr<platform::Label> emptyTitle_;
    std::shared_ptr<platform::Label> emptyDescription_;
    StoredFilePreview preview_;
    std::filesystem::path urlForPrinting_;
    std::string fileNameForPrinting_;
    bool leaving_ = false;
};

}  // namespace lumora
