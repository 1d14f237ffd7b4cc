#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Pdf/PdfDocument.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Platform/UI/Web/WebView.h"
#include "Services/Helpers/JobFolders.h"
#include "Simulator/WebTestSite.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Web/RenderPDF.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/WebLimits.h"
#include "tests/support/WebPicture.h"
#include "tests/websource/WebSiteSuite.h"

namespace lumora::test {

using namespace lumora::sim;
namespace {

using platform::PdfDocument;

// The browser lives in real time: waits are on its events, bounded.
constexpr auto kRenderLimit = std::chrono::seconds(90);

struct RenderLoadWaiter : platform::WebViewDelegate {
    int ended = 0;
    bool failed = false;
    void webViewDidFinishLoad(platform::WebView&) override { ++ended; }
    void webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) override {
        ++ended;
        failed = true;
    }
};

struct RenderRecorder : RenderPDFDelegate {
    std::vector<std::string> finished;
    int failed = 0;
    bool onMain = true;
    void renderFinished(const std::string& path) override {
        onMain = onMain && platform::Runtime::isMainThread();
        finished.push_back(path);
    }
    void renderFailed() override {
        onMain = onMain && platform::Runtime::isMainThread();
        ++failed;
    }
    int outcomes() const { return static_cast<int>(finished.size()) + failed; }
};

std::set<std::string> renderJobFolders() {
    std::set<std::string> out;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(JobFolders::printFolder(), ignored))
        out.insert(e.path().filename().string());
    return out;
}

class RenderPDFTest : public WebSiteSuite {
protected:
    // Each look at the page is a single check: a busy browser is waited for.
    ScopedAnswerLimit patient;
    void SetUp() override {
        std::filesystem::create_directories(JobFolders::printFolder());
        makeView(platform::Rect::make(0, 0, 320, 400));
    }
    void makeView(platform::Rect frame) {
        view = std::make_shared<platform::WebView>(frame);
        view->setScalesPageToFit(true);
        loads = std::make_shared<RenderLoadWaiter>();
        view->setDelegate(loads);
        recorder = std::make_shared<RenderRecorder>();
        renderer = std::make_shared<RenderPDF>();
        renderer->setInternalWebView(view);
        renderer->setDelegate(recorder);
    }
    bool load(const std::string& path) { return loadAddress(site()->url(path)); }
    bool loadAddress(const std::string& address) {
        const int before = loads->ended;
        platform::UrlRequest request;
        request.url = address;
        view->loadRequest(request);
        return platform::RunLoop::main().runUntil([&] { return loads->ended > before; }, kRenderLimit) &&
               !loads->failed;
    }
    bool waitForOutcome(int count = 1) {
        return platform::RunLoop::main().runUntil([&] { return recorder->outcomes() >= count; },
                                                  kRenderLimit);
    }
    // The sheets of the first run of a new renderer, as it ends; nothing
    // when it did not start or end, or made no file.
    std::unique_ptr<PdfDocument> renderedSheets() {
        if (!renderer->renderPDFStart() || !waitForOutcome()) return nullptr;
        EXPECT_EQ(recorder->finished.size(), 1u);
        return recorder->finished.size() == 1 ? PdfDocument::open(recorder->finished[0]) : nullptr;
    }

    std::shared_ptr<platform::WebView> view;
    std::shared_ptr<RenderLoadWaiter> loads;
    std::shared_ptr<RenderRecorder> recorder;
    std::shared_ptr<RenderPDF> renderer;
};

