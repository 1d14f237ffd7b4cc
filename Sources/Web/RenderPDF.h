#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/UI/Geometry.h"
#include "Platform/UI/Web/WebView.h"

namespace lumora {

// Who hears how a rendering ended, on the main thread.
class RenderPDFDelegate {
public:
    virtual ~RenderPDFDelegate() = default;
    // The finished PDF's path.
    virtual void renderFinished(const std::string& /*path*/) {}
    virtual void renderFailed() {}
};

// Turns the whole page a web view shows, not only its visible part, into a
// PDF file "output.pdf" in a new job folder, for the web and clipboard
// sources. Each sheet is as wide and as high as the view plus 10 points,
// blank at its right and bottom edges, and shows the next view-high slice
// of the page from the top: one CSS pixel is one point, and a page wider
// than the view is scaled down to the view's width (as the view shows it).
//
// The browser makes the PDF (WebPdfPrinter); a worker thread of the run
// waits for it, the main thread never does. Start it on the main thread;
// the delegate hears renderFinished or renderFailed there, once per run.
// A run whose file could not be made (a browser error or time-out, a failed
// write) fails whole: no partial file is left and the job folder goes.
//
// Made with std::make_shared (a run finds its renderer again through it);
// one run at a time.
class RenderPDF : public std::enable_shared_from_this<RenderPDF> {
public:
    static constexpr const char* kOutputName = "output.pdf";
    // The blank edge at the right and at the bottom of every sheet.
    static constexpr double kSheetMargin = 10;

    // Sheets of one run: their size in points, the browser's print scale
    // and how many there are (0: nothing to print).
    struct Geometry {
        double sheetWidth = 0;
        double sheetHeight = 0;
        double printScale = 0;
        int sheets = 0;
    };
    // For a view of `frame` size whose page is `content` CSS pixels: the
    // page height in points, truncated, over the view's height truncated,
    // rounded up. Nothing to print for a page under one point high.
    static Geometry geometryFor(platform::Size frame, platform::Size content);

    RenderPDF() = default;
    RenderPDF(const RenderPDF&) = delete;
    RenderPDF& operator=(const RenderPDF&) = delete;

    // Owned; set before the first start.
    const std::shared_ptr<platform::WebView>& internalWebView() const { return internalWebView_; }
    void setInternalWebView(std::shared_ptr<platform::WebView> view) { internalWebView_ = std::move(view); }
    // Not owned.
    std::shared_ptr<RenderPDFDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<RenderPDFDelegate> delegate) { delegate_ = std::move(delegate); }

    // Starts a run: false, and nothing changes, while one runs, without a
    // web view, or for a view under one point high (its sheets would hold
    // nothing). Main thread.
    bool renderPDFStart();
    bool isRunning() const { return running_; }

private:
    void finish(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& file);

    std::shared_ptr<platform::WebView> internalWebView_;
    std::weak_ptr<RenderPDFDelegate> delegate_;
    bool running_ = false;
};

}  // namespace lumora
