// The web page renderer of the content sources against the browser's own
// print: a page 60 views high to its PDF through RenderPDF (worker thread,
// job folder, screen media, streamed file, cut into view-high sheets,
// hand-back to the main thread) and through a bare Page.printToPDF of the
// same page, on the renderer's tall paper with its print parameters (no
// tags), on the same connection, also streamed and written to a file. The
// work is the browser's, in its own processes, so both sides are timed in
// wall time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Platform/UI/Web/WebView.h"
#include "Services/Helpers/JobFolders.h"
#include "Simulator/WebTestSite.h"
#include "Sources/Web/RenderPDF.h"
#include "bench/Steady.h"

namespace {

using WallClock = std::chrono::steady_clock;
constexpr auto kBrowserLimit = std::chrono::seconds(120);

struct Outcome : lumora::RenderPDFDelegate {
    std::optional<std::string> path;
    bool failed = false;
    void renderFinished(const std::string& p) override { path = p; }
    void renderFailed() override { failed = true; }
};

struct Loaded : platform::WebViewDelegate {
    bool ended = false;
    void webViewDidFinishLoad(platform::WebView&) override { ended = true; }
    void webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) override { ended = true; }
};

// The page in a 320 x 400 view, the renderer and a scratch data root.
class RenderBench {
public:
    RenderBench() {
        platform::Runtime::adoptMainThread();
        char folder[] = "/tmp/lumora-bench-sources-XXXXXX";
        if (::mkdtemp(folder)) root_ = folder;
        platform::FileManagerPaths::setDataRoot(root_);
        std::filesystem::create_directories(lumora::JobFolders::printFolder());
        ok_ = site_.start();
        view_ = std::make_shared<platform::WebView>(platform::Rect::make(0, 0, 320, 400));
        view_->setScalesPageToFit(true);
        loaded_ = std::make_shared<Loaded>();
        view_->setDelegate(loaded_);
        platform::UrlRequest request;
        // 240 rows of 100 pixels: 60 views of 400.
        request.url = site_.url("/rows?n=240&h=100");
        view_->loadRequest(request);
        ok_ = ok_ && platform::RunLoop::main().runUntil([&] { return loaded_->ended; }, kBrowserLimit);
        outcome_ = std::make_shared<Outcome>();
        renderer_ = std::make_shared<lumora::RenderPDF>();
        renderer_->setInternalWebView(view_);
        renderer_->setDelegate(outcome_);
        printer_ = view_->pdfPrinter();
        ok_ = ok_ && printer_.has_value();
        const auto geometry =
            lumora::RenderPDF::geometryFor(view_->frame().size, view_->scrollView()->contentSize());
        // The renderer's own tall paper: the reference is the browser's
        // print that the renderer then cuts into sheets.
        paper_ = lumora::RenderPDF::tallPaperFor(geometry);
    }
    ~RenderBench() {
        view_.reset();
        platform::WebBrowser::shared().shutDown();
        site_.stop();
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    bool ok() const { return ok_; }

    // Seconds of one run through the renderer, its file removed after.
    double ours() {
        outcome_->path.reset();
        outcome_->failed = false;
        const auto start = WallClock::now();
        if (!renderer_->renderPDFStart()) return fail();
        platform::RunLoop::main().runUntil([&] { return outcome_->path || outcome_->failed; }, kBrowserLimit);
        const double seconds = std::chrono::duration<double>(WallClock::now() - start).count();
        if (!outcome_->path) return fail();
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(*outcome_->path).parent_path(), ignored);
        return seconds;
    }

    // Seconds of the browser's print of the same page and paper, streamed
    // into a file.
    double reference() {
        auto& conn = *printer_->connection();
        const auto& session = printer_->sessionId();
        const auto file = root_ / "bare.pdf";
        const auto start = WallClock::now();
        auto printed = conn.call("Page.printToPDF", platform::WebPdfPrinter::printParameters(paper_), session,
                                 kBrowserLimit);
        if (!printed.ok()) return fail();
        const auto handle = printed.result.value("stream", std::string());
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) return fail();
        for (;;) {
            auto chunk =
                conn.call("IO.read", {{"handle", handle}, {"size", 1 << 20}}, session, kBrowserLimit);
            if (!chunk.ok()) break;
            auto bytes = platform::Base64::decode(chunk.result.value("data", std::string()));
            if (bytes && !bytes->empty()) std::fwrite(bytes->data(), 1, bytes->size(), out);
            if (chunk.result.value("eof", false)) break;
        }
        conn.send("IO.close", {{"handle", handle}}, session);
        std::fclose(out);
        const double seconds = std::chrono::duration<double>(WallClock::now() - start).count();
        std::filesystem::remove(file);
        return seconds;
    }

private:
    double fail() {
        ok_ = false;
        return 0;
    }

    std::filesystem::path root_;
    lumora::sim::WebTestSite site_;
    std::shared_ptr<platform::WebView> view_;
    std::shared_ptr<Loaded> loaded_;
    std::shared_ptr<Outcome> outcome_;
    std::shared_ptr<lumora::RenderPDF> renderer_;
    std::optional<platform::WebPdfPrinter> printer_;
    platform::PdfPaper paper_;
    bool ok_ = false;
};

void BM_RenderPdfRatio(benchmark::State& state) {
    RenderBench bench;
    if (!bench.ok()) {
        state.SkipWithError("the page did not load in the browser");
        return;
    }
    const double ratio = lumora::bench::alternatingRatio(
        state, [&] { return bench.ours(); }, [&] { return bench.reference(); });
    if (!bench.ok()) state.SkipWithError("a print failed");
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_RenderPdfRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(lumora::bench::steadyLong);

}  // namespace