TEST(RenderPDFGeometry, SheetsFollowTheTruncatedHeightsAndTheScaledWidth) {
    struct Case {
        double frameW, frameH, contentW, contentH;
        int sheets;
        double scale;
    };
    const double px = 4.0 / 3.0;
    const Case cases[] = {
        {320, 400, 320, 2500, 7, px},
        {320, 400, 320, 800, 2, px},
        {320, 400, 320, 399.9, 1, px},
        {320, 400, 320, 400.9, 1, px},
        {320, 400, 320, 401, 2, px},
        {320, 400.7, 320, 800.9, 2, px},
        {320, 400, 320, 0.99, 0, px},
        {320, 400, 320, 0, 0, px},
        {320, 400, 1280, 4000, 3, px / 4},
        {320, 400, 640, 800, 1, px / 2},
        // Far wider than the view: the browser's least scale, 0.075
        // points a pixel.
        {320, 400, 100000, 40000, 8, 0.1},
        // A view under one point high holds nothing: no division by zero.
        {320, 0.5, 320, 2500, 0, px},
        {320, 0, 320, 2500, 0, px},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.frameW << "x" << c.frameH << " page " << c.contentW << "x" << c.contentH);
        const auto g = RenderPDF::geometryFor({c.frameW, c.frameH}, {c.contentW, c.contentH});
        EXPECT_EQ(g.sheets, c.sheets);
        if (c.frameH >= 1) {
            EXPECT_NEAR(g.printScale, c.scale, 1e-9);
            EXPECT_DOUBLE_EQ(g.sheetWidth, c.frameW + 10);
            EXPECT_DOUBLE_EQ(g.sheetHeight, c.frameH + 10);
        }
    }
}

TEST_F(RenderPDFTest, PagesBecomeSheetsOfTheViewsSizeOnTheMainThread) {
    struct Case {
        const char* path;
        int sheets;
    };
    const Case cases[] = {
        {"/block?h=2500", 7},
        {"/block?h=800", 2},
        {"/block?h=399.9", 1},
        // 1,280 by 4,000 pixels scaled to the view's width: 1,000 points.
        {"/wide", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(load(c.path));
        const int before = recorder->outcomes();
        ASSERT_TRUE(renderer->renderPDFStart());
        EXPECT_TRUE(renderer->isRunning());
        ASSERT_TRUE(waitForOutcome(before + 1));
        EXPECT_FALSE(renderer->isRunning());
        ASSERT_EQ(recorder->failed, 0);
        const std::filesystem::path file = recorder->finished.back();
        EXPECT_EQ(file.filename(), "output.pdf");
        EXPECT_EQ(file.parent_path().parent_path(), JobFolders::printFolder());
        auto pdf = PdfDocument::open(file);
        ASSERT_TRUE(pdf);
        EXPECT_EQ(pdf->pageCount(), c.sheets);
        for (int i = 0; i < pdf->pageCount(); ++i) {
            EXPECT_NEAR(pdf->pageSize(i).width, 330, 0.5) << "sheet " << i;
            EXPECT_NEAR(pdf->pageSize(i).height, 410, 0.5) << "sheet " << i;
        }
    }
    EXPECT_TRUE(recorder->onMain);
}

TEST_F(RenderPDFTest, EachSheetHoldsTheNextViewHighSliceOfThePage) {
    ASSERT_TRUE(load("/rows?n=25&h=100"));
    auto pdf = renderedSheets();
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount(), 7);
    std::map<int, int> sheetOfRow;
    for (int k = 0; k < pdf->pageCount(); ++k) {
        for (const auto& word : pdf->words(k)) {
            if (word.text.empty() || word.text.find_first_not_of("0123456789") != std::string::npos) continue;
            const int row = std::stoi(word.text);
            EXPECT_EQ(sheetOfRow.count(row), 0u) << "row " << row << " shows twice";
            sheetOfRow[row] = k;
            // The row's text is in its middle: y = 100 row + 50 on the
            // page, less the slices before; never in the blank edge.
            EXPECT_NEAR(word.y + word.height / 2, 100.0 * row + 50 - 400.0 * k, 15) << "row " << row;
            EXPECT_LT(word.x + word.width, 320) << "row " << row;
        }
    }
    ASSERT_EQ(sheetOfRow.size(), 25u);
    for (const auto& [row, sheet] : sheetOfRow) {
        // Page k holds the rows at y in [400 k, 400 k + 400).
        EXPECT_EQ(sheet, row * 100 / 400) << "row " << row;
    }
}

