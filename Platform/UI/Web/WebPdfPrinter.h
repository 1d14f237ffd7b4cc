#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Platform/Foundation/Error.h"
#include "Platform/UI/Web/DevToolsConnection.h"

namespace platform {

// The paper of one print to PDF, in points, and how the page is laid on it.
// The page is laid out in screen media (as shown), with its backgrounds.
struct PdfPaper {
    double width = 0;
    double height = 0;
    // Blank edges at the right and at the bottom of every sheet.
    double marginRight = 0;
    double marginBottom = 0;
    // The browser's print scale: at 1 a CSS pixel is three quarters of a
    // point; 4/3 makes it one point. The browser takes 0.1 to 2.
    double scale = 1;
};

// One page of the shared browser printed to a PDF file. Made on the main
// thread from a web view that shows a page (WebView::pdfPrinter); printing
// may then run on any thread and waits for the browser there, so a worker
// thread does it while the main thread stays free.
class WebPdfPrinter {
public:
    WebPdfPrinter(std::shared_ptr<DevToolsConnection> connection, std::string sessionId)
        : connection_(std::move(connection)), sessionId_(std::move(sessionId)) {}

    // The PDF of the page as it is laid out now, streamed from the browser
    // into `path`. The file appears whole under its name or not at all: the
    // bytes go to a file beside it that is renamed at the end and removed
    // on any failure (a browser error, a time-out, a failed write). Any
    // thread but the connection's reader.
    std::optional<Error> printToFile(const PdfPaper& paper, const std::filesystem::path& path) const;
    // The same print without the elements the page pins to its screen (CSS
    // position: fixed, a cookie notice's bar, a header that stays): the
    // browser pins them to the paper instead, at its top or its foot
    // however far down the page's own content ends, so that what this
    // print draws is the page's flowing content alone. They are made
    // transparent for the print and shown again after it, without a fade
    // of theirs playing; the page lays out as it did. How many were left
    // out (0 also when the page's script could not tell), or the print's
    // failure.
    std::variant<int, Error> printToFileWithoutPinned(const PdfPaper& paper,
                                                      const std::filesystem::path& path) const;

    // The print of those elements alone, to lie over a print without
    // them: the rest of the page is not drawn, nor its ground or the
    // browser's white (where nothing is pinned the paper stays
    // transparent), nor one that the page puts beneath its flow (a
    // negative z-index), which would cover it; the page lays out as it does and shows as before after
    // it, without a transition of its own playing. How many were printed
    // (0 also when the page's script could not tell), or the print's
    // failure.
    std::variant<int, Error> printToFilePinnedAlone(const PdfPaper& paper,
                                                    const std::filesystem::path& path) const;

    // The browser's print parameters for the paper (Page.printToPDF, its
    // sizes in inches), the stream transfer included.
    static DevToolsConnection::Json printParameters(const PdfPaper& paper);
    const std::shared_ptr<DevToolsConnection>& connection() const { return connection_; }
    const std::string& sessionId() const { return sessionId_; }

    // The longest wait for one answer of the browser.
    static constexpr std::chrono::seconds kAnswerLimit{60};

private:
    std::shared_ptr<DevToolsConnection> connection_;
    std::string sessionId_;
};

}  // namespace platform
