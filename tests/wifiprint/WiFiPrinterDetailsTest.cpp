// The Wi-Fi printer's details on the manual clock: the Print button, what
// goes to the print dialog and how it is shown, and what each of the
// dialog's answers does (nothing, the alert, or the job recorded once and
// the job list opened).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ScreenInput.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "tests/wifiprint/WifiPrintFixture.h"

namespace lumora::test {
namespace {

using platform::Data;
using platform::InputResult;
using platform::ScreenInput;

// Copies the characters without a terminator, so an equality check against a document compares
// exactly the bytes the test put in the file.
Data wifiBytesOf(const std::string& text) {
    return Data(text.begin(), text.end());
}

TEST_F(WifiPrintTest, PrintButtonIsTitledPrintAndTheCatalogueMakesTheWifiScreen) {
    auto screen = openWifi({item("photo.jpg")});
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->printButton()->titleForState(platform::ControlStateNormal),
              platform::localizedString("Print"));
    // The check above compares the title with a lookup of the same key and would hold for any text
    // the lookup gave back; this one pins the text itself.
    EXPECT_EQ(platform::localizedString("Print"), "Print");
    EXPECT_FALSE(screen->airPrint()) << "no helper before the first Print";
}

// The Wi-Fi directory has no pictures of its own (its image is one of no
// pixels): the page shows none below the file row, where a missing picture
// would stand as a grey box, as partner and enterprise pages show none.
TEST_F(WifiPrintTest, ThePageHoldsNoPictureWithoutPixels) {
    auto screen = openWifi({item("photo.jpg")});
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->partnerImageView());
    EXPECT_TRUE(screen->partnerImageView()->image().isEmpty());
    // A stack of views still to visit replaces recursion. The raw pointers stay usable because the
    // screen owns the tree and nothing changes it during the walk.
    std::vector<const platform::View*> pending{screen->serviceDetailsScrollView().get()};
    while (!pending.empty()) {
        const auto* view = pending.back();
        pending.pop_back();
        for (const auto& child : view->subviews()) pending.push_back(child.get());
        // The children are already on the stack here, so the skip below leaves out only this
        // view's own check, never the views beneath it.
        const auto* picture = dynamic_cast<const platform::ImageView*>(view);
        if (!picture || picture->image().isEmpty() || picture->isHidden()) continue;
        const auto& pixels = picture->image().image();
        // Fails only when three things meet: the image has a pixel object, that object is empty,
        // and the image has no name. A named image passes even without pixels.
        EXPECT_FALSE(pixels && pixels->isEmpty() && picture->image().name().empty())
            << "a picture of no pixels at y " << picture->frame().minY();
    }
}

TEST_F(WifiPrintTest, OnlyCheckedSupportedFilesReachTheDialogInOrder) {
    // The four files cover both reasons for being left out: the .docx is unchecked by the screen
    // because of its type, and c.png is unchecked by the test further down.
    auto screen = openWifi({item("a.pdf", "%PDF-1 first"), item("notes.docx", "word"),
                            item("b.jpg", "second"), item("c.png", "third")});
    ASSERT_TRUE(screen);
    // The file list's check mark taken off the third file.
    ASSERT_EQ(screen->printContent().size(), 4u);
    EXPECT_FALSE(screen->printContent()[1]->selected) << "the Wi-Fi directory takes no .docx";
    // Index 3 is c.png, since the unsupported .docx keeps its place at index 1. That leaves a.pdf
    // and b.jpg, the two items expected below in that order.
    screen->printContent()[3]->selected = false;

    tapPrint();
    ASSERT_TRUE(dialog());
    const auto& items = printController()->printingItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(printController()->printingItem()) << "several files go as a list";
    EXPECT_EQ(items[0], wifiBytesOf("%PDF-1 first"));
    EXPECT_EQ(items[1], wifiBytesOf("second"));
    const auto& info = printController()->printInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->outputType, platform::PrintInfoOutputType::General);
    EXPECT_EQ(info->jobName, platform::localizedString(AirPrintHelper::kJobNameKey));
    // The identifier carries the service suffix, while the dialog's title at the end of this test
    // must show the name with that suffix removed.
    EXPECT_EQ(info->printerID, std::string(kPrinterName) + "._ipp._tcp.local");
    EXPECT_TRUE(printController()->showsPageRange());
    EXPECT_EQ(dialog()->printerName(), kPrinterName) << "the instance name, dots and all";
}