// Sheet k holds exactly the strip k h .. k h + h of the page as the view
// lays it out (h the view's height, truncated): no row is kept whole across
// a cut, none is lost, and the blank edges stay blank. Rows of 100 or 250
// pixels whose text is one line as high as the row, in the web view of a
// phone's and of a tablet's web source.
TEST_F(RenderPDFTest, EverySheetHoldsItsStripOfThePageAndNoRowIsLost) {
    struct Case {
        const char* profile;
        double width, height;
        double rowHeight;
    };
    const Case cases[] = {
        {"phone480", 320, 372.1, 100},
        {"phone480", 320, 372.1, 250},
        {"phone568", 320, 460.1, 100},
        {"tablet", 768, 916.1, 100},
    };
    constexpr int kRows = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.profile << ", rows of " << c.rowHeight);
        makeView(platform::Rect::make(0, 0, c.width, c.height));
        ASSERT_TRUE(load("/rows?n=" + std::to_string(kRows) + "&h=" + std::to_string(int(c.rowHeight))));
        auto pdf = renderedSheets();
        ASSERT_TRUE(pdf);
        const double strip = std::floor(c.height);
        const double page = kRows * c.rowHeight;
        ASSERT_EQ(pdf->pageCount(), static_cast<int>(std::ceil(page / strip)));

        std::set<int> found;
        for (int k = 0; k < pdf->pageCount(); ++k) {
            EXPECT_NEAR(pdf->pageSize(k).width, c.width + 10, 0.5) << "sheet " << k;
            EXPECT_NEAR(pdf->pageSize(k).height, c.height + 10, 0.5) << "sheet " << k;
            for (const auto& word : pdf->words(k)) {
                if (word.text.empty() || word.text.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                const int row = std::stoi(word.text);
                // Where the word lies on the page as laid out: its line is
                // centred in its row.
                const double top = word.y + k * strip;
                EXPECT_NEAR(top + word.height / 2, row * c.rowHeight + c.rowHeight / 2, 2) << "row " << row;
                // On the sheet whose strip holds it; a word cut by the
                // strip's edge shows in part on both, and poppler tells it
                // on either.
                if (top < (k + 1) * strip && top + word.height > k * strip) found.insert(row);
            }
            // The strip is drawn, the edges are not: whatever lies below the
            // strip is the next sheet's.
            auto picture = pdf->renderPage(k, 1);
            ASSERT_TRUE(picture);
            const int w = picture->pixelWidth();
            const int h = picture->pixelHeight();
            const auto& px = picture->rgba();
            int inkInEdges = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (y < static_cast<int>(strip) + 1 && x < static_cast<int>(c.width) + 1) continue;
                    const auto i = (static_cast<std::size_t>(y) * w + x) * 4;
                    if (px[i] < 240 || px[i + 1] < 240 || px[i + 2] < 240) ++inkInEdges;
                }
            }
            EXPECT_EQ(inkInEdges, 0) << "sheet " << k;
        }
        for (int row = 0; row < kRows; ++row)
            EXPECT_TRUE(found.count(row)) << "row " << row << " is on no sheet";
    }
}

