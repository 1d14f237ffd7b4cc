/*
 * Opens PDFs through poppler and answers questions about their pages: size, words, a picture, and
 * how far down the drawing reaches. Both ways of opening end in finishOpening, which creates the
 * pages up front, so later calls only look a page up by index and give an empty result when it is
 * not there. Drawing goes through one set of renderer settings, which lets renderPage and
 * drawnHeight see the same white paper and the same pixel layout.
 */
#include "Platform/Pdf/PdfDocument.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Log.h"

namespace platform {

namespace {

// Poppler writes its complaints about a damaged file to standard error,
// where they would fall between the runner's lines; they go to the log.
void popplerMessage(const std::string& message, void*) {
    Log::debug(LogCategory::Foundation, "pdf: " + message);
}

void quietPoppler() {
    static std::once_flag once;
    // The message handler is global to poppler, so it is set once even when threads open documents
    // together. Both openers call this before loading, since loading may already complain.
    std::call_once(once, [] { poppler::set_debug_error_function(popplerMessage, nullptr); });
}

// Draws pages as a person sees them on white paper, in 32-bit ARGB.
std::unique_ptr<poppler::page_renderer> paperRenderer() {
    auto renderer = std::make_unique<poppler::page_renderer>();
    renderer->set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer->set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer->set_paper_color(0xffffffff);
    renderer->set_image_format(poppler::image::format_argb32);
    return renderer;
}

// Rows drawn at a time while a page's drawing is looked for from its
// bottom: a band of a tall page, not the whole of it at once.
constexpr int kBandRows = 256;

}  // namespace

struct PdfDocument::Impl {
    // The bytes of a document opened from memory: poppler reads them in place.
    std::vector<char> bytes;
    // Member order matters: destruction runs backwards, so the pages go first, then the document,
    // and last the bytes it may still be reading.
    std::unique_ptr<poppler::document> document;
    std::vector<std::unique_ptr<poppler::page>> pages;