// A mail body comes in both renditions, as the mail source hands them over
// with an enterprise account on: the one the service would render (".html")
// and the one made on the device (".mht"). No service renders on the way to
// a printer of the local network, so only the ".mht" reaches the dialog,
// even where the printer's directory takes both; the dialog then prints it
// or says it could not (the parameter: whether the printer takes it), it
// never goes quietly.
class WifiMailBodyTest : public WifiPrintTest, public ::testing::WithParamInterface<bool> {
protected:
    // Writes the body to a file and passes no data in memory, so a test that finds these bytes in
    // the dialog proves the file was read. The temporary stream closes at the end of its
    // statement, which puts the whole body on disk before the content object is made.
    std::shared_ptr<PrintableContent> rendition(const std::string& name, const std::string& body,
                                                bool onServer) {
        const auto path = files_.path() / name;
        std::ofstream(path, std::ios::binary) << body;
        return PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
            std::nullopt, PrintableContentType::EmailBody, name, path, onServer);
    }
};

TEST_P(WifiMailBodyTest, OnlyTheRenditionMadeOnTheDeviceIsPrintedOrItsFailureShown) {
    const bool printerTakesIt = GetParam();
    {
        // The supported types are changed and saved before the screen opens, so both renditions
        // count as supported when it does. With html in the list, the .html can be left out only
        // for being marked as rendered on the server, not for its type.
        auto directory = DataAccessHelper::getDirectoryOfTypeOnContext("WIFI", mainContext());
        ASSERT_TRUE(directory && directory->Capabilities());
        directory->Capabilities()->setFileTypesSupported(std::string("pdf,jpg,html,mht"));
        ASSERT_TRUE(mainContext()->save());
    }
    const std::string mht = "MIME-Version: 1.0\r\nContent-Type: multipart/related\r\n\r\nthe body";
    auto screen = openWifi({rendition("Email Message.html", "<html>server</html>", true),
                            rendition("Email Message.mht", mht, false)});
    ASSERT_TRUE(screen);
    tapPrint();
    ASSERT_TRUE(dialog()) << topClass();
    // The single item is filled only when one file is left, so its presence already shows that the
    // .html was dropped; the next check shows which rendition stayed.
    ASSERT_TRUE(printController()->printingItem());
    EXPECT_EQ(*printController()->printingItem(), wifiBytesOf(mht));

    ASSERT_EQ(ScreenInput::tap("Print"), InputResult::Done);
    step(0.5);
    ASSERT_EQ(backend_->requests.size(), 1u);
    EXPECT_EQ(backend_->requests[0].documents, (std::vector<Data>{wifiBytesOf(mht)}));
    // The request waits in the test backend until it is answered here, so the same steps lead to
    // either outcome, chosen by the parameter.
    backend_->answer(
        printerTakesIt ? platform::PrintJobOutcome{true, std::nullopt}
                       : platform::PrintJobOutcome{false, platform::Error{"IppPrintErrorDomain", 1034,
                                                                          "document-format-not-supported"}});
    step(1);
    const auto alert = platform::Application::sharedApplication().topAlert();
    // Success records one job and moves on to the job list. Failure shows the alert, records
    // nothing and leaves the user on the printer's page.
    if (printerTakesIt) {
        EXPECT_FALSE(alert);
        EXPECT_EQ(storedJobs(), 1u);
        EXPECT_EQ(topClass(), "JobHistoryViewController");
    } else {
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "Unable to print");
        EXPECT_EQ(storedJobs(), 0u);
        EXPECT_EQ(top(), screen);
    }
}

// Bool() supplies false and true, so the test runs once for a printer that refuses the format and
// once for one that takes it.
INSTANTIATE_TEST_SUITE_P(PrinterAnswers, WifiMailBodyTest, ::testing::Bool());