// A news page: a heading, a picture 1,200 pixels wide, paragraphs of long
// text around a table 1,400 pixels wide, and a last line that ends in
// "omega". Each paragraph begins with its number ("para3"). `bar` comes
// first in its body.
std::string newsPage(const std::string& viewport, int paragraphs, const std::string& bar = "") {
    const std::string meta = viewport.empty() ? "" : "<meta name='viewport' content='" + viewport + "'>";
    const std::string sentence =
        "The council met on Tuesday to discuss the new harbour plan, and the debate ran long into the "
        "evening "
        "as residents asked about parking, noise and the future of the old fish market. ";
    std::string body =
        bar +
        "<h1>Harbour plan debated</h1><img width='1200' height='400' src=\"data:image/svg+xml,"
        "%3Csvg xmlns='http://www.w3.org/2000/svg' width='1200' height='400'%3E%3Crect width='1200' "
        "height='400' fill='%2348c'/%3E%3C/svg%3E\">";
    for (int i = 1; i <= paragraphs; ++i) {
        body += "<p>para" + std::to_string(i) + " " + sentence + sentence + sentence + "</p>";
        if (i == paragraphs / 2) {
            body += "<table style='width:1400px;border-collapse:collapse'>";
            for (int r = 0; r < 6; ++r) {
                body += "<tr>";
                for (int c = 0; c < 8; ++c) body += "<td style='border:1px solid #888'>cell</td>";
                body += "</tr>";
            }
            body += "</table>";
        }
    }
    return "<!DOCTYPE html><html><head><meta charset='utf-8'>" + meta +
           "<style>body{font:16px sans-serif;margin:8px}</style></head><body>" + body +
           "<p>The last line of the page ends in omega</p></body></html>";
}

// The web view of a phone's and of a tablet's web source, turned both ways.
struct ViewProfile {
    const char* name;
    double width, height;
};
constexpr ViewProfile kTurnedProfiles[] = {
    {"phone480", 320, 372.1},
    {"tablet", 768, 916.1},
    {"tablet landscape", 1024, 660.1},
};

// Whether sheet `k` holds anything dark within its strip.
bool sheetHasInk(const PdfDocument& pdf, int k) {
    auto picture = pdf.renderPage(k, 0.5);
    if (!picture) return false;
    const auto& px = picture->rgba();
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        if (px[i] < 160 || px[i + 1] < 160 || px[i + 2] < 160) return true;
    }
    return false;
}

// A page laid out narrower on the screen than its widest content prints
// with its lines as wide as that content, shorter than the view shows it:
// its sheets end with the print. None is blank, the last holds the page's
// last line, and every paragraph is on one: in the web view of a phone's
// and of a tablet's web source, turned both ways.
TEST_F(RenderPDFTest, AWidePageWithLongTextPrintsWholeAndEndsOnItsLastSheet) {
    // Made for the device's width, a fixed layout narrower than the
    // content, and no viewport line (a 980-pixel layout); short and long.
    const std::string viewports[] = {"width=device-width, initial-scale=1", "width=980", ""};
    const int lengths[] = {3, 9, 20};
    PageServer pages;
    const auto pathOf = [](std::size_t viewport, int paragraphs) {
        return "/news" + std::to_string(viewport) + "-" + std::to_string(paragraphs);
    };
    for (std::size_t v = 0; v < std::size(viewports); ++v) {
        for (const int paragraphs : lengths)
            pages.page(pathOf(v, paragraphs), newsPage(viewports[v], paragraphs));
    }
    for (const auto& profile : kTurnedProfiles) {
        for (std::size_t v = 0; v < std::size(viewports); ++v) {
            for (const int paragraphs : lengths) {
                SCOPED_TRACE(::testing::Message() << profile.name << ", viewport \"" << viewports[v] << "\", "
                                                  << paragraphs << " paragraphs");
                makeView(platform::Rect::make(0, 0, profile.width, profile.height));
                ASSERT_TRUE(loadAddress(pages.url(pathOf(v, paragraphs))));
                auto pdf = renderedSheets();
                ASSERT_TRUE(pdf);
                ASSERT_GT(pdf->pageCount(), 0);
                std::set<std::string> words;
                for (int k = 0; k < pdf->pageCount(); ++k) {
                    EXPECT_TRUE(sheetHasInk(*pdf, k)) << "sheet " << k << " of " << pdf->pageCount();
                    for (const auto& word : pdf->words(k)) words.insert(word.text);
                }
                bool endsOnLast = false;
                for (const auto& word : pdf->words(pdf->pageCount() - 1))
                    endsOnLast = endsOnLast || word.text == "omega";
                EXPECT_TRUE(endsOnLast)
                    << "the page's last line is on the last of " << pdf->pageCount() << " sheets";
                for (int i = 1; i <= paragraphs; ++i)
                    EXPECT_TRUE(words.count("para" + std::to_string(i)))
                        << "paragraph " << i << " is on no sheet";
            }
        }
    }
}

