#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Platform/Pdf/PdfDocument.h"
#include "Platform/Pdf/PdfSheetCutter.h"
#include "tests/support/TempDir.h"

namespace {

using platform::PdfDocument;
using platform::PdfSheetCutter;

// Sheets as the web page renderer cuts them: 330 x 410 points, each showing
// a strip 320 wide and 400 high; rows of 100 points, four to a strip.
constexpr double kPrintRow = 100;
constexpr int kRowsPerStrip = 4;

// How a tall print is written: its tall pages and rows, and the forms a PDF
// writer may choose for the same drawing.
struct TallPrint {
    std::vector<int> rowsPerPage;
    double slack = 0;
    // Paper below the last tall page's rows, as a browser leaves below a
    // page that printed shorter than its paper.
    double paperBelow = 0;
    // The page's ground: grey all over its paper, not white.
    bool grey = false;
    // The file ends in a cross-reference stream rather than a table.
    bool xrefStream = false;
    // A tag tree in the catalog, the page pointing into it.
    bool tagged = false;
    // The box and the resources on the page tree's root, not on the page.
    bool inherited = false;
    // The page's drawing in two streams.
    bool contentsInParts = false;
    bool finalNewline = true;
    // A red bar 20 points high across the foot of the last tall page's
    // paper, where a browser prints an element pinned to the screen's foot.
    bool footBar = false;
    // The rows drawn: a print of what lies over another draws none.
    bool rowsDrawn = true;
};

// Row g of the whole print: a 3-point black rule across the page's whole
// width at its top edge, so that a sheet's blank edges would show the next
// strip's first rule or the page's right edge if nothing clipped them, and
// its number in the middle of the row.
std::string rowsDrawing(int first, int count, double height, bool rules, bool numbers) {
    std::string drawing;
    for (int i = 0; i < count; ++i) {
        const double top = height - kPrintRow * i;
        if (rules) drawing += "0 0 0 rg 0 " + std::to_string(top - 3) + " 330 3 re f\n";
        if (numbers)
            drawing += "BT /F1 12 Tf 20 " + std::to_string(top - kPrintRow / 2 - 4) + " Td (" +
                       std::to_string(first + i) + ") Tj ET\n";
    }
    return drawing;
}

// Writes the print's objects in order, then its cross-reference section.
std::filesystem::path writeTallPrint(const std::filesystem::path& folder, const TallPrint& print) {
    std::vector<std::string> objects;  // object n is objects[n - 1]
    auto add = [&](std::string body) {
        objects.push_back(std::move(body));
        return static_cast<int>(objects.size());
    };
    auto ref = [](int id) { return std::to_string(id) + " 0 R"; };
    auto stream = [](const std::string& data) {
        return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const int catalog = add("");
    const int pages = add("");
    const int font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string resources = "<< /Font << /F1 " + ref(font) + " >> >>";
    std::vector<int> pageIds;
    int first = 0;
    for (std::size_t p = 0; p < print.rowsPerPage.size(); ++p) {
        const int rows = print.rowsPerPage[p];
        const bool last = p + 1 == print.rowsPerPage.size();
        const double height = rows * kPrintRow + (last ? print.paperBelow : 0) + print.slack;
        std::string ground =
            print.grey ? "0.9 g 0 0 330 " + std::to_string(height) + " re f\n" : std::string();
        if (last && print.footBar) ground += "1 0 0 rg 0 0 330 20 re f\n";
        std::string contents;
        if (!print.rowsDrawn) {
            contents = ref(add(stream(ground)));
        } else if (print.contentsInParts) {
            contents = "[" + ref(add(stream(ground + rowsDrawing(first, rows, height, true, false)))) + " " +
                       ref(add(stream(rowsDrawing(first, rows, height, false, true)))) + "]";
        } else {
            contents = ref(add(stream(ground + rowsDrawing(first, rows, height, true, true))));
        }
        std::string page = "<< /Type /Page /Parent " + ref(pages) + " /Contents " + contents;
        if (!print.inherited)
            page += " /MediaBox [0 0 330 " + std::to_string(height) + "] /Resources " + resources;
        if (print.tagged) page += " /StructParents 0";
        pageIds.push_back(add(page + " >>"));
        first += rows;
    }
    std::string kids;
    for (const int id : pageIds) kids += " " + ref(id);
    objects[pages - 1] = "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(pageIds.size());
    if (print.inherited)
        objects[pages - 1] +=
            " /MediaBox [0 0 330 " +
            std::to_string(print.rowsPerPage.front() * kPrintRow + print.paperBelow + print.slack) +
            "] /Resources " + resources;
    objects[pages - 1] += " >>";
    objects[catalog - 1] = "<< /Type /Catalog /Pages " + ref(pages);
    if (print.tagged) {
        const int root = add("");
        const int element =
            add("<< /Type /StructElem /S /P /P " + ref(root) + " /Pg " + ref(pageIds.front()) + " /K 0 >>");
        objects[root - 1] = "<< /Type /StructTreeRoot /K " + ref(element) + " >>";
        objects[catalog - 1] += " /StructTreeRoot " + ref(root) + " /MarkInfo << /Marked true >>";
    }
    objects[catalog - 1] += " >>";

    std::string file = "%PDF-1.5\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t table = file.size();
    const std::size_t size = objects.size() + 1;
    if (print.xrefStream) {
        // Entries of 1 + 4 + 2 bytes: the free head, then every object
        // (the stream itself, last, included).
        offsets.push_back(table);
        std::string entries;
        auto entry = [&](int type, std::size_t field, int second) {
            entries += static_cast<char>(type);
            for (int shift = 24; shift >= 0; shift -= 8)
                entries += static_cast<char>((field >> shift) & 0xFF);
            entries += static_cast<char>((second >> 8) & 0xFF);
            entries += static_cast<char>(second & 0xFF);
        };
        entry(0, 0, 0xFFFF);
        for (const auto offset : offsets) entry(1, offset, 0);
        file += std::to_string(size) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size + 1) +
                " /W [1 4 2] /Root " + ref(catalog) + " /Length " + std::to_string(entries.size()) +
                " >>\nstream\n" + entries + "\nendstream\nendobj\n";
    } else {
        file += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f\r\n";
        for (const auto offset : offsets) {
            char line[24];
            std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", offset);
            file += line;
        }
        file += "trailer\n<< /Size " + std::to_string(size) + " /Root " + ref(catalog) + " >>\n";
    }
    file += "startxref\n" + std::to_string(table) + "\n%%EOF";
    if (print.finalNewline) file += "\n";
    const auto path = folder / "tall.pdf";
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

std::string printedText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The dictionary of the catalog that the file's last trailer names.
std::string lastCatalog(const std::string& file) {
    const auto trailer = file.rfind("trailer");
    std::smatch root;
    const std::string rest = file.substr(trailer);
    if (trailer == std::string::npos || !std::regex_search(rest, root, std::regex(R"(/Root (\d+) (\d+) R)")))
        return {};
    const auto at = file.rfind("\n" + root[1].str() + " " + root[2].str() + " obj");
    if (at == std::string::npos) return {};
    return file.substr(at, file.find("endobj", at) - at);
}

// Sheets cut from tall prints written in the forms a PDF writer may choose:
// each sheet holds its strip's rows where the strip has them, the blank
// edges stay blank, nothing of the tall pages' tag tree is left in the
// catalog, and the count is the sheets made. The paper below the print's
// end on its last tall page makes no sheet: every sheet holds some of it,
// and all of it is on them. Strips the caller counted are cut from the
// first tall page's top, whatever the paper below them holds, as far as the
// tall pages hold them.
TEST(PdfSheetCutterTest, EverySheetShowsItsStripOfTheTallPrint) {
    struct Case {
        const char* name;
        TallPrint print;
        PdfSheetCutter::Sheets sheets;
        int made;
    };
    // Sheets of tall pages of three strips; and with the paper's slack
    // below them, as the renderer prints a page that fits on one.
    const PdfSheetCutter::Sheets oneTall{330, 410, 400, 320, 2};
    const PdfSheetCutter::Sheets tallPages{330, 410, 400, 320, 0};
    const auto counted = [](PdfSheetCutter::Sheets sheets, int strips) {
        sheets.strips = strips;
        return sheets;
    };
    const Case cases[] = {
        {"one tall page", {{12}, 2}, oneTall, 3},
        {"ending in a cross-reference stream", {{12}, 2, 0, false, true}, oneTall, 3},
        {"tagged", {{12}, 2, 0, false, false, true}, oneTall, 3},
        {"box and resources inherited, drawing in parts, no final newline",
         {{12}, 2, 0, false, false, false, true, true, false},
         oneTall,
         3},
        // The print ends in the second of three strips of its paper.
        {"one tall page printed shorter than its paper", {{6}, 2, 600}, oneTall, 2},
        {"the same on a grey ground", {{6}, 2, 600, true}, oneTall, 2},
        {"the same ending in a cross-reference stream", {{6}, 2, 600, false, true}, oneTall, 2},
        {"two tall pages", {{12, 12}}, tallPages, 6},
        {"two tall pages, the print ending in the second's second strip", {{12, 8}, 0, 400}, tallPages, 5},
        {"two tall pages, the second all paper", {{12, 0}, 0, 1200}, tallPages, 3},
        {"a bar at the paper's foot, below the strips counted",
         {{6}, 2, 600, false, false, false, false, false, true, true},
         counted(oneTall, 2),
         2},
        {"a count past the paper", {{12}, 2}, counted(oneTall, 5), 3},
        {"two tall pages, counted into the second", {{12, 8}, 0, 400}, counted(tallPages, 4), 4},
        {"two tall pages, counted within the first", {{12, 8}, 0, 400}, counted(tallPages, 2), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lumora::test::TempDir dir;
        const auto tall = writeTallPrint(dir.path(), c.print);
        ASSERT_TRUE(PdfDocument::open(tall)) << "the fixture is a PDF";
        const auto out = dir.path() / "output.pdf";
        const auto cut = PdfSheetCutter::cut(tall, out, c.sheets);
        ASSERT_TRUE(std::holds_alternative<int>(cut))
            << platform::describeError(std::get<platform::Error>(cut));
        EXPECT_EQ(std::get<int>(cut), c.made);
        auto pdf = PdfDocument::open(out);
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->pageCount(), c.made);

        std::set<int> rowsSeen;
        for (int k = 0; k < pdf->pageCount(); ++k) {
            EXPECT_NEAR(pdf->pageSize(k).width, 330, 0.01) << "sheet " << k;
            EXPECT_NEAR(pdf->pageSize(k).height, 410, 0.01) << "sheet " << k;
            for (const auto& word : pdf->words(k)) {
                const int row = std::stoi(word.text);
                EXPECT_EQ(row / kRowsPerStrip, k) << "row " << row << " on sheet " << k;
                EXPECT_NEAR(word.y + word.height / 2, kPrintRow * (row % kRowsPerStrip) + kPrintRow / 2, 8)
                    << "row " << row;
                rowsSeen.insert(row);
            }
            auto picture = pdf->renderPage(k, 1);
            ASSERT_TRUE(picture);
            const auto& px = picture->rgba();
            int inkInEdges = 0;
            int inkInStrip = 0;
            for (int y = 0; y < picture->pixelHeight(); ++y) {
                for (int x = 0; x < picture->pixelWidth(); ++x) {
                    const auto i = (static_cast<std::size_t>(y) * picture->pixelWidth() + x) * 4;
                    if (px[i] > 128) continue;
                    // A pixel at the strip's edge may take a shade of it.
                    if (y < 400 && x < 320)
                        ++inkInStrip;
                    else if (y > 400 || x > 320)
                        ++inkInEdges;
                }
            }
            EXPECT_EQ(inkInEdges, 0) << "sheet " << k;
            EXPECT_GT(inkInStrip, 0) << "sheet " << k;
        }
        int rows = 0;
        for (const int n : c.print.rowsPerPage) rows += n;
        EXPECT_EQ(static_cast<int>(rowsSeen.size()), std::min(rows, c.made * kRowsPerStrip))
            << "every row of the print on the strips cut";
        const auto catalog = lastCatalog(printedText(out));
        ASSERT_FALSE(catalog.empty());
        EXPECT_EQ(catalog.find("/StructTreeRoot"), std::string::npos) << catalog;
        EXPECT_FALSE(std::filesystem::exists(out.string() + ".cut")) << "no temporary file is left";
    }
}

// The strips a print's drawing fills, as a cut finds them on its own: a
// bar at the paper's foot is drawing too, so a page's end is measured on a
// print without it.
TEST(PdfSheetCutterTest, StripsDrawnCountsTheStripsACutKeeps) {
    const PdfSheetCutter::Sheets oneTall{330, 410, 400, 320, 2};
    const PdfSheetCutter::Sheets tallPages{330, 410, 400, 320, 0};
    TallPrint barBelow{{6}, 2, 600};
    barBelow.footBar = true;
    struct Case {
        const char* name;
        TallPrint print;
        PdfSheetCutter::Sheets sheets;
        int strips;
    };
    const Case cases[] = {
        {"one tall page", {{12}, 2}, oneTall, 3},
        {"printed shorter than its paper", {{6}, 2, 600}, oneTall, 2},
        {"the same on a grey ground", {{6}, 2, 600, true}, oneTall, 2},
        {"a bar at the paper's foot", barBelow, oneTall, 3},
        {"two tall pages, ending in the second's second strip", {{12, 8}, 0, 400}, tallPages, 5},
        {"two tall pages, the second all paper", {{12, 0}, 0, 1200}, tallPages, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lumora::test::TempDir dir;
        const auto tall = writeTallPrint(dir.path(), c.print);
        const auto strips = PdfSheetCutter::stripsDrawn(tall, c.sheets);
        ASSERT_TRUE(std::holds_alternative<int>(strips));
        EXPECT_EQ(std::get<int>(strips), c.strips);
        const auto cut = PdfSheetCutter::cut(tall, dir.path() / "output.pdf", c.sheets);
        ASSERT_TRUE(std::holds_alternative<int>(cut));
        EXPECT_EQ(std::get<int>(cut), c.strips) << "as many as the cut makes";
    }
    lumora::test::TempDir dir;
    const auto notPdf = dir.path() / "notes.pdf";
    std::ofstream(notPdf) << "not a pdf at all";
    EXPECT_TRUE(std::holds_alternative<platform::Error>(PdfSheetCutter::stripsDrawn(notPdf, oneTall)));
}

// A print laid over another (as the elements a page pins to its screen are
// printed alone over the page's flowing content) lies over it strip for
// strip, however each is made of tall pages: a bar at the foot of the print
// over's last strip is at the foot of that strip's sheet and on no other,
// and the print below shows wherever the print over draws nothing.
TEST(PdfSheetCutterTest, APrintLaidOverAnotherLiesOverItStripForStrip) {
    const PdfSheetCutter::Sheets oneTall{330, 410, 400, 320, 2};
    const PdfSheetCutter::Sheets tallPages{330, 410, 400, 320, 0};
    const auto over = [](std::vector<int> rowsPerPage, double slack, double paperBelow) {
        TallPrint print{std::move(rowsPerPage), slack, paperBelow};
        print.footBar = true;
        print.rowsDrawn = false;
        return print;
    };
    const auto counted = [](PdfSheetCutter::Sheets sheets, int strips) {
        sheets.strips = strips;
        return sheets;
    };
    struct Case {
        const char* name;
        TallPrint below;
        TallPrint over;
        PdfSheetCutter::Sheets sheets;
        int barSheet;
    };
    const Case cases[] = {
        {"one tall page over a longer one", {{12}, 2}, over({8}, 2, 0), counted(oneTall, 3), 1},
        {"pages of a strip over one tall page", {{12}, 2}, over({4, 4, 4}, 0, 0), counted(oneTall, 3), 2},
        {"one tall page over pages of a strip", {{4, 4, 4}}, over({12}, 2, 0), counted(tallPages, 3), 2},
        {"two tall pages over two", {{12, 8}, 0, 400}, over({12, 8}, 0, 400), counted(tallPages, 6), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lumora::test::TempDir belowDir;
        lumora::test::TempDir overDir;
        const auto tall = writeTallPrint(belowDir.path(), c.below);
        const auto top = writeTallPrint(overDir.path(), c.over);
        const auto laid = PdfSheetCutter::layOver(tall, top, c.sheets);
        ASSERT_FALSE(laid) << platform::describeError(*laid);
        const auto out = belowDir.path() / "output.pdf";
        const auto cut = PdfSheetCutter::cut(tall, out, c.sheets);
        ASSERT_TRUE(std::holds_alternative<int>(cut))
            << platform::describeError(std::get<platform::Error>(cut));
        auto pdf = PdfDocument::open(out);
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->pageCount(), c.sheets.strips);
        std::set<int> rowsSeen;
        for (int k = 0; k < pdf->pageCount(); ++k) {
            for (const auto& word : pdf->words(k)) {
                const int row = std::stoi(word.text);
                EXPECT_EQ(row / kRowsPerStrip, k) << "row " << row << " on sheet " << k;
                rowsSeen.insert(row);
            }
            auto picture = pdf->renderPage(k, 1);
            ASSERT_TRUE(picture);
            const auto& px = picture->rgba();
            int redAtFoot = 0;
            int redElsewhere = 0;
            int black = 0;
            for (int y = 0; y < picture->pixelHeight(); ++y) {
                for (int x = 0; x < picture->pixelWidth(); ++x) {
                    const auto i = (static_cast<std::size_t>(y) * picture->pixelWidth() + x) * 4;
                    const bool red = px[i] > 200 && px[i + 1] < 60 && px[i + 2] < 60;
                    if (red && y >= 379 && y < 401)
                        ++redAtFoot;
                    else if (red)
                        ++redElsewhere;
                    if (px[i] < 60 && px[i + 1] < 60 && px[i + 2] < 60) ++black;
                }
            }
            EXPECT_EQ(redAtFoot > 300 * 18, k == c.barSheet) << "the bar at the foot of sheet " << k;
            EXPECT_EQ(redElsewhere, 0) << "sheet " << k;
            const int rowsBelow = std::accumulate(c.below.rowsPerPage.begin(), c.below.rowsPerPage.end(), 0);
            if (k * kRowsPerStrip < rowsBelow) {
                EXPECT_GT(black, 0) << "the print below shows on sheet " << k;
            }
        }
        const int rowsBelow = std::accumulate(c.below.rowsPerPage.begin(), c.below.rowsPerPage.end(), 0);
        EXPECT_EQ(static_cast<int>(rowsSeen.size()), rowsBelow) << "every row below on its sheet";
        EXPECT_FALSE(std::filesystem::exists(tall.string() + ".laid")) << "no temporary file is left";
    }
    // Either print unreadable: nothing laid, the print below as it was.
    lumora::test::TempDir dir;
    const auto tall = writeTallPrint(dir.path(), {{12}, 2});
    const auto before = printedText(tall);
    const auto notPdf = dir.path() / "notes.pdf";
    std::ofstream(notPdf) << "not a pdf at all";
    EXPECT_TRUE(PdfSheetCutter::layOver(tall, notPdf, counted(oneTall, 3)));
    EXPECT_TRUE(PdfSheetCutter::layOver(notPdf, tall, counted(oneTall, 3)));
    EXPECT_EQ(printedText(tall), before);
}

TEST(PdfSheetCutterTest, WhatCannotBeCutLeavesNoFile) {
    lumora::test::TempDir dir;
    const PdfSheetCutter::Sheets sheets{330, 410, 400, 320, 2};
    const auto out = dir.path() / "output.pdf";
    const auto notPdf = dir.path() / "notes.pdf";
    std::ofstream(notPdf) << "not a pdf at all";
    const auto tall = writeTallPrint(dir.path(), {{12}, 2});
    struct Case {
        const char* name;
        std::filesystem::path tall;
        std::filesystem::path out;
        PdfSheetCutter::Sheets sheets;
    };
    const Case cases[] = {
        {"no PDF", notPdf, out, sheets},
        {"no file", dir.path() / "missing.pdf", out, sheets},
        {"no folder for the sheets", tall, dir.path() / "missing" / "output.pdf", sheets},
        {"strips under a point", tall, out, {330, 410, 0.5, 320, 2}},
        {"sheets lower than their strip", tall, out, {330, 300, 400, 320, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cut = PdfSheetCutter::cut(c.tall, c.out, c.sheets);
        EXPECT_TRUE(std::holds_alternative<platform::Error>(cut));
        EXPECT_FALSE(std::filesystem::exists(c.out));
        EXPECT_FALSE(std::filesystem::exists(c.out.string() + ".cut"));
    }
}

}  // namespace
