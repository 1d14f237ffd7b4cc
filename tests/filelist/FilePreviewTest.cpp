// The preview of a file about to be printed against a real headless
// chromium: what cannot be shown gives the empty state, a wide page is zoomed
// out to the view's width, to half size at most, failures after the first finished load change nothing,
// and a body that names its character set is read in it, also when it was
// named before the screen's view existed.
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

TEST_F(FilesPreviewTest, WhatCannotBeShownGivesTheEmptyState) {
    const auto gone = write("gone.html", "<p>soon removed</p>");
    std::filesystem::remove(gone);
    const auto broken = write("broken.pdf", "%PDF-1.4 not really");
    // Pictures whose bytes do not hold one: the browser still finishes
    // loading them, as its broken-image page.
    const auto jpeg = write("damaged.jpg", std::string("\xFF\xD8\xFF\xE0 not really a photo"));
    const auto truncated = write("truncated.jpeg", std::string("\xFF\xD8\xFF\xDB\x00\x43\x00", 7));
    const auto png = write("damaged.png", std::string("\x89PNG\r\n\x1A\n garbage after the signature"));
    const auto gif = write("damaged.gif", "GIF89a garbage");
    for (const auto& file : {gone, broken, jpeg, truncated, png, gif}) {
        SCOPED_TRACE(file.filename().string());
        auto preview = std::make_shared<ViewFilesPreviewViewController>();
        preview->loadContent(file);
        push(preview);
        ASSERT_TRUE(settle([&] { return !preview->emptyView()->isHidden(); }));
        EXPECT_TRUE(preview->thisWebView()->isHidden());
        EXPECT_FALSE(preview->hasRun());
        EXPECT_EQ(preview->title(), platform::localizedString("Preview"));
        EXPECT_EQ(preview->emptyTitle()->text(), platform::localizedString("notification58"));
        EXPECT_EQ(preview->emptyDescription()->text(), platform::localizedString("hint92"));
        stack->nav->popToRootViewControllerAnimated(false);
    }
}

// Sound pictures show as the browser draws them, the empty state hidden.
TEST_F(FilesPreviewTest, ASoundPictureShows) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(40 * 30 * 4), 200);
    const platform::Image image(40, 30, 1.0, std::move(rgba));
    const auto png = platform::pngRepresentation(image);
    const auto jpeg = platform::jpegRepresentation(image, 0.8);
    ASSERT_TRUE(png && jpeg);
    for (const auto& [name, bytes] : {std::pair{"sound.png", *png}, std::pair{"sound.jpg", *jpeg}}) {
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
        auto picture = preview->thisWebView()->pageImage();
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