// The bars a page keeps on its screen, each of one word, "barword": pinned
// to the screen's foot as a cookie notice is, pinned to its top, and sticky
// at the top of the page's flow. Where each prints: on the first or the
// last sheet.
struct PageBar {
    const char* name;
    const char* html;
    bool pinned;
    bool onLastSheet;
};
constexpr PageBar kPageBars[] = {
    {"fixed footer",
     "<div style='position:fixed;bottom:0;left:0;right:0;height:60px;background:#c22;color:#fff;"
     "transition:opacity 2s'>barword</div>",
     true, true},
    {"fixed header",
     "<div style='position:fixed;top:0;left:0;right:0;height:50px;background:#22c;color:#fff'>barword</div>",
     true, false},
    {"sticky bar", "<div style='position:sticky;top:0;height:40px;background:#2a2;color:#fff'>barword</div>",
     false, false},
};

// A bar the page keeps on its screen adds no sheet: the wide page with long
// text, which prints shorter than the view lays it out, prints with it on
// as many sheets as without it (a sticky bar takes its place in the flow),
// each holding some of the page besides the bar, the bar on one, and the
// page's last line on the last. In the web view of a phone's and of a
// tablet's web source, turned both ways.
TEST_F(RenderPDFTest, ABarThePageKeepsOnItsScreenAddsNoSheet) {
    const std::string viewport = "width=device-width, initial-scale=1";
    constexpr int kParagraphs = 9;
    PageServer pages;
    pages.page("/bare", newsPage(viewport, kParagraphs));
    for (std::size_t b = 0; b < std::size(kPageBars); ++b)
        pages.page("/bar" + std::to_string(b), newsPage(viewport, kParagraphs, kPageBars[b].html));
    for (const auto& profile : kTurnedProfiles) {
        SCOPED_TRACE(profile.name);
        makeView(platform::Rect::make(0, 0, profile.width, profile.height));
        ASSERT_TRUE(loadAddress(pages.url("/bare")));
        auto bare = renderedSheets();
        ASSERT_TRUE(bare);
        for (std::size_t b = 0; b < std::size(kPageBars); ++b) {
            const auto& bar = kPageBars[b];
            SCOPED_TRACE(bar.name);
            makeView(platform::Rect::make(0, 0, profile.width, profile.height));
            ASSERT_TRUE(loadAddress(pages.url("/bar" + std::to_string(b))));
            auto pdf = renderedSheets();
            ASSERT_TRUE(pdf);
            const int count = pdf->pageCount();
            ASSERT_GT(count, 0);
            if (bar.pinned) {
                EXPECT_EQ(count, bare->pageCount()) << "as many sheets as without the bar";
            }
            std::vector<int> barSheets;
            for (int k = 0; k < count; ++k) {
                bool page = false;
                bool barShown = false;
                for (const auto& word : pdf->words(k)) {
                    barShown = barShown || word.text == "barword";
                    page = page || word.text != "barword";
                }
                EXPECT_TRUE(page) << "sheet " << k << " of " << count << " holds nothing of the page";
                if (barShown) barSheets.push_back(k);
            }
            EXPECT_EQ(barSheets, std::vector<int>{bar.onLastSheet ? count - 1 : 0})
                << "the sheets of the bar";
            bool endsOnLast = false;
            for (const auto& word : pdf->words(count - 1)) endsOnLast = endsOnLast || word.text == "omega";
            EXPECT_TRUE(endsOnLast) << "the page's last line is on the last of " << count << " sheets";
        }
    }
}

