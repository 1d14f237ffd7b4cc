/*
 * Drives the clipboard screen of the running app: a test puts typed bytes on the general
 * pasteboard, opens the screen from the home view and checks what it found, shows and hands to
 * printing. Small builders make real PNG, PDF and web archive bytes for this. The order matters:
 * the pasteboard is filled before the screen is visited, and the controller is fetched after the
 * visit. Instead of a print dialog, a watcher set in SetUp records the items, their source and the
 * number of hand-offs.
 */
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "App/Dashboard/PluginFactory.h"
#include "App/Kit/AppAdditions.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Pdf/PdfDocument.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Pasteboard.h"
#include "Platform/UI/ScreenInput.h"
#include "Services/Helpers/JobFolders.h"
#include "Sources/Clipboard/ClipboardPluginViewController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/RealTimeTicker.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebLimits.h"

namespace lumora::test {
namespace {

using platform::Data;
using platform::Pasteboard;

Data bytesOf(const std::string& text) {
    return Data(text.begin(), text.end());
}

// An 8 by 6 image with four bytes to a pixel, encoded on the spot. The bytes have to be a real
// PNG, as one case offers them under the generic image type and still expects the name
// "image.png".
Data pngBytes() {
    std::vector<std::uint8_t> rgba(8 * 6 * 4, 200);
    platform::Image image(8, 6, 1.0, std::move(rgba));
    return *platform::pngRepresentation(image);
}

// Writes a PDF with the given number of pages into the folder and returns its bytes. Each call
// writes the same "copied.pdf", so a second call on one folder replaces the first file.
Data pdfBytes(const std::filesystem::path& folder, int pages) {
    const auto path = folder / "copied.pdf";
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 200, 300);
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < pages; ++i) {
        cairo_rectangle(cr, 10, 10, 50, 50);
        cairo_fill(cr);
        // Ends the page, so one pass of the loop makes exactly one page.
        cairo_show_page(cr);
    }
    // The context holds a reference to the surface, so both must go before the file is read: cairo
    // finishes the PDF when the last reference is dropped, and until then the file may lack its
    // end.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    std::ifstream in(path, std::ios::binary);
    return Data((std::istreambuf_iterator<char>(in)), {});
}

// A copied web page as another application puts it on the pasteboard: an
// XML property list with the page's bytes in its main resource.
Data webArchive(const std::string& html, const std::string& mimeType = "text/html") {
    // The page's bytes go into the list as base64, written out here. That keeps markup and quotes
    // in the page from breaking the XML around it.
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    std::size_t i = 0;
    for (; i + 2 < html.size(); i += 3) {
        // Three bytes make one 24-bit number, cut into four 6-bit indexes from the top. "<p>" is
        // 0x3C703E, which gives 15, 7, 0 and 62: "PHA+". The casts keep bytes from 0x80 up from
        // being sign-extended into the upper bits.
        const unsigned v = (static_cast<unsigned char>(html[i]) << 16) |
                           (static_cast<unsigned char>(html[i + 1]) << 8) |
                           static_cast<unsigned char>(html[i + 2]);
        for (int k = 18; k >= 0; k -= 6) encoded += kAlphabet[(v >> k) & 63];
    }
    // One or two bytes are left over. Two give three characters and one "="; one gives two
    // characters and "==", so "a" becomes "YQ==".
    if (i < html.size()) {
        unsigned v = static_cast<unsigned char>(html[i]) << 16;
        if (i + 1 < html.size()) v |= static_cast<unsigned char>(html[i + 1]) << 8;
        encoded += kAlphabet[(v >> 18) & 63];
        encoded += kAlphabet[(v >> 12) & 63];
        encoded += i + 1 < html.size() ? kAlphabet[(v >> 6) & 63] : '=';
        encoded += '=';
    }
    // The MIME type goes into the XML unescaped, unlike the page. A caller can therefore pass
    // character references: "&#13;&#10;" turns into a real line break once the list is parsed.
    return bytesOf(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
        "version=\"1.0\"><dict><key>WebMainResource</key><dict>"
        "<key>WebResourceData</key><data>" +
        encoded + "</data><key>WebResourceMIMEType</key><string>" + mimeType +
        "</string>"
        "<key>WebResourceTextEncodingName</key><string>UTF-8</string>"
        "<key>WebResourceURL</key><string>http://example.invalid/</string></dict></dict></plist>");
}

