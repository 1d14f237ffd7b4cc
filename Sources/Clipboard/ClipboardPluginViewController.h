#pragma once

#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/PdfPagesView.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Web/WebView.h"
#include "Sources/Model/PrintableContent.h"
#include "Sources/Web/RenderPDF.h"

namespace lumora {

// The clipboard source: what the user copied in another application (a web
// page, text, a picture or a PDF), read once when the screen loads, written
// into a job folder of its own, previewed and printed with "CLIPBOARD". A
// copied web page is printed as the PDF its preview renders to.
class ClipboardPluginViewController : public PluginViewController, public RenderPDFDelegate {
public:
    static constexpr const char* kInterfaceName = "ClipboardPluginViewController";
    static constexpr const char* kContentSource = "CLIPBOARD";
    // How long the screen waits for a running clean-up of unreferenced files
    // (which would remove the file it is about to write), and how often it
    // looks again.
    static constexpr platform::Duration kMaxCleanupWait = std::chrono::seconds(5);
    static constexpr platform::Duration kCleanupPoll = std::chrono::milliseconds(200);

    ClipboardPluginViewController() : PluginViewController(kInterfaceName) {}
    explicit ClipboardPluginViewController(std::string interfaceName);
    ~ClipboardPluginViewController() override;
    std::string className() const override { return "ClipboardPluginViewController"; }

    // What Next prints: nothing found; ready to print; ready to render.
    const std::shared_ptr<PrintableContent>& pContent() const { return pContent_; }
    bool validContent() const { return validContent_; }
    bool needsRendering() const { return needsRendering_; }
    // Whether the pasteboard has been read (after the clean-up wait).
    bool hasReadClipboard() const { return hasRead_; }
    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::View>& emptyView() const { return emptyView_; }
    const std::shared_ptr<PdfPagesView>& pdfView() const { return pdfView_; }
    const std::shared_ptr<CustomActivityView>& activityView() const { return activityView_; }

    const std::shared_ptr<RenderPDF>& renderPDF() const { return renderPDF_; }

    // Next.
    void selectPrinter();
    void back();

    void renderFinished(const std::string& path) override;
    void renderFailed() override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    // The rendering under way is cancelled; its job folder goes.
    void endWorkOfGoneScreen() override;

private:
    void initClipboard();
    void waitForCleanup();
    void readPasteboard();
    void showOutcome();
    // Each kind found replaces what the preview shows.
    void previewWeb(const platform::Data& bytes, const std::string& mimeType, const std::string& encoding);
    void previewPdf(const std::filesystem::path& file);
    bool takeText(const platform::Data& bytes);
    bool takeImage(const std::string& type, const platform::Data& bytes);
    bool takePdf(const platform::Data& bytes);
    // False when the archive is no dictionary: the reading stops.
    bool takeWebArchive(const platform::Data& bytes);
    void startRendering();

    std::shared_ptr<platform::WebView> webView_;
    std::shared_ptr<platform::View> emptyView_;
    std::shared_ptr<platform::Label> emptyClipboardLabel_;
    std::shared_ptr<platform::Label> noContentLabel_;
    std::shared_ptr<PdfPagesView> pdfView_;
    std::shared_ptr<CustomActivityView> activityView_;
    // Made anew for each copied page found.
    std::shared_ptr<RenderPDF> renderPDF_;
    std::shared_ptr<PrintableContent> pContent_;
    std::shared_ptr<platform::Timer> cleanupTimer_;
    std::optional<platform::MonoTime> currentCleanupWait_;
    bool needsRendering_ = false;
    bool validContent_ = false;
    bool hasRead_ = false;
};

}  // namespace lumora
