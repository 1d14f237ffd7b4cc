#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "App/Kit/Threads/BackgroundAction.h"
#include "Platform/Pdf/PdfSheetCutter.h"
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
// blank at its right and bottom edges, and sheet k shows exactly the strip
// from k·h to k·h + h (h the view's height, truncated) of the page as the
// browser prints it: laid out anew on paper as wide as the view's width in
// CSS pixels or as the page's widest content, whichever is wider, one CSS
// pixel one point when the page is no wider than the view, and else scaled
// down to the view's width. Nothing is kept whole across a cut (a row cut
// by it shows in part on both sheets) and nothing is left out; the last
// sheet holds the page's end, and none is blank.
//
// So the sheets are not always the view's picture of the page: a page laid
// out narrower on the screen than its widest content (a page made for the
// device's width with a wider picture or table, a fixed 980-pixel layout
// with a wider table) has its lines wrapped at the content's width on
// paper, not at the screen's, and prints shorter than the view shows it.
//
// The browser prints the page on one tall sheet (a few for a very long
// page), so that it breaks no line or row of its own accord, and
// PdfSheetCutter cuts that into the view-high sheets, down to where the
// page's flowing content ends.
//
// An element the page pins to its screen (position: fixed: a cookie
// notice's bar, a header that stays) adds no sheet. The browser pins it to
// the paper, at its top or its foot however far down the page ends, so the
// page is printed without it, which gives the sheets and the strips its
// content fills, and such elements are printed alone on paper exactly that
// long and laid over that print: so the sheets hold the page's flow as that
// one print found it, whatever the page does after it (a late picture, a
// timer, a script run at each print). Such an element is drawn once, over
// the flow, where it would stand on a screen as tall as the page's sheets:
// a bar pinned to the top at the top of the first sheet, one pinned to the
// bottom at the foot of the last (over the page's last lines when they
// reach that far, as on the screen scrolled to the end), one pinned over
// the whole screen over every sheet. One the page puts beneath its flow
// (a negative z-index: a backdrop picture) is left out, as it would cover
// the flow. A page longer than one tall sheet has them on each, as the
// browser prints it. A sticky element is part of the flow and prints where
// the flow puts it.
//
// A worker thread of the run waits for the browser and the cut, the main
// thread never does. Start it on the main thread; the delegate hears
// renderFinished or renderFailed there, once per run. A run whose file
// could not be made (a browser error or time-out, a failed write) fails
// whole: no partial file is left and the job folder goes.
//
// One run at a time, on the renderer's BackgroundAction: a renderer that
// goes while its run is under way hears nothing of it, and the run's folder
// goes too.
class RenderPDF {
public:
    static constexpr const char* kOutputName = "output.pdf";
    // The blank edge at the right and at the bottom of every sheet.
    static constexpr double kSheetMargin = 10;
    // The tallest paper the browser is asked to print on, points: it makes
    // no PDF of a page much taller than 65,000 points.
    static constexpr double kTallestPaper = 32000;
    // What the tall paper has below its last whole strip, points: the page
    // height's fraction and the browser's rounding of the paper, so that a
    // page exactly as high as its strips does not spill onto a second sheet.
    static constexpr double kPaperSlack = 2;

    // Sheets of one run: their size in points, the browser's print scale
    // and how many the page as the view lays it out needs (0: nothing to
    // print), which is as tall as the paper is made; the strip each shows
    // (the view's truncated height and its width).
    struct Geometry {
        double sheetWidth = 0;
        double sheetHeight = 0;
        double printScale = 0;
        int sheets = 0;
        double stripHeight = 0;
        double stripWidth = 0;
    };
    // For a view of `frame` size whose page is `content` CSS pixels: the
    // page height in points, truncated, over the view's height truncated,
    // rounded up. Nothing to print for a page under one point high.
    static Geometry geometryFor(platform::Size frame, platform::Size content);
    // The tall paper the browser prints the page on: whole strips (as many
    // as the page needs, at most kTallestPaper high) and, when the page fits
    // on one, the slack below them.
    static platform::PdfPaper tallPaperFor(const Geometry& geometry);
    // How the tall paper's PDF is cut into the sheets: as many as the
    // print fills, which may be fewer or more than `geometry.sheets`.
    static platform::PdfSheetCutter::Sheets sheetsFor(const Geometry& geometry);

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
    // Prints the page on its tall paper into `tall`: how its sheets are cut
    // from it, or why it was not printed.
    static std::variant<platform::PdfSheetCutter::Sheets, platform::Error> printTall(
        const platform::WebPdfPrinter& printer, const Geometry& geometry, const std::filesystem::path& tall);
    void finish(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& file);

    std::shared_ptr<platform::WebView> internalWebView_;
    std::weak_ptr<RenderPDFDelegate> delegate_;
    bool running_ = false;
    BackgroundAction work_;
};

}  // namespace lumora