// SetUp does not start the app, so a test can fill the pasteboard first and then call open(). A
// test that visits the screen again goes back with backForce and taps the entry once more.
class ClipboardSourceTest : public ShellTest {
protected:
    // Each look at a page is a single check: a busy browser is waited for.
    ScopedAnswerLimit patient;
    void SetUp() override {
        ShellTest::SetUp();
        std::error_code ignored;
        // Starts the count of jobFolders() at zero. The error is ignored because the folder may
        // not exist yet.
        std::filesystem::remove_all(JobFolders::printFolder(), ignored);
        Pasteboard::generalPasteboard().clear();
        // Keeps the items and source of the latest hand-off only, while handOffs adds up over the
        // whole test.
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
                handedItems = items;
                handedSource = source;
                ++handOffs;
            });
    }
    void TearDown() override {
        // The watcher captures this fixture, so it must be unset before the fixture is destroyed;
        // a later hand-off would otherwise write into freed members.
        AppAdditions::setPrintEntryWatcher(nullptr);
        Pasteboard::generalPasteboard().clear();
        ShellTest::TearDown();
    }

    // Starts the app on the given device profile and goes to the clipboard screen. A failed ASSERT
    // in here leaves only this helper, not the calling test.
    void open(const std::string& profile = "phone480") {
        platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
        useProfile(profile);
        launch();
        dismissTerms();
        ASSERT_EQ(platform::ScreenInput::tap(PluginFactory::text(2)), platform::InputResult::Done);
        step(0.5);
        ASSERT_TRUE(screen());
    }
    // Null when another kind of controller is on top, so testing the result also proves that the
    // tap led to the clipboard screen.
    std::shared_ptr<ClipboardPluginViewController> screen() const {
        return std::dynamic_pointer_cast<ClipboardPluginViewController>(
            shell->navControl()->topViewController());
    }
    // Needs the clipboard screen on top, as screen() is not checked here. A null result means that
    // the screen offers no Next.
    std::shared_ptr<platform::BarButtonItem> next() const {
        return screen()->navigationItem().rightBarButtonItem;
    }
    // Counts the direct entries of the print folder. A missing folder sets the error and gives 0,
    // the same as an empty one.
    static std::size_t jobFolders() {
        std::error_code error;
        std::size_t n = 0;
        for (std::filesystem::directory_iterator it(JobFolders::printFolder(), error), end;
             !error && it != end; it.increment(error))
            ++n;
        return n;
    }
    // Appends to what is already there, so the order of calls is the order in which the types are
    // read.
    void add(const char* type, Data bytes) {
        Pasteboard::generalPasteboard().addItem(type, std::move(bytes));
    }

    TempDir files_;
    std::vector<std::shared_ptr<PrintableContent>> handedItems;
    std::string handedSource;
    int handOffs = 0;
};

// A row with an empty fileName expects no content, and its type is then not compared; renders is
// checked for every row.
struct TypeOrderCase {
    const char* name;
    std::vector<std::pair<const char*, Data>> items;
    const char* fileName;  // of the item Next prints ("" for none)
    PrintableContentType type;
    bool renders;
};

