#include "App/Kit/Widgets/PdfPagesView.h"

#include <fmt/format.h>

#include <algorithm>

#include "Platform/Graphics/Image.h"
#include "Platform/Pdf/PdfDocument.h"
#include "Platform/UI/ImageView.h"

namespace lumora {

template <typename Document>
bool PdfPagesView::show(Document document) {
    for (const auto& view : subviews()) view->removeFromSuperview();
    pages_.clear();
    pagePoints_.clear();
    pageCount_ = 0;
    shownPages_ = 0;
    laidOutWidth_ = 0;
    if (!document) {
        setContentSize({0, 0});
        return false;
    }
    pageCount_ = document->pageCount();
    shownPages_ = std::min(pageCount_, kMaxShownPages);
    const double width = std::max(1.0, bounds().size.width);
    for (int i = 0; i < shownPages_; ++i) {
        const auto size = document->pageSize(i);
        const double fit = size.width > 0 ? width / size.width : 1.0;
        // Drawn for the screen's pixels at the view's width.
        pages_.push_back(document->renderPage(i, fit * platform::Image::mainScreenScale()));
        pagePoints_.emplace_back(size.width, size.height);
    }
    setBackgroundColor(platform::Color::fromRgb(0xE5, 0xE8, 0xE8));
    layoutSubviews();
    return true;
}

bool PdfPagesView::showFile(const std::filesystem::path& file) {
    return show(platform::PdfDocument::open(file));
}

bool PdfPagesView::showData(const platform::Data& bytes) {
    return show(platform::PdfDocument::openData(bytes));
}

void PdfPagesView::layoutSubviews() {
    ScrollView::layoutSubviews();
    const double width = bounds().size.width;
    if (pages_.empty() || width == laidOutWidth_) return;
    laidOutWidth_ = width;
    for (const auto& view : subviews()) view->removeFromSuperview();
    double y = 0;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const auto [pageWidth, pageHeight] = pagePoints_[i];
        const double height = pageWidth > 0 ? pageHeight * width / pageWidth : 0;
        auto page = std::make_shared<platform::ImageView>(platform::Rect{0, y, width, height});
        page->setContentMode(platform::ContentMode::ScaleAspectFit);
        page->setBackgroundColor(platform::Color::fromRgb(0xFF, 0xFF, 0xFF));
        if (pages_[i]) page->setImage(platform::ResizableImage::fromImage(pages_[i]));
        addSubview(page);
        y += height + kPageGap;
    }
    setContentSize({width, std::max(0.0, y - kPageGap)});
}

std::string PdfPagesView::describeContent() const {
    if (pageCount_ == 0) return "no PDF";
    if (shownPages_ < pageCount_)
        return fmt::format("PDF, {} pages, the first {} shown", pageCount_, shownPages_);
    return fmt::format("PDF, {} page{}", pageCount_, pageCount_ == 1 ? "" : "s");
}

}  // namespace lumora
