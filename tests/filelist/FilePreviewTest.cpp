// The preview of a file about to be printed against a real headless
// chromium: what cannot be shown gives the empty state (a picture whose data
// does not decode whole among it), a wide page is zoomed out to the view's
// width, to half size at most, failures after the first finished load change
// nothing, and a body that names its character set is read in it, also when
// it was named before the screen's view existed.
// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
// clang-format on
#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "App/Kit/Widgets/WidgetClasses.h"
#include "Destinations/Files/ViewFilesPreviewViewController.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Runtime/RunLoop.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebPicture.h"
#include "tests/support/WebPreviewFixture.h"

namespace lumora::test {
namespace {

class FilesPreviewTest : public WebPreviewFixture {
protected:
    std::shared_ptr<ViewFilesPreviewViewController> push(
        std::shared_ptr<ViewFilesPreviewViewController> preview) {
        stack->nav->pushViewController(preview, false);
        return preview;
    }
    // The load the preview started.
    static bool settled(ViewFilesPreviewViewController& preview) {
        return settledLoad([&] { return preview.hasRun() || !preview.emptyView()->isHidden(); },
                           *preview.thisWebView());
    }
};

// Hands the web view's reports on to the screen, but its finish as one of a
// view that never had a page, so the screen's question about the picture
// gets no answer from the browser.
class UnansweredFinish : public platform::WebViewDelegate {
public:
    explicit UnansweredFinish(std::shared_ptr<platform::WebViewDelegate> screen)
        : screen_(std::move(screen)) {}
    void webViewDidFinishLoad(platform::WebView&) override { screen_->webViewDidFinishLoad(*blank_); }
    void webViewDidFailLoadWithError(platform::WebView& view, const platform::Error& error) override {
        screen_->webViewDidFailLoadWithError(view, error);
    }

private:
    std::shared_ptr<platform::WebViewDelegate> screen_;
    std::shared_ptr<platform::WebView> blank_ = std::make_shared<platform::WebView>();
};

// A picture of 120 x 90 pixels whose colours change from pixel to pixel, so
// that its compressed data runs long past its header.
platform::Image speckledPicture() {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(120 * 90 * 4), 255);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        state = state * 1103515245u + 12345u;
        if (i % 4 != 3) rgba[i] = static_cast<std::uint8_t>(state >> 24);
    }
    return platform::Image(120, 90, 1.0, std::move(rgba));
}

TEST_F(FilesPreviewTest, WhatCannotBeShownGivesTheEmptyState) {
    const auto picture = speckledPicture();
    const auto soundJpeg = platform::jpegRepresentation(picture, 0.9);
    const auto soundPng = platform::pngRepresentation(picture);
    ASSERT_TRUE(soundJpeg && soundPng);
    auto cut = [](const platform::Data& bytes, std::size_t keep) {
        return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    };
    // Where the PNG's image data starts: its length, its type, then the data.
    const std::string pngBytes = cut(*soundPng, soundPng->size());
    const auto idat = pngBytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string corruptPng = pngBytes;
    for (std::size_t i = idat + 4 + 40; i < idat + 4 + 80; ++i)
        corruptPng[i] = static_cast<char>(~corruptPng[i]);

    const auto gone = write("gone.html", "<p>soon removed</p>");
    std::filesystem::remove(gone);
    struct Case {
        std::filesystem::path file;
        // The browser gives no answer about what it shows.
        bool unanswered = false;
    };
    const Case cases[] = {
        {gone},
        {write("broken.pdf", "%PDF-1.4 not really")},
        // Pictures whose bytes do not hold one: the browser still finishes
        // loading them, as its broken-image page.
        {write("damaged.jpg", std::string("\xFF\xD8\xFF\xE0 not really a photo"))},
        {write("truncated.jpeg", std::string("\xFF\xD8\xFF\xDB\x00\x43\x00", 7))},
        {write("damaged.png", std::string("\x89PNG\r\n\x1A\n garbage after the signature"))},
        {write("damaged.gif", "GIF89a garbage")},
        // Sound headers over data that breaks off or is corrupt: the browser
        // reports their size and draws what it read, which is not the file.
        {write("half.jpg", cut(*soundJpeg, soundJpeg->size() / 2))},
        {write("half.png", cut(*soundPng, idat + 4 + 60))},
        {write("corrupt.png", corruptPng)},
        {write("unanswered.png", pngBytes), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        auto preview = std::make_shared<ViewFilesPreviewViewController>();
        preview->loadContent(c.file);
        push(preview);
        // The load has started; the browser's reports come later.
        auto unanswered = std::make_shared<UnansweredFinish>(preview);
        if (c.unanswered) preview->thisWebView()->setDelegate(unanswered);
        ASSERT_TRUE(settle([&] { return !preview->emptyView()->isHidden(); }));
        ASSERT_TRUE(settle([&] { return !preview->thisWebView()->isLoading(); }));
        EXPECT_TRUE(preview->thisWebView()->isHidden());
        EXPECT_FALSE(preview->hasRun());
        EXPECT_EQ(preview->title(), platform::localizedString("Preview"));
        EXPECT_EQ(preview->emptyTitle()->text(), platform::localizedString("notification58"));
        EXPECT_EQ(preview->emptyDescription()->text(), platform::localizedString("hint92"));
        stack->nav->popToRootViewControllerAnimated(false);
    }
}

// A JPEG of one colour stored in CMYK, as pictures made for print often
// are.
platform::Data cmykJpeg(int width, int height) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4);
    for (std::size_t i = 0; i < row.size(); i += 4) row[i + 1] = row[i + 2] = 200;
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    platform::Data bytes(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&info);
    return bytes;
}

