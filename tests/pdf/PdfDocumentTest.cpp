/*
 * Checks PdfDocument on a small PDF that cairo writes into a temporary folder for each test. The
 * first test reads page sizes, words and rendered pixels and compares them with the known drawing.
 * The second opens the same file from memory, then tries input that is not a whole PDF. Page
 * indexes start at zero, so index 2 is the first one past the end of the sample.
 */
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Pdf/PdfDocument.h"
#include "tests/support/TempDir.h"

namespace {

using platform::PdfDocument;

// Two pages of different sizes; the first holds "first" in black at
// (20, 40) from the top-left, the second a black square filling its top-left
// quarter.
std::filesystem::path writeSample(const std::filesystem::path& folder) {
    const auto path = folder / "sample.pdf";
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 330, 410);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, 20, 40);
    cairo_show_text(cr, "first");
    cairo_show_page(cr);
    // The new size has to be set after the first page is shown and before anything is drawn on the
    // second, because it applies to the page being started.
    cairo_pdf_surface_set_size(surface, 200, 100);
    cairo_rectangle(cr, 0, 0, 100, 50);
    cairo_fill(cr);
    cairo_show_page(cr);
    // The context holds its own reference to the surface, so both must be released before cairo
    // finishes the file and it can be read.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

// Pixels lie row by row from the top, four bytes each. In an image 400 wide, (10, 10) starts at
// (10 * 400 + 10) * 4 = 16040. The caller must keep x and y inside the image.
std::array<std::uint8_t, 4> pdfPixel(const platform::Image& image, int x, int y) {
    const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.pixelWidth()) +
                     static_cast<std::size_t>(x)) *
                    4;
    const auto& p = image.rgba();
    return {p[at], p[at + 1], p[at + 2], p[at + 3]};
}

TEST(PdfDocumentTest, ReadsPageSizesWordsAndDrawsPages) {
    lumora::test::TempDir dir;
    const auto path = writeSample(dir.path());
    auto document = PdfDocument::open(path);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 2);
    EXPECT_DOUBLE_EQ(document->pageSize(0).width, 330);
    EXPECT_DOUBLE_EQ(document->pageSize(0).height, 410);
    EXPECT_DOUBLE_EQ(document->pageSize(1).width, 200);
    EXPECT_DOUBLE_EQ(document->pageSize(1).height, 100);
    EXPECT_DOUBLE_EQ(document->pageSize(2).width, 0) << "a page that is not there";
    EXPECT_EQ(PdfDocument::pageCountOfFile(path), 2);

    const auto words = document->words(0);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, "first");
    // The baseline is at 40 from the top: the word's box ends near it.
    EXPECT_NEAR(words[0].x, 20, 1);
    // Here y is the top of the word's box, measured downwards, so for 12-point text it lies a
    // little above the baseline at 40.
    EXPECT_GT(words[0].y, 25);
    EXPECT_LT(words[0].y, 40);
    EXPECT_TRUE(document->words(1).empty());

    // Scale 2 turns the 200 x 100 page into 400 x 200 pixels and the black square into 200 x 100.
    // So (10, 10) falls inside the square and (300, 150) on bare paper, which is drawn opaque
    // white.
    const auto image = document->renderPage(1, 2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 400);
    EXPECT_EQ(image->pixelHeight(), 200);
    EXPECT_DOUBLE_EQ(image->scale(), 2.0);
    EXPECT_EQ(pdfPixel(*image, 10, 10), (std::array<std::uint8_t, 4>{0, 0, 0, 255})) << "inside the square";
    EXPECT_EQ(pdfPixel(*image, 300, 150), (std::array<std::uint8_t, 4>{255, 255, 255, 255})) << "paper";
    EXPECT_FALSE(document->renderPage(2, 1.0));
    // Scale 0 would leave no pixels, while 100 below would ask for 33000 x 41000 of them.
    EXPECT_FALSE(document->renderPage(0, 0.0));
    // Past the pixel cap: refused, not allocated.
    EXPECT_FALSE(document->renderPage(0, 100.0));
}

TEST(PdfDocumentTest, OpensFromBytesAndRefusesWhatIsNoPdf) {
    lumora::test::TempDir dir;
    const auto path = writeSample(dir.path());
    std::ifstream in(path, std::ios::binary);
    platform::Data bytes((std::istreambuf_iterator<char>(in)), {});
    auto fromBytes = PdfDocument::openData(bytes);
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(fromBytes->pageCount(), 2);

    const auto text = dir.path() / "notes.pdf";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // open() reads it.
    std::ofstream(text) << "not a pdf at all";
    EXPECT_FALSE(PdfDocument::open(text));
    EXPECT_FALSE(PdfDocument::pageCountOfFile(text));
    EXPECT_FALSE(PdfDocument::open(dir.path() / "missing.pdf"));
    EXPECT_FALSE(PdfDocument::open(dir.path())) << "a folder";
    EXPECT_FALSE(PdfDocument::openData({}));
    // Cut in half: whatever poppler can rebuild is still answered safely.
    bytes.resize(bytes.size() / 2);
    // Both outcomes pass: no document at all, or one with no more pages than the whole file had.
    if (auto half = PdfDocument::openData(bytes)) {
        EXPECT_LE(half->pageCount(), 2);
    }
}

}  // namespace