// The pasteboard's types in the order they were put on: text counts only
// first; a later image or PDF replaces what was found; a copied page makes
// Next render whatever the preview shows.
TEST_F(ClipboardSourceTest, TypesAreTakenInThePasteboardsOrder) {
    // Just the opening bytes of each format. They suffice because the checks go by name, type and
    // the file's existence, not by decoded pixels.
    const Data jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
    const Data gif = bytesOf("GIF89a....");
    // The three generic image rows share one pasteboard type and differ in their bytes alone: the
    // name gets .png or .gif from the content, and no extension when the content is not
    // recognised.
    const std::vector<TypeOrderCase> cases = {
        {"text",
         {{platform::kUTTypeUTF8PlainText, bytesOf("hello")}},
         "clipboard.txt",
         PrintableContentType::PlainText,
         false},
        {"plain text type",
         {{platform::kUTTypeText, bytesOf("hello")}},
         "clipboard.txt",
         PrintableContentType::PlainText,
         false},
        {"text then PNG",
         {{platform::kUTTypeUTF8PlainText, bytesOf("hello")}, {platform::kUTTypePNG, pngBytes()}},
         "image.png",
         PrintableContentType::Image,
         false},
        {"PNG then text",
         {{platform::kUTTypePNG, pngBytes()}, {platform::kUTTypeUTF8PlainText, bytesOf("hello")}},
         "image.png",
         PrintableContentType::Image,
         false},
        {"archive then image still renders",
         {{platform::kPasteboardTypeWebArchive, webArchive("<p>page</p>")},
          {platform::kUTTypePNG, pngBytes()}},
         "image.png",
         PrintableContentType::Image,
         true},
        {"JPEG 2000",
         {{platform::kUTTypeJPEG2000, bytesOf("\0\0\0\x0cjP  ")}},
         "image.jp2",
         PrintableContentType::Image,
         false},
        {"JPEG", {{platform::kUTTypeJPEG, jpeg}}, "image.jpg", PrintableContentType::Image, false},
        {"GIF", {{platform::kUTTypeGIF, gif}}, "image.gif", PrintableContentType::Image, false},
        {"generic image of PNG bytes",
         {{platform::kUTTypeImage, pngBytes()}},
         "image.png",
         PrintableContentType::Image,
         false},
        {"generic image of GIF bytes",
         {{platform::kUTTypeImage, gif}},
         "image.gif",
         PrintableContentType::Image,
         false},
        {"generic image of unknown bytes",
         {{platform::kUTTypeImage, bytesOf("????")}},
         "image",
         PrintableContentType::Image,
         false},
        {"PDF",
         {{platform::kUTTypePDF, pdfBytes(files_.path(), 2)}},
         "clipboard.pdf",
         PrintableContentType::PDF,
         false},
        {"an unknown type only",
         {{"com.example.unknown", bytesOf("x")}},
         "",
         PrintableContentType::Unknown,
         false},
    };
    // Opened once with an empty pasteboard; each row then leaves the screen and visits it again,
    // which costs no new launch.
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the previous row's items would still come first and decide the result.
        Pasteboard::generalPasteboard().clear();
        for (const auto& [type, bytes] : c.items) add(type, bytes);
        AppAdditions::backForce(*screen());
        ASSERT_EQ(platform::ScreenInput::tap(PluginFactory::text(2)), platform::InputResult::Done);
        step(0.5);
        auto clipboard = screen();
        ASSERT_TRUE(clipboard);
        ASSERT_TRUE(clipboard->hasReadClipboard());
        EXPECT_EQ(clipboard->needsRendering(), c.renders);
        if (std::string(c.fileName).empty()) {
            EXPECT_FALSE(clipboard->validContent());
            EXPECT_FALSE(next());
            EXPECT_FALSE(clipboard->emptyView()->isHidden());
            // There is no content to look into, and the checks below would go through a null
            // pointer.
            continue;
        }
        ASSERT_TRUE(clipboard->pContent());
        EXPECT_EQ(clipboard->pContent()->fileName(), c.fileName);
        EXPECT_EQ(clipboard->pContent()->type(), c.type);
        // For copied data the file on disk bears the offered name. A rendered page differs: it is
        // offered as "clipboard.pdf" but stored as "output.pdf".
        EXPECT_EQ(clipboard->pContent()->url().filename(), c.fileName);
        EXPECT_TRUE(std::filesystem::is_regular_file(clipboard->pContent()->url()));
        ASSERT_TRUE(next());
        EXPECT_TRUE(clipboard->emptyView()->isHidden());
        if (c.type == PrintableContentType::PDF) {
            ASSERT_TRUE(clipboard->pdfView());
            EXPECT_FALSE(clipboard->pdfView()->isHidden());
            EXPECT_EQ(clipboard->pdfView()->pageCount(), 2);
        }
    }
}