// A page with a bar pinned to its screen's foot ("barword", red with white
// text) whose flow is blocks 1,000 pixels high, each taller than any view's
// strip and edged dark down its left side, over a last line that ends in
// "omega". Its script changes the flow while it prints: `change` runs at
// each print (the browser's `beforeprint`, which comes before the print is
// laid out), or every 100 ms from the first print on.
std::string changingPage(int blocks, const std::string& change, bool everyTenthSecond) {
    std::string body;
    for (int i = 1; i <= blocks; ++i) body += "<div class='block'>block" + std::to_string(i) + "</div>";
    const std::string run =
        everyTenthSecond
            ? "let started = false; addEventListener('beforeprint', () => { if (started) return; "
              "started = true; let left = 10; const timer = setInterval(() => { change(); "
              "if (--left === 0) clearInterval(timer); }, 100); });"
            : "addEventListener('beforeprint', change);";
    return "<!DOCTYPE html><html><head><meta charset='utf-8'>"
           "<meta name='viewport' content='width=device-width, initial-scale=1'><style>"
           "body{font:16px sans-serif;margin:8px} .block{height:1000px;border-left:6px solid #000}"
           "</style></head><body>"
           "<div style='position:fixed;bottom:0;left:0;right:0;height:60px;background:#c22;color:#fff'>"
           "barword</div><div id='flow'>" +
           body +
           "</div><p id='last'>The last line of the page ends in omega</p><script>"
           "let made = " +
           std::to_string(blocks) + "; const flow = document.getElementById('flow'); const change = () => {" +
           change + "}; " + run + "</script></body></html>";
}

// Whether sheet `k` shows some of the page's flowing content: its text or
// the blocks' dark edge, not covered (the bar is red, its text white).
bool sheetShowsThePage(const PdfDocument& pdf, int k) {
    auto picture = pdf.renderPage(k, 0.5);
    if (!picture) return false;
    const auto& px = picture->rgba();
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        if (px[i] < 100 && px[i + 1] < 100 && px[i + 2] < 100) return true;
    }
    return false;
}

// Rows of the bar's red in the lowest `rows` rows of sheet `k`'s strip, at
// a pixel a point.
int redRowsAtTheFoot(const PdfDocument& pdf, int k, int strip, int rows) {
    auto picture = pdf.renderPage(k, 1);
    if (!picture) return 0;
    const auto& px = picture->rgba();
    const int w = picture->pixelWidth();
    int red = 0;
    for (int y = std::max(0, strip - rows); y < std::min(strip, picture->pixelHeight()); ++y) {
        const auto i = (static_cast<std::size_t>(y) * w + w / 2) * 4;
        if (px[i] > 160 && px[i + 1] < 80 && px[i + 2] < 80) ++red;
    }
    return red;
}