// The counterpart of the list case: a lone file sets the single item and the list stays empty, so
// the two are never filled together.
TEST_F(WifiPrintTest, OneFileGoesAsTheSingleItem) {
    auto screen = openWifi({item("only.pdf", "%PDF-only")});
    ASSERT_TRUE(screen);
    tapPrint();
    ASSERT_TRUE(printController()->printingItem());
    EXPECT_EQ(*printController()->printingItem(), wifiBytesOf("%PDF-only"));
    EXPECT_TRUE(printController()->printingItems().empty());
}

// Stored files are read, files held in memory give their bytes, the rest is
// left out; the order is the request's.
TEST(AirPrintHelperItemsTest, StoredFileElseBytesElseSkipped) {
    TempDir folder("airprint-items");
    const auto stored = folder.path() / "stored.pdf";
    std::ofstream(stored, std::ios::binary) << "%PDF-stored";
    auto fromFile = PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, "stored.pdf",
                                                                             stored.string(), false);
    auto inMemory = PrintableContent::contentWithDataFileNameUrlShouldRender(wifiBytesOf("in memory"),
                                                                             "mem.jpg", std::string(), false);
    auto neither = PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, "none.jpg",
                                                                            std::string(), false);
    // This path is never created, so the content has an address but nothing to read there, unlike
    // the one above, which has no address either.
    auto gone = PrintableContent::contentWithDataFileNameUrlShouldRender(
        std::nullopt, "gone.pdf", (folder.path() / "gone.pdf").string(), false);

    PrintArguments arguments;
    // The unusable files stand between and after the good ones, so the result shows that a skip
    // neither stops the loop nor leaves an empty entry in its place.
    arguments.setFiles({inMemory, gone, fromFile, neither});
    EXPECT_EQ(AirPrintHelper::printingItemsFor(arguments),
              (std::vector<Data>{wifiBytesOf("in memory"), wifiBytesOf("%PDF-stored")}));
    // With nothing usable the result is an empty list and not an error; it is up to the caller to
    // tell the user.
    arguments.setFiles({neither, gone});
    EXPECT_TRUE(AirPrintHelper::printingItemsFor(arguments).empty());
}

TEST_F(WifiPrintTest, NothingReadableShowsTheAlertAndPresentsNothing) {
    auto screen = openWifi({item("gone.pdf", "%PDF")});
    ASSERT_TRUE(screen);
    // The file goes only after the screen has opened, so it is still listed and checked, and the
    // failure first shows when Print gathers the bytes.
    std::filesystem::remove(screen->originalPrintContent()[0]->url());
    tapPrint();
    EXPECT_FALSE(dialog());
    auto alert = platform::Application::sharedApplication().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), "Unable to print");
    EXPECT_TRUE(backend_->requests.empty());
    EXPECT_EQ(storedJobs(), 0u);
}

TEST_F(WifiPrintTest, WithoutSystemPrintingTheBannerShowsForFiveSecondsAndNothingElse) {
    auto screen = openWifi({item("a.pdf", "%PDF")});
    ASSERT_TRUE(screen);
    // Printing is switched off after the page is open, so it is the tap on Print that must notice
    // it, before any helper is made.
    platform::PrintInteractionController::setPrintingAvailable(false);
    tapPrint();
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(screen->airPrint());
    const auto text = platform::localizedString("notification78");
    // Stops the test if no banner is up, because the next check takes the last element of the
    // list, which must not be empty.
    ASSERT_TRUE(bannerShows(text));
    EXPECT_EQ(NotificationView::visibleBanners().back()->backgroundImageView()->image().name(),
              "notifications_CRITICAL_")
        << "an error banner (type 4)";
    // Four seconds in, the banner must still show; two more make six, when it must be gone.
    // Staying a second clear of five on both sides keeps the test off the exact moment of removal.
    step(4);
    EXPECT_TRUE(bannerShows(text));
    step(2);
    EXPECT_FALSE(bannerShows(text));
}