TEST_F(ClipboardSourceTest, NextHandsTheItemOnWithTheClipboardsSourceEachTime) {
    add(platform::kUTTypeUTF8PlainText, bytesOf("print me"));
    open();
    ASSERT_TRUE(next());
    // The text shows, and its load ends.
    auto web = screen()->webView();
    // The page loads in real time, so the wait has a generous limit and ends as soon as the view
    // settles. Asking for the text earlier could find an empty document.
    ASSERT_TRUE(pumpUntil([&] { return web->isSettled(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.innerText"), "print me");
    ASSERT_EQ(platform::ScreenInput::tap("Next"), platform::InputResult::Done);
    step(0.2);
    ASSERT_EQ(handOffs, 1);
    ASSERT_EQ(handedItems.size(), 1u);
    EXPECT_EQ(handedSource, "CLIPBOARD");
    EXPECT_EQ(handedItems[0]->fileName(), "clipboard.txt");
    EXPECT_EQ(handedItems[0]->type(), PrintableContentType::PlainText);
    // Reads the handed file back, which shows that the copied bytes themselves reached the disk
    // and not just a fitting name.
    std::ifstream in(handedItems[0]->url());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "print me");
}

// Copied text wraps at the preview's width with its letters at their own
// size (13 pixels shown at scale 1, as a mail body's text), on a phone and
// on the tablet alike: nothing is drawn as on a wide page scaled down.
TEST_F(ClipboardSourceTest, CopiedTextShowsAtItsOwnSizeWrappedAtTheViewsWidth) {
    const std::string words =
        "Copied words of a line long enough to run past the width of any phone and of the tablet too, "
        "so that it has to wrap to be read at all, and then some more words after that.";
    for (const char* profile : {"phone480", "tablet"}) {
        SCOPED_TRACE(profile);
        add(platform::kUTTypeUTF8PlainText, bytesOf(words));
        open(profile);
        auto web = screen()->webView();
        ASSERT_TRUE(pumpUntil([&] { return web->isSettled(); }, std::chrono::seconds(30)));
        // Multiplies the font size by the viewport's scale, and the check below by the page zoom,
        // to get the size as seen. A 13 pixel font on a page shrunk to 0.4 would give 5.2 and
        // fail, though its style still says 13.
        const auto shown = web->stringByEvaluatingJavaScriptFromString(
            "(function(){var e=document.querySelector('pre')||document.body;"
            "return String(parseFloat(getComputedStyle(e).fontSize)*visualViewport.scale);})()");
        ASSERT_TRUE(shown);
        EXPECT_NEAR(std::atof(shown->c_str()) * web->pageZoom(), 13, 0.5);
        // Content no wider than the view means that the long line wrapped instead of running off
        // sideways; the half pixel allows for rounding.
        EXPECT_LE(web->scrollView()->contentSize().width, web->bounds().width() + 0.5);
        EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.innerText"), words);
        // Ends this app and lets go of it, so that open() can launch afresh with the next profile.
        // The pasteboard outlives the app and is cleared separately, or the next pass would add a
        // second text.
        shell->applicationWillTerminate(app());
        app().reset();
        Pasteboard::generalPasteboard().clear();
    }
}

// What the Part would write as an empty file and offer is no content here.
TEST_F(ClipboardSourceTest, NothingPrintableShowsTheEmptyViewAndNoNext) {
    // In the first bad text 0xC3 opens a two-byte sequence that 0x28 cannot continue; in the
    // second, 0xC0 0xAF is a two-byte spelling of a character that fits in one. Both must be
    // refused as a whole, even with a valid "a" in front.
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, Data>>>> cases = {
        {"empty pasteboard", {}},
        {"text that is no UTF-8", {{platform::kUTTypeUTF8PlainText, Data{'a', 0xC3, 0x28}}}},
        {"overlong UTF-8", {{platform::kUTTypeText, Data{0xC0, 0xAF}}}},
        // An archive that is no dictionary stops the reading: the PNG after
        // it is never looked at.
        {"archive that is no dictionary",
         {{platform::kPasteboardTypeWebArchive, bytesOf("<plist><array/></plist>")},
          {platform::kUTTypePNG, pngBytes()}}},
        {"archive that is no property list", {{platform::kPasteboardTypeWebArchive, bytesOf("garbage")}}},
        // A page's type goes to the browser only as a valid MIME type: one
        // with a line break (a header of its own after it) or none at all
        // cannot be shown, and is nothing to print.
        {"archive whose type carries a header",
         {{platform::kPasteboardTypeWebArchive, webArchive("<p>page</p>", "text/html&#13;&#10;X-Evil: 1")}}},
        {"archive whose type is no MIME type",
         {{platform::kPasteboardTypeWebArchive, webArchive("<p>page</p>", "text html")}}},
    };
    for (const auto& [name, items] : cases) {
        SCOPED_TRACE(name);
        Pasteboard::generalPasteboard().clear();
        for (const auto& [type, bytes] : items) add(type, bytes);
        // Only the first case launches the app, after its items are in place; the later ones leave
        // the screen and come back.
        if (!shell) {
            open();
        } else {
            AppAdditions::backForce(*screen());
            ASSERT_EQ(platform::ScreenInput::tap(PluginFactory::text(2)), platform::InputResult::Done);
            step(0.5);
        }
        auto clipboard = screen();
        ASSERT_TRUE(clipboard);
        EXPECT_FALSE(clipboard->validContent());
        EXPECT_FALSE(clipboard->pContent());
        EXPECT_FALSE(next());
        EXPECT_FALSE(clipboard->emptyView()->isHidden());
        // The preview shows at every appearance: the empty view must lie
        // above it to stay readable.
        const auto& layers = clipboard->view()->subviews();
        // A later place in the list of subviews is higher on the screen, so the empty view has to
        // come after the preview.
        const auto emptyAt = std::find(layers.begin(), layers.end(), clipboard->emptyView());
        const auto previewAt = std::find(layers.begin(), layers.end(),
                                         std::static_pointer_cast<platform::View>(clipboard->webView()));
        EXPECT_GT(emptyAt, previewAt);
        // The folder is not emptied between cases, so zero here also covers the cases before.
        EXPECT_EQ(jobFolders(), 0u) << "nothing written";
        // Next from code tells there is nothing, and prints nothing.
        clipboard->selectPrinter();
        auto alert = app().topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Nothing to print");
        // The alert must be closed before the next case can tap its way back to the screen.
        ASSERT_EQ(platform::ScreenInput::chooseAlertButton(0), platform::InputResult::Done);
        EXPECT_EQ(handOffs, 0);
    }
}

TEST_F(ClipboardSourceTest, ACopiedPageWritesNothingUntilNext) {
    add(platform::kPasteboardTypeWebArchive, webArchive("<html><body><h1>Copied page</h1></body></html>"));
    open();
    auto clipboard = screen();
    EXPECT_TRUE(clipboard->validContent());
    EXPECT_TRUE(clipboard->needsRendering());
    // A copied page is valid content without an item to hand over: the item comes into being when
    // Next renders the page.
    EXPECT_FALSE(clipboard->pContent());
    EXPECT_EQ(jobFolders(), 0u);
    ASSERT_TRUE(next());
    EXPECT_FALSE(clipboard->webView()->isHidden());
    // Next prints what the preview holds, so the page needs a laid-out height before the tap.
    ASSERT_TRUE(pumpUntil([&] { return clipboard->webView()->scrollView()->contentSize().height > 0; },
                          std::chrono::seconds(30)));

    // Next renders the preview into a PDF behind the wait box, then prints it.
    ASSERT_EQ(platform::ScreenInput::tap("Next"), platform::InputResult::Done);
    // Looked at straight after the tap, before the loop is pumped, while the rendering is still
    // under way.
    ASSERT_TRUE(clipboard->activityView());
    EXPECT_EQ(clipboard->activityView()->title(), platform::localizedString("hint14"));
    EXPECT_EQ(clipboard->activityView()->message(), platform::localizedString("notification5"));
    // The browser prints in real time.
    ASSERT_TRUE(pumpUntil([&] { return handOffs > 0 || !clipboard->renderPDF()->isRunning(); },
                          std::chrono::seconds(60)));
    ASSERT_EQ(handOffs, 1) << "the rendering failed";
    ASSERT_EQ(handedItems.size(), 1u);
    EXPECT_EQ(handedSource, "CLIPBOARD");
    EXPECT_EQ(handedItems[0]->fileName(), "clipboard.pdf");
    EXPECT_EQ(handedItems[0]->type(), PrintableContentType::PDF);
    EXPECT_EQ(handedItems[0]->url().filename(), "output.pdf");
    const auto document = platform::PdfDocument::open(handedItems[0]->url());
    ASSERT_TRUE(document);
    EXPECT_GE(document->pageCount(), 1);
    bool found = false;
    // The PDF's text comes word by word, so a single word of the heading is looked for, on the
    // first page. Finding it proves that the page was printed as text and is not blank.
    for (const auto& word : document->words(0)) found = found || word.text == "Copied";
    EXPECT_TRUE(found) << "the copied page's heading is in the PDF";
}

// A clean-up of unreferenced files would remove the file about to be
// written: the reading waits for it on the clock, at most five seconds, and
// the main loop keeps turning meanwhile.
TEST_F(ClipboardSourceTest, TheReadingWaitsForARunningCleanUpOnTheClock) {
    add(platform::kUTTypeUTF8PlainText, bytesOf("after the clean-up"));
    platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
    useProfile("phone480");
    launch();
    dismissTerms();
    step(1);
    // A clean-up stays queued while its queue is held.
    facade().informationSyncQueue().setSuspended(true);
    facade().cleanupTempFiles();
    ASSERT_TRUE(facade().isCleanUpRunning());
    ASSERT_EQ(platform::ScreenInput::tap(PluginFactory::text(2)), platform::InputResult::Done);
    // 4.8 seconds stay under the limit of five; the 0.6 that follow bring the sum to 5.4 and pass
    // it.
    step(4.8);
    ASSERT_TRUE(screen());
    EXPECT_FALSE(screen()->hasReadClipboard()) << "still waiting";
    // While it waits, the screen must not claim that there is nothing to print.
    EXPECT_TRUE(screen()->emptyView()->isHidden());
    step(0.6);
    EXPECT_TRUE(screen()->hasReadClipboard()) << "gave up waiting after five seconds";
    EXPECT_TRUE(screen()->validContent());

    // A clean-up that ends lets the next visit read at its next look.
    AppAdditions::backForce(*screen());
    ASSERT_EQ(platform::ScreenInput::tap(PluginFactory::text(2)), platform::InputResult::Done);
    step(1);
    EXPECT_FALSE(screen()->hasReadClipboard());
    facade().informationSyncQueue().setSuspended(false);
    // Ends as soon as the clean-up is done, at the latest after fifty steps of 0.1 seconds, so a
    // stuck queue fails the assertion below instead of hanging the test.
    for (int i = 0; i < 50 && facade().isCleanUpRunning(); ++i) step(0.1);
    ASSERT_FALSE(facade().isCleanUpRunning());
    // Leaves the waiting screen time for its next look at the clean-up; the end of the clean-up
    // alone does not count as having read.
    step(0.3);
    EXPECT_TRUE(screen()->hasReadClipboard());
}

}  // namespace
}  // namespace lumora::test