// A page with a pinned bar that grows or shrinks while it is printed (a
// block put above its last line or taken away at each print, or put there
// every 100 ms) prints its flow whole as it was printed: the last line on
// the last sheet, every block up to the last printed on a sheet, no sheet
// without the page's flow, and the bar once, at the foot of the last sheet.
// In the web view of a phone's and of a tablet's web source.
TEST_F(RenderPDFTest, APageThatChangesWhilePrintedKeepsItsEndAndHasNoBlankSheet) {
    struct Case {
        const char* name;
        int blocks;
        const char* change;
        bool everyTenthSecond;
    };
    const std::string grow =
        "const block = document.createElement('div'); block.className = 'block'; "
        "block.textContent = 'block' + (++made); flow.appendChild(block);";
    const std::string shrink = "if (flow.lastElementChild) { flow.lastElementChild.remove(); --made; }";
    const Case cases[] = {
        {"a block put above the last line at each print", 3, grow.c_str(), false},
        {"a block taken away at each print", 5, shrink.c_str(), false},
        {"a block put above the last line every 100 ms", 3, grow.c_str(), true},
    };
    const ViewProfile profiles[] = {kTurnedProfiles[0], kTurnedProfiles[1]};
    PageServer pages;
    for (std::size_t c = 0; c < std::size(cases); ++c)
        pages.page("/changing" + std::to_string(c),
                   changingPage(cases[c].blocks, cases[c].change, cases[c].everyTenthSecond));
    for (const auto& profile : profiles) {
        for (std::size_t c = 0; c < std::size(cases); ++c) {
            SCOPED_TRACE(::testing::Message() << profile.name << ", " << cases[c].name);
            makeView(platform::Rect::make(0, 0, profile.width, profile.height));
            ASSERT_TRUE(loadAddress(pages.url("/changing" + std::to_string(c))));
            auto pdf = renderedSheets();
            ASSERT_TRUE(pdf);
            const int count = pdf->pageCount();
            ASSERT_GT(count, 0);
            std::set<int> blocks;
            std::vector<int> barSheets;
            for (int k = 0; k < count; ++k) {
                EXPECT_TRUE(sheetShowsThePage(*pdf, k)) << "sheet " << k << " of " << count << " is blank";
                for (const auto& word : pdf->words(k)) {
                    if (word.text == "barword" && (barSheets.empty() || barSheets.back() != k))
                        barSheets.push_back(k);
                    if (word.text.rfind("block", 0) == 0 && word.text.size() > 5)
                        blocks.insert(std::stoi(word.text.substr(5)));
                }
            }
            bool endsOnLast = false;
            for (const auto& word : pdf->words(count - 1)) endsOnLast = endsOnLast || word.text == "omega";
            EXPECT_TRUE(endsOnLast) << "the page's last line is on the last of " << count << " sheets";
            ASSERT_FALSE(blocks.empty());
            EXPECT_EQ(static_cast<int>(blocks.size()), *blocks.rbegin()) << "a block before the last is lost";
            EXPECT_EQ(barSheets, std::vector<int>{count - 1}) << "the sheets of the bar";
            EXPECT_GT(redRowsAtTheFoot(*pdf, count - 1, static_cast<int>(profile.height), 60), 40)
                << "the bar is drawn at the last sheet's foot";
        }
    }
}

// Pixels of the view's picture of its page that are not near white.
int inkOf(platform::WebView& view) {
    auto image = currentPageImage(view);
    if (!image) return -1;
    int ink = 0;
    const auto& px = image->rgba();
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        if (px[i] < 128 && px[i + 1] < 128 && px[i + 2] < 128) ++ink;
    }
    return ink;
}

TEST_F(RenderPDFTest, TheViewStillShowsItsPageAfterARun) {
    ASSERT_TRUE(load("/rows?n=25&h=100"));
    const int before = inkOf(*view);
    ASSERT_GT(before, 0) << "the rows' text shows";
    ASSERT_TRUE(renderer->renderPDFStart());
    // The screen keeps drawing the view while the browser prints.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] {
            inkOf(*view);
            return recorder->outcomes() > 0;
        },
        kRenderLimit));
    EXPECT_NEAR(inkOf(*view), before, before / 10);
    // As the screen draws it: nothing of the view covers the page.
    EXPECT_FALSE(view->scrollView()->backgroundColor()) << "the scroll view lies over the page's picture";
}

// The page's bar is printed without being seen to go: after the run the
// page has it as before, with no fade of its own under way, and the view
// draws it.
TEST_F(RenderPDFTest, ThePageShowsItsPinnedBarAgainAfterARun) {
    PageServer pages;
    pages.page("/bar", newsPage("width=device-width, initial-scale=1", 3, kPageBars[0].html));
    ASSERT_TRUE(loadAddress(pages.url("/bar")));
    const std::string look =
        "(() => { const bar = [...document.querySelectorAll('div')].find((d) => d.textContent === "
        "'barword'); return getComputedStyle(bar).opacity + ' ' + document.getAnimations().length + ' ' + "
        "bar.style.cssText; })()";
    const auto before = view->stringByEvaluatingJavaScriptFromString(look);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->substr(0, 4), "1 0 ");
    ASSERT_TRUE(renderedSheets());
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString(look), before);
    // The bar's red at the foot of the view's picture.
    auto image = currentPageImage(*view);
    ASSERT_TRUE(image);
    int red = 0;
    const auto& px = image->rgba();
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        if (px[i] > 160 && px[i + 1] < 80 && px[i + 2] < 80) ++red;
    }
    EXPECT_GT(red, image->pixelWidth() * 10) << "the bar is drawn";
}