TEST_F(WifiPrintTest, CancelRecordsNothingAndOpensNothing) {
    auto screen = openWifi({item("a.pdf", "%PDF")});
    ASSERT_TRUE(screen);
    tapPrint();
    ASSERT_TRUE(dialog());
    ASSERT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
    step(0.5);
    EXPECT_FALSE(dialog());
    // Cancel must end the matter before the backend hears of it: no request, so no answer could
    // later record a job or raise an alert.
    EXPECT_TRUE(backend_->requests.empty());
    EXPECT_EQ(storedJobs(), 0u);
    EXPECT_EQ(top(), screen);
    EXPECT_FALSE(platform::Application::sharedApplication().topAlert());
}

TEST_F(WifiPrintTest, AFailedJobShowsTheFixedAlertAndRecordsNothing) {
    auto screen = openWifi({item("a.pdf", "%PDF")});
    ASSERT_TRUE(screen);
    tapPrint();
    ASSERT_EQ(ScreenInput::tap("Print"), InputResult::Done);
    step(0.5);
    ASSERT_EQ(backend_->requests.size(), 1u);
    // The error carries the printer's own text, yet the alert below must show the same fixed
    // message as for an unreadable file.
    backend_->answer({false, platform::Error{"IppPrintErrorDomain", 1280, "client-error-document-format"}});
    step(0.5);
    auto alert = platform::Application::sharedApplication().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), "Unable to print");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    EXPECT_EQ(storedJobs(), 0u);
    EXPECT_EQ(top(), screen);
    // A failed job leaves the helper unfinished; only the completed job in the next test sets this
    // flag.
    EXPECT_FALSE(screen->airPrint()->finished());
}

TEST_F(WifiPrintTest, ACompletedJobIsRecordedOnceAsFinishedAndTheJobListOpens) {
    auto screen = openWifi({item("a.pdf", "%PDF"), item("b.png", "png")});
    ASSERT_TRUE(screen);
    tapPrint();
    ASSERT_EQ(ScreenInput::tap("Print"), InputResult::Done);
    step(0.5);
    ASSERT_EQ(backend_->requests.size(), 1u);
    EXPECT_EQ(backend_->requests[0].documents.size(), 2u);
    EXPECT_FALSE(backend_->requests[0].pageRange) << "all pages";
    // The outcome is reported twice for one request. Without a guard in the completion path the
    // history would then hold two jobs.
    backend_->answer({true, std::nullopt}, 2);
    step(1);

    const auto jobs = DataAccessHelper::getJobHistory();
    ASSERT_EQ(jobs.size(), 1u) << "a second report records nothing";
    EXPECT_EQ(jobs[0]->StatusCode(), 4);
    EXPECT_EQ(jobs[0]->Files().size(), 2u);
    ASSERT_TRUE(jobs[0]->Directory());
    EXPECT_TRUE(jobs[0]->Directory()->isWIFI());
    EXPECT_TRUE(screen->airPrint()->finished());
    EXPECT_EQ(topClass(), "JobHistoryViewController");
}

TEST_F(WifiPrintTest, EveryPrintMakesANewHelperAndTheChosenRangeIsSent) {
    auto screen = openWifi({item("a.pdf", "%PDF")});
    ASSERT_TRUE(screen);
    tapPrint();
    const auto first = screen->airPrint();
    ASSERT_TRUE(first);
    ASSERT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
    step(0.5);

    tapPrint();
    const auto second = screen->airPrint();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    ASSERT_TRUE(dialog());
    // The range is chosen in the second dialog, after the first was cancelled, so the single
    // request must come from the second helper and carry pages 2 to 3.
    dialog()->chooseRange(platform::PageRange{2, 3});
    ASSERT_EQ(ScreenInput::tap("Print"), InputResult::Done);
    step(0.5);
    ASSERT_EQ(backend_->requests.size(), 1u);
    EXPECT_EQ(backend_->requests[0].pageRange, (platform::PageRange{2, 3}));
    EXPECT_EQ(backend_->requests[0].jobName, platform::localizedString("Job from Lumora Enterprise"));
}

