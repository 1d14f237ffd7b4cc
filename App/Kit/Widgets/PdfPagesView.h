#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ScrollView.h"

namespace platform {
class PdfDocument;
}

namespace lumora {

// A PDF shown as its pages drawn by the platform's PDF reader, one under the
// other at the view's width with a gap between them: the previews show PDFs
// this way because the web view's browser shows none. The pages are drawn
// once, at the first width the view is laid out at (for the screen's
// pixels); later widths scale the same pictures.
class PdfPagesView : public platform::ScrollView {
public:
    // Pages past this are not drawn: a preview is for a look, and every page
    // costs the main thread its drawing.
    static constexpr int kMaxShownPages = 100;
    static constexpr double kPageGap = 8;

    explicit PdfPagesView(platform::Rect frame);
    ~PdfPagesView() override;
    std::string className() const override { return "PdfPagesView"; }

    // False, and no page shown, when it is no readable PDF with a page.
    bool showFile(const std::filesystem::path& file);
    bool showData(const platform::Data& bytes);
    int pageCount() const;
    const std::vector<std::shared_ptr<platform::ImageView>>& pages() const { return pages_; }

    void layoutSubviews() override;
    std::string describeContent() const override;

private:
    bool show(std::unique_ptr<platform::PdfDocument> document);

    std::unique_ptr<platform::PdfDocument> document_;
    std::vector<std::shared_ptr<platform::ImageView>> pages_;
};

}  // namespace lumora
