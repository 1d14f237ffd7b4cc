#include "Sources/Web/RenderPDF.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "Platform/Foundation/Log.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

// One CSS pixel is three quarters of a point at the browser's print scale
// 1; this scale makes it one point.
constexpr double kPointPerPixelScale = 4.0 / 3.0;
// The browser's smallest print scale.
constexpr double kLeastRenderScale = 0.1;

}  // namespace

RenderPDF::Geometry RenderPDF::geometryFor(platform::Size frame, platform::Size content) {
    Geometry g;
    const double width = frame.width;
    const double height = frame.height;
    if (!(height >= 1) || !(width > 0)) return g;
    g.sheetWidth = width + kSheetMargin;
    g.sheetHeight = height + kSheetMargin;
    g.printScale = kPointPerPixelScale;
    if (content.width > width)
        g.printScale = std::max(kLeastRenderScale, kPointPerPixelScale * width / content.width);
    // Points of the page as printed: the scale over the one that makes a
    // pixel a point.
    const double pagePoints = content.height * g.printScale / kPointPerPixelScale;
    if (!(pagePoints >= 1) || !std::isfinite(pagePoints)) return g;
    const auto pageHeight = static_cast<long long>(pagePoints);
    const auto sheetContent = static_cast<long long>(height);
    g.sheets = static_cast<int>(pageHeight / sheetContent + (pageHeight % sheetContent > 0 ? 1 : 0));
    g.stripHeight = static_cast<double>(sheetContent);
    g.stripWidth = width;
    return g;
}

namespace {

int stripsPerTallPaper(const RenderPDF::Geometry& g) {
    const int most = std::max(1, static_cast<int>(RenderPDF::kTallestPaper / g.stripHeight));
    return std::min(g.sheets, most);
}

}  // namespace

platform::PdfPaper RenderPDF::tallPaperFor(const Geometry& g) {
    platform::PdfPaper paper;
    const int strips = stripsPerTallPaper(g);
    paper.width = g.sheetWidth;
    paper.marginRight = kSheetMargin;
    paper.height = strips * g.stripHeight + (strips == g.sheets ? kPaperSlack : 0);
    paper.scale = g.printScale;
    return paper;
}

platform::PdfSheetCutter::Sheets RenderPDF::sheetsFor(const Geometry& g) {
    platform::PdfSheetCutter::Sheets sheets;
    sheets.width = g.sheetWidth;
    sheets.height = g.sheetHeight;
    sheets.stripHeight = g.stripHeight;
    sheets.stripWidth = g.stripWidth;
    sheets.slack = stripsPerTallPaper(g) == g.sheets ? kPaperSlack : 0;
    return sheets;
}

std::variant<platform::PdfSheetCutter::Sheets, platform::Error> RenderPDF::printTall(
    const platform::WebPdfPrinter& printer, const Geometry& geometry, const std::filesystem::path& tall) {
    const auto sheets = sheetsFor(geometry);
    // The page's flowing content alone: the paper's foot below it shows the
    // page's ground, and the cut finds its end there. It is the print the
    // sheets show, so they hold the page as this print found it, whatever
    // the page does after it.
    const auto printed = printer.printToFileWithoutPinned(tallPaperFor(geometry), tall);
    if (const auto* error = std::get_if<platform::Error>(&printed)) return *error;
    if (std::get<int>(printed) == 0) return sheets;
    const auto drawn = platform::PdfSheetCutter::stripsDrawn(tall, sheets);
    if (const auto* error = std::get_if<platform::Error>(&drawn)) return *error;
    Geometry fitted = geometry;
    fitted.sheets = std::get<int>(drawn);
    // The elements the page pins to its screen, printed alone on paper as
    // long as the strips that content fills, stand at its top or its foot;
    // that print lies over the content's, strip for strip. Whatever the
    // page grew or lost meanwhile is in neither the count nor the sheets.
    auto over = tall;
    over += ".over";
    const auto pinned = printer.printToFilePinnedAlone(tallPaperFor(fitted), over);
    std::optional<platform::Error> failure;
    if (const auto* error = std::get_if<platform::Error>(&pinned))
        failure = *error;
    else if (std::get<int>(pinned) > 0)
        failure = platform::PdfSheetCutter::layOver(tall, over, sheets);
    std::error_code ignored;
    std::filesystem::remove(over, ignored);
    if (failure) return *failure;
    auto cut = sheets;
    cut.strips = fitted.sheets;
    return cut;
}

bool RenderPDF::renderPDFStart() {
    platform::assertMainThread();
    if (running_ || !internalWebView_) return false;
    const auto frame = internalWebView_->frame().size;
    if (!(frame.height >= 1)) return false;
    // The page's own size, not as drawn (shrunk to fit on a phone): the
    // browser prints its layout.
    const auto content = internalWebView_->pageSize().value_or(platform::Size{});
    const auto geometry = geometryFor(frame, content);
    auto printer = internalWebView_->pdfPrinter();
    running_ = true;
    // The work's folder and file, or no file when the run failed.
    using Made = std::pair<std::filesystem::path, std::optional<std::filesystem::path>>;
    work_.run(
        "RenderPDF",
        [geometry, printer](const BackgroundAction::Token&) -> Made {
            // An empty page makes no job folder.
            if (geometry.sheets == 0 || !printer) return {};
            auto folder = PrintableContent::makePathForJob();
            if (!folder) return {};
            const auto file = *folder / kOutputName;
            // The browser's own PDF, a tall sheet or a few, beside the sheets.
            const auto tall = *folder / ".tall.pdf";
            const auto sheets = printTall(*printer, geometry, tall);
            if (const auto* error = std::get_if<platform::Error>(&sheets)) {
                platform::Log::warning(platform::LogCategory::App, "the page was not rendered to PDF: " +
                                                                       platform::describeError(*error));
                return {*folder, std::nullopt};
            }
            const auto cut =
                platform::PdfSheetCutter::cut(tall, file, std::get<platform::PdfSheetCutter::Sheets>(sheets));
            std::error_code ignored;
            std::filesystem::remove(tall, ignored);
            if (const auto* error = std::get_if<platform::Error>(&cut)) {
                platform::Log::warning(platform::LogCategory::App, platform::describeError(*error));
                return {*folder, std::nullopt};
            }
            return {*folder, file};
        },
        [this](Made made) { finish(made.first, made.second); }, {},
        [](Made made) {
            // Nobody is left to take the file: its screen went.
            std::error_code ignored;
            if (!made.first.empty()) std::filesystem::remove_all(made.first, ignored);
            platform::Log::info(
                platform::LogCategory::App,
                "the page's rendering ended after its screen went; its job folder is removed");
        });
    return true;
}

void RenderPDF::finish(const std::filesystem::path& folder,
                       const std::optional<std::filesystem::path>& file) {
    running_ = false;
    if (!file) {
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
        if (auto d = delegate()) d->renderFailed();
        return;
    }
    const auto path = LMFileManager::moveFileToSecureStorage(*file);
    if (auto d = delegate()) d->renderFinished(path.string());
}

}  // namespace lumora