// The range as typed: lenient reading, both limits checked from both sides.
TEST(PrintDialogRangeTest, TypedPagesAreReadLeniently) {
    struct Case {
        std::string first;
        std::string last;
        platform::PageRange expected;
    };
    // The first page is raised to at least 1, then the last page to at least the first: "6" and
    // "3" give 6 to 6. Text that is no plain number falls to the lower limit, so "x" beside a
    // first page of 3 gives 3. A plus sign is not accepted either: "+4" ends as 1, not 4.
    const std::vector<Case> cases = {
        {"2", "5", {2, 5}}, {"", "5", {1, 5}},  {"0", "4", {1, 4}},
        {"6", "3", {6, 6}}, {"3", "x", {3, 3}}, {"-2", "+4", {1, 1}},
    };
    platform::PrintDialogViewController dialog("Printer", true);
    // Turns the range on before any text is typed; without a chosen range the dialog reports none,
    // as the check after the loop shows. The pages given here are overwritten by each case.
    dialog.chooseRange(platform::PageRange{1, 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + ".." + c.last);
        dialog.firstPageField()->setText(c.first);
        dialog.lastPageField()->setText(c.last);
        EXPECT_EQ(dialog.chosenRange(), c.expected);
    }
    // Choosing no range must win over whatever was typed before: the result is empty, which stands
    // for all pages.
    dialog.chooseRange(std::nullopt);
    EXPECT_FALSE(dialog.chosenRange());
    platform::PrintDialogViewController noRange("Printer", false);
    noRange.chooseRange(platform::PageRange{2, 2});
    EXPECT_FALSE(noRange.chosenRange()) << "a dialog that offers no range prints all pages";
}

// The parameter is the name of a device profile, which the test passes on when it opens the
// screen.
class WifiPrintDeviceTest : public WifiPrintTest, public ::testing::WithParamInterface<const char*> {};

// A tablet shows the dialog in a popover pointing at the Print button's
// centre (in the screen's view, wherever the page has scrolled); a phone as
// a sheet over the whole screen. Both have Cancel as a way out.
TEST_P(WifiPrintDeviceTest, TheDialogOpensAsTheDeviceShowsIt) {
    // Copied into a string so that the comparison with "tablet" below compares the text and not
    // two pointers.
    const std::string profile = GetParam();
    auto screen = openWifi({item("a.pdf", "%PDF")}, profile);
    ASSERT_TRUE(screen);
    // Scrolls the page by 10 before the tap. At an offset of zero, a popover placed without regard
    // to scrolling would land in the right spot and the test would not notice.
    screen->serviceDetailsScrollView()->setContentOffset({0, 10});
    tapPrint();
    ASSERT_TRUE(dialog());
    const auto popover = printController()->popover();
    if (profile == "tablet") {
        ASSERT_TRUE(popover);
        EXPECT_TRUE(popover->isPopoverVisible());
        EXPECT_EQ(popover->presentedInView(), screen->view());
        const auto button = screen->printButton()->frame();
        const auto scroll = screen->serviceDetailsScrollView()->frame();
        const auto from = popover->presentedFromRect();
        EXPECT_DOUBLE_EQ(from.minX(), scroll.minX() + button.midX());
        // From the page's coordinates to the screen's: add the scroll view's own origin and take
        // off the 10 scrolled. With the scroll view at 50 and the button's centre at 300, the
        // popover points at 340. The horizontal position needs no such step, as the page did not
        // move sideways.
        EXPECT_DOUBLE_EQ(from.minY(), scroll.minY() + button.midY() - 10);
        // The target is a single point's worth of area whose origin is the button's centre, so the
        // checks above compare origins with midpoints.
        EXPECT_DOUBLE_EQ(from.size.width, 1);
        EXPECT_DOUBLE_EQ(from.size.height, 1);
    } else {
        EXPECT_FALSE(popover);
        EXPECT_EQ(top(), dialog()) << "a sheet over the screen";
    }
    // From here both devices share the same end: Cancel closes the dialog, returns to the
    // printer's page and records no job.
    ASSERT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
    step(0.5);
    EXPECT_FALSE(dialog());
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(storedJobs(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, WifiPrintDeviceTest, ::testing::Values("phone480", "tablet"));

}  // namespace
}  // namespace lumora::test