// Sound pictures show as the browser draws them, the empty state hidden.
TEST_F(FilesPreviewTest, ASoundPictureShows) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(40 * 30 * 4), 200);
    const platform::Image image(40, 30, 1.0, std::move(rgba));
    const auto png = platform::pngRepresentation(image);
    const auto jpeg = platform::jpegRepresentation(image, 0.8);
    ASSERT_TRUE(png && jpeg);
    for (const auto& [name, bytes] : {std::pair{"sound.png", *png}, std::pair{"sound.jpg", *jpeg},
                                      std::pair{"cmyk.jpg", cmykJpeg(40, 30)}}) {
        SCOPED_TRACE(name);
        auto preview = std::make_shared<ViewFilesPreviewViewController>();
        preview->loadContent(write(name, std::string(bytes.begin(), bytes.end())));
        push(preview);
        ASSERT_TRUE(settled(*preview));
        EXPECT_TRUE(preview->hasRun());
        EXPECT_FALSE(preview->thisWebView()->isHidden());
        EXPECT_TRUE(preview->emptyView()->isHidden());
        stack->nav->popToRootViewControllerAnimated(false);
    }
}

TEST_F(FilesPreviewTest, AWidePageIsZoomedOutToHalfSizeAtMostAndLaterFailuresChangeNothing) {
    for (const auto& c : pageWidthCases()) {
        SCOPED_TRACE(c.name);
        auto preview = std::make_shared<ViewFilesPreviewViewController>();
        push(preview);
        // Named once the view exists: it loads at once.
        preview->loadContent(write(c.name, "<html><body>" + c.body + "</body></html>"));
        ASSERT_TRUE(settled(*preview));
        EXPECT_TRUE(preview->hasRun());
        EXPECT_EQ(preview->wideFits(), c.fits);
        EXPECT_EQ(preview->contentScaleFactor(), c.scale);
        expectShownAcross(c, *preview->thisWebView());
        EXPECT_TRUE(preview->emptyView()->isHidden());
        // A failure now leaves the page in place.
        preview->webViewDidFailLoadWithError(*preview->thisWebView(),
                                             platform::Error{"test", -999, "cancelled"});
        EXPECT_FALSE(preview->thisWebView()->isHidden());
        EXPECT_TRUE(preview->emptyView()->isHidden());
        stack->nav->popToRootViewControllerAnimated(false);
    }
}

TEST_F(FilesPreviewTest, APdfShowsItsPages) {
    const auto path = dir.path() / "two.pdf";
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 200, 300);
    cairo_t* cr = cairo_create(surface);
    cairo_show_page(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    auto preview = std::make_shared<ViewFilesPreviewViewController>();
    preview->loadContent(path);
    push(preview);
    platform::RunLoop::main().runFor(platform::milliseconds(100));
    ASSERT_TRUE(preview->pdfPagesView());
    EXPECT_EQ(preview->pdfPagesView()->pageCount(), 2);
    EXPECT_TRUE(preview->hasRun());
    EXPECT_TRUE(preview->thisWebView()->isHidden()) << "the browser is not asked";
}

// A mail body in ISO-8859-1: named with its set before the view exists (as
// the list does), it is read in that set when the view loads, and so draws
// as the same words written in UTF-8 do (read as UTF-8 its accented letters
// would not).
TEST_F(FilesPreviewTest, ABodyIsReadInItsCharacterSetNamedBeforeTheView) {
    const std::string page =
        "<html><head><meta name=viewport content='width=device-width'></head>"
        "<body style='margin:0'><p style='font-size:64px;margin:0'>";
    const auto latin = write("Email Message.html", page + "caf\xe9 cr\xe8me</p></body></html>");
    const auto utf8 = write("reference.html", page + "caf\xc3\xa9 cr\xc3\xa8me</p></body></html>");
    auto pictureOf = [&](const std::filesystem::path& file, const char* charset) {
        auto preview = std::make_shared<ViewFilesPreviewViewController>();
        preview->loadContentWithURLCharsetMime(file, charset, "text/html");
        EXPECT_TRUE(preview->typedBody());
        push(preview);
        EXPECT_TRUE(settled(*preview));
        EXPECT_TRUE(preview->hasRun());
        auto picture = currentPageImage(*preview->thisWebView());
        stack->nav->popToRootViewControllerAnimated(false);
        return picture ? picture->rgba() : std::vector<std::uint8_t>{};
    };
    const auto reference = pictureOf(utf8, "UTF-8");
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(pictureOf(latin, "ISO-8859-1"), reference);
    EXPECT_NE(pictureOf(latin, "utf-8"), reference) << "the set named is the one read";
}

}  // namespace
}  // namespace lumora::test