TEST_F(RenderPDFTest, OneRunAtATimeAndAnotherAfterIt) {
    ASSERT_TRUE(load("/block?h=2500"));
    ASSERT_TRUE(renderer->renderPDFStart());
    EXPECT_FALSE(renderer->renderPDFStart()) << "a second start during a run";
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(recorder->outcomes(), 1);
    ASSERT_TRUE(renderer->renderPDFStart()) << "a new run after the first ended";
    ASSERT_TRUE(waitForOutcome(2));
    ASSERT_EQ(recorder->finished.size(), 2u);
    EXPECT_NE(recorder->finished[0], recorder->finished[1]) << "each run has its own job folder";
    EXPECT_TRUE(std::filesystem::exists(recorder->finished[0]));
    // Settle: nothing further is reported.
    platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
    EXPECT_EQ(recorder->outcomes(), 2);
}

TEST_F(RenderPDFTest, NothingToPrintFailsWithoutAJobFolder) {
    // A renderer without a view refuses the start.
    RenderPDF bare;
    EXPECT_FALSE(bare.renderPDFStart());

    // A view that shows no page has no content: the run fails at once.
    const auto before = renderJobFolders();
    ASSERT_TRUE(renderer->renderPDFStart());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(recorder->failed, 1);
    EXPECT_TRUE(recorder->finished.empty());
    EXPECT_EQ(renderJobFolders(), before);
    EXPECT_FALSE(renderer->isRunning());
    EXPECT_TRUE(recorder->onMain);

    // A view under one point high refuses the start: its sheets would hold
    // nothing.
    makeView(platform::Rect::make(0, 0, 320, 0.5));
    ASSERT_TRUE(load("/block?h=2500"));
    EXPECT_FALSE(renderer->renderPDFStart());
    EXPECT_FALSE(renderer->isRunning());
}

TEST_F(RenderPDFTest, AFileThatCannotBeMadeFailsAndLeavesNothing) {
    ASSERT_TRUE(load("/block?h=800"));
    // No job folder can be made while Print is a file.
    const auto print = JobFolders::printFolder();
    std::filesystem::remove_all(print);
    { std::ofstream(print) << "not a folder"; }
    ASSERT_TRUE(renderer->renderPDFStart());
    const bool ended = waitForOutcome();
    EXPECT_TRUE(std::filesystem::is_regular_file(print)) << "nothing was written in its place";
    std::filesystem::remove(print);
    std::filesystem::create_directories(print);
    ASSERT_TRUE(ended);
    EXPECT_EQ(recorder->failed, 1);
    EXPECT_TRUE(recorder->finished.empty());
}

TEST_F(RenderPDFTest, ABrowserThatIsGoneFailsAndLeavesNothing) {
    ASSERT_TRUE(load("/block?h=800"));
    platform::WebBrowser::shared().shutDown();
    const auto before = renderJobFolders();
    ASSERT_TRUE(renderer->renderPDFStart());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(recorder->failed, 1);
    EXPECT_TRUE(recorder->finished.empty());
    EXPECT_EQ(renderJobFolders(), before);
}

TEST_F(RenderPDFTest, TheDelegateIsNotKeptAlive) {
    ASSERT_TRUE(load("/block?h=800"));
    std::weak_ptr<RenderRecorder> weak = recorder;
    ASSERT_TRUE(renderer->renderPDFStart());
    recorder.reset();
    EXPECT_TRUE(weak.expired()) << "the renderer holds its delegate weakly";
    // The run still ends, telling no one.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !renderer->isRunning(); }, kRenderLimit));
}

}  // namespace
}  // namespace lumora::test
