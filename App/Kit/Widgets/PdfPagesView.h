#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/UI/ScrollView.h"

namespace lumora {

// A PDF shown as its pages drawn by the platform's PDF reader, one under the
// other at the view's width with a gap between them: the previews show PDFs
// this way because the web view's browser shows none.
class PdfPagesView : public platform::ScrollView {
public:
    // Pages past this are not drawn: a preview is for a look, not for
    // reading a book, and every page costs the main thread its drawing.
    static constexpr int kMaxShownPages = 30;
    static constexpr double kPageGap = 8;

    explicit PdfPagesView(platform::Rect frame) : ScrollView(frame) {}
    std::string className() const override { return "PdfPagesView"; }

    // False, and no page shown, when it is no readable PDF.
    bool showFile(const std::filesystem::path& file);
    bool showData(const platform::Data& bytes);
    int pageCount() const { return pageCount_; }
    int shownPages() const { return shownPages_; }

    void layoutSubviews() override;
    std::string describeContent() const override;

private:
    template <typename Document>
    bool show(Document document);

    int pageCount_ = 0;
    int shownPages_ = 0;
    double laidOutWidth_ = 0;
    std::vector<std::shared_ptr<platform::Image>> pages_;
    std::vector<std::pair<double, double>> pagePoints_;
};

}  // namespace lumora
