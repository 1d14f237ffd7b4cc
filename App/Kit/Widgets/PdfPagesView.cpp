/*
 * Keeps one open PDF and a stack of image views, one for each page it draws. Both loaders end in
 * show, which drops the former document and its views before it looks at the new one, then asks
 * for a layout. layoutSubviews renders the pages the first time it has both a document and a
 * width, and on later calls only places the finished pictures again. An empty pages_ is what marks
 * a document as not drawn yet.
 */
#include "App/Kit/Widgets/PdfPagesView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Pdf/PdfDocument.h"

namespace lumora {

PdfPagesView::PdfPagesView(platform::Rect frame) : ScrollView(frame) {
    setBackgroundColor(InterfaceHelper::lightBackgroundGrayColor());
    setAccessibilityLabel("Pages");
}

// Defined here because the header only declares PdfDocument, and the unique_ptr needs the full
// type to delete it.
PdfPagesView::~PdfPagesView() = default;

// Clears first, so a document that is absent or has no pages leaves the view empty rather than
// showing the old one. Before the view has a width this still returns true, and the pages are
// drawn by a later layout.
bool PdfPagesView::show(std::unique_ptr<platform::PdfDocument> document) {
    for (const auto& page : pages_) page->removeFromSuperview();
    pages_.clear();
    document_.reset();
    setContentSize({0, 0});
    if (!document || document->pageCount() < 1) return false;
    document_ = std::move(document);
    layoutSubviews();
    return true;
}

bool PdfPagesView::showFile(const std::filesystem::path& file) {
    return show(platform::PdfDocument::open(file));
}

bool PdfPagesView::showData(const platform::Data& bytes) {
    return show(platform::PdfDocument::openData(bytes));
}

int PdfPagesView::pageCount() const {
    return document_ ? document_->pageCount() : 0;
}

void PdfPagesView::layoutSubviews() {
    ScrollView::layoutSubviews();
    const double width = bounds().width();
    if (!document_ || width <= 0) return;
    if (pages_.empty()) {
        const int count = std::min(document_->pageCount(), kMaxShownPages);
        for (int i = 0; i < count; ++i) {
            const auto size = document_->pageSize(i);
            auto page = std::make_shared<platform::ImageView>();
            page->setContentMode(platform::ContentMode::ScaleToFill);
            page->setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
            page->setAccessibilityLabel("Page " + std::to_string(i + 1));
            // A page that reports no width, or fails to render, still gets a view, so that an
            // index in pages_ stays the page's index in the document.
            if (size.width > 0) {
                // Pixels per PDF unit: a page 612 wide in a view 306 wide on a 2x screen gives 306
                // / 612 * 2 = 1.
                const double scale = width / size.width * platform::Image::mainScreenScale();
                if (auto image = document_->renderPage(i, scale))
                    page->setImage(platform::ResizableImage::fromImage(image));
            }
            addSubview(page);
            pages_.push_back(std::move(page));
        }
    }
    // At width 306, two pages of 612 x 792 are each 396 high: they lie at 8 and 412, and the
    // content is 816 high.
    double y = kPageGap;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const auto size = document_->pageSize(static_cast<int>(i));
        const double height = size.width > 0 ? std::floor(size.height * width / size.width) : 0;
        pages_[i]->setFrame(platform::Rect::make(0, y, width, height));
        y += height + kPageGap;
    }
    setContentSize({width, y});
}

std::string PdfPagesView::describeContent() const {
    const int count = pageCount();
    if (count == 0) return "no PDF";
    // A 250-page document reads "PDF, 250 pages, the first 100 shown".
    if (static_cast<int>(pages_.size()) < count)
        return fmt::format("PDF, {} pages, the first {} shown", count, pages_.size());
    return fmt::format("PDF, {} page{}", count, count == 1 ? "" : "s");
}

}  // namespace lumora