    poppler::page* page(int index) const {
        if (index < 0 || index >= static_cast<int>(pages.size())) return nullptr;
        return pages[static_cast<std::size_t>(index)].get();
    }
};

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::finishOpening(std::unique_ptr<Impl> impl) {
    // A failed load leaves document null; one that still needs a password is refused here too.
    if (!impl->document || impl->document->is_locked()) return nullptr;
    const int count = impl->document->pages();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<poppler::page> page(impl->document->create_page(i));
        // One page that cannot be created rejects the whole document, so pages holds no null
        // entries and its size is the document's page count.
        if (!page) return nullptr;
        impl->pages.push_back(std::move(page));
    }
    // The constructor is private, which std::make_unique cannot reach.
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

std::unique_ptr<PdfDocument> PdfDocument::open(const std::filesystem::path& file) {
    quietPoppler();
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->document.reset(poppler::document::load_from_file(file.string()));
    return finishOpening(std::move(impl));
}

std::unique_ptr<PdfDocument> PdfDocument::openData(const Data& bytes) {
    quietPoppler();
    // Poppler takes the length as an int, so a larger size must be refused before the cast below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
    auto impl = std::make_unique<Impl>();
    // The copy must be in place before loading and stay unchanged afterwards. Moving the
    // unique_ptr to Impl does not move this buffer.
    impl->bytes.assign(bytes.begin(), bytes.end());
    impl->document.reset(
        poppler::document::load_from_raw_data(impl->bytes.data(), static_cast<int>(impl->bytes.size())));
    return finishOpening(std::move(impl));
}

std::optional<int> PdfDocument::pageCountOfFile(const std::filesystem::path& file) {
    // Opens the document in full, so a locked file or one with a broken page has no count either.
    auto document = open(file);
    if (!document) return std::nullopt;
    return document->pageCount();
}

int PdfDocument::pageCount() const {
    return static_cast<int>(impl_->pages.size());
}

PdfDocument::Size PdfDocument::pageSize(int index) const {
    const auto* page = impl_->page(index);
    if (!page) return {};
    const auto box = page->page_rect(poppler::media_box);
    return {box.width(), box.height()};
}

std::vector<PdfDocument::Word> PdfDocument::words(int index) const {
    std::vector<Word> out;
    const auto* page = impl_->page(index);
    if (!page) return out;
    for (const auto& box : page->text_list()) {
        // The UTF-8 comes as a byte array without a terminating zero, so the string is built from
        // its range.
        const auto text = box.text().to_utf8();
        const auto rect = box.bbox();
        out.push_back(
            {std::string(text.begin(), text.end()), rect.x(), rect.y(), rect.width(), rect.height()});
    }
    return out;
}

std::shared_ptr<Image> PdfDocument::renderPage(int index, double scale) const {
    const auto* page = impl_->page(index);
    // Written as a negation so that a NaN scale is refused along with zero and negative ones.
    if (!page || !(scale > 0)) return nullptr;
    const auto size = pageSize(index);
    // Checked before anything is drawn, and in double so that a huge scale cannot overflow an int.
    // A page of 612 by 792 points at scale 2 needs 1224 * 1584 = 1938816 pixels.
    const double pixels = std::ceil(size.width * scale) * std::ceil(size.height * scale);
    if (!(pixels > 0) || pixels > static_cast<double>(Image::kMaxPixels)) return nullptr;
    // A point is 1/72 inch, so 72 * scale dots an inch gives scale pixels a point: scale 2 draws
    // at 144.
    const auto picture = paperRenderer()->render_page(page, 72.0 * scale, 72.0 * scale);
    if (!picture.is_valid() || picture.format() != poppler::image::format_argb32) return nullptr;
    const int width = picture.width();
    const int height = picture.height();
    // Sized from the picture poppler returned, not from the estimate above. The result is packed
    // at four bytes a pixel, while source rows are stepped by bytes_per_row, which may include
    // padding.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const char* rows = picture.const_data();
    for (int y = 0; y < height; ++y) {
        // ARGB in host order is B, G, R, A in memory on the machines we run on.
        const auto* from = reinterpret_cast<const std::uint8_t*>(rows + static_cast<std::ptrdiff_t>(y) *
                                                                            picture.bytes_per_row());
        auto* to = rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
            from += 4;
            to += 4;
        }
    }
    return std::make_shared<Image>(width, height, scale, std::move(rgba));
}

double PdfDocument::drawnHeight(int index) const {
    const auto* page = impl_->page(index);
    if (!page) return 0;
    const auto size = pageSize(index);
    // Whole pixels: the row that the page's bottom edge cuts is part paper,
    // unlike the ground above it.
    const int width = static_cast<int>(std::floor(size.width));
    const int height = static_cast<int>(std::floor(size.height));
    if (width <= 0 || height <= 0) return 0;
    const auto renderer = paperRenderer();
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<char> ground;
    // Bands go from the bottom up, and the last one takes what is left. A height of 841 gives tops
    // 585, 329, 73 and 0, the final band being 73 rows.
    for (int top = height; top > 0;) {
        const int rows = std::min(kBandRows, top);
        top -= rows;
        // At 72 dots an inch one pixel row is one point, so row numbers serve directly as the
        // result.
        const auto band = renderer->render_page(page, 72, 72, 0, top, width, rows);
        // Not drawn: all of it may hold something.
        if (!band.is_valid() || band.format() != poppler::image::format_argb32 || band.width() != width ||
            band.height() != rows)
            return size.height;
        for (int y = rows - 1; y >= 0; --y) {
            const char* row = band.const_data() + static_cast<std::ptrdiff_t>(y) * band.bytes_per_row();
            // Empty only at the page's lowest row, which becomes the pattern for all bands; it
            // therefore has to live outside the band loop.
            if (ground.empty()) {
                ground.assign(row, row + rowBytes);
            } else if (!std::equal(ground.begin(), ground.end(), row)) {
                // Going upwards, the first row that differs is the lowest drawn one. Adding 1
                // gives its bottom edge: top 585 and y 14 is row 599, so the answer is 600.
                return std::min(size.height, static_cast<double>(top + y + 1));
            }
        }
    }
    return 0;
}

}  // namespace platform
