// The printer choice and the release through the screen layer against the
// simulator's access-control server: remembered printers, addresses passed
// on unchanged, releases in order and never twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/AccessControl/KVACFileTableViewController.h"
#include "Destinations/AccessControl/KVACPrintViewController.h"
#include "Destinations/AccessControl/KVACPrinterSelectionTableViewController.h"
#include "Destinations/AccessControl/QRCodeViewController.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Graphics/QrCodes.h"
#include "Platform/UI/CaptureSession.h"
#include "Platform/UI/TableView.h"
#include "Services/DataModel/KVACPrinter.h"
#include "tests/kvac/AccessControlFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

// Both arguments are moved into the record. The remaining fields are the same for each held file,
// so tests can tell files apart by guid and job name alone.
SimHeldFile heldFile(std::string guid, std::string jobName) {
    return SimHeldFile{std::move(guid), std::move(jobName), "Word", "1", "100", "2026-12-01T09:30:00"};
}

// PNG's chunk check (CRC-32, as zlib computes it).
std::uint32_t pngCrc(const std::uint8_t* bytes, std::size_t size) {
    // The register starts with all bits set and is inverted on return, as PNG prescribes. The loop
    // works bit by bit without a table, which is enough for the 17 bytes checked here.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch. Unsigned arithmetic makes the wrap from 0 to
        // 0xFFFFFFFF well defined.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A whole PNG whose header claims `side` x `side` pixels (its pixels those
// of a 1 x 1 picture): more than Image decodes when side is large.
platform::Data pngClaimingSide(std::uint32_t side) {
    // Starting from a real encoded picture keeps every other chunk valid, so the claimed size is
    // the one thing that differs from an ordinary file.
    auto png = *platform::pngRepresentation(platform::Image(1, 1, 1.0, std::vector<std::uint8_t>(4, 255)));
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ..., CRC.
    for (const std::size_t at : {16u, 20u}) {
        // PNG stores numbers with the high byte first. For side 60000, which is 0xEA60, the four
        // bytes written are 00 00 EA 60, once at offset 16 for the width and once at 20 for the
        // height.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
    }
    // The check covers the chunk's type and data but not its length: 4 bytes of "IHDR" plus 13 of
    // data are 17, starting at offset 12. It is stored right behind them at 12 + 17 = 29. Without
    // the new value a decoder could turn the file down for a bad check instead of its size.
    const auto crc = pngCrc(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

// Makes a selected file without going through the list. The guid is what the server's record of
// releases is compared with; the job name is derived from it, "job G-1" for "G-1".
KVACFile chosen(const std::string& guid) {
    KVACFile f;
    f.setGuid(guid);
    f.setJobName("job " + guid);
    return f;
}

// One instant is formatted in three zones, with no server or shell. Berlin is an hour ahead of UTC
// in November and New York five hours behind, so the last case also falls on the previous day.
TEST(AccessControlDateTest, LastUseIsWrittenInTheDevicesZone) {
    const auto when =
        std::chrono::system_clock::time_point(std::chrono::seconds(1796000000));  // 2026-11-30 00:53:20 UTC
    const struct {
        const char* zone;
        const char* expected;
    } cases[] = {{"UTC", "2026-11-30 00:53:20"},
                 {"Europe/Berlin", "2026-11-30 01:53:20"},
                 {"America/New_York", "2026-11-29 19:53:20"}};
    for (const auto& c : cases) {
        // The zone is set through a static function and so outlasts the loop and the test. It is
        // cleared after the last case so that later tests do not inherit New York.
        platform::DateFormatter::setCurrentTimeZoneIdentifier(c.zone);
        EXPECT_EQ(KVACPrinterSelectionTableViewController::formatLastUsed(when), c.expected) << c.zone;
    }
    platform::DateFormatter::setCurrentTimeZoneIdentifier(std::nullopt);
}

// Starts each test signed in, with three files held on the server and the shell running. Tests
// open the printer choice with openChoice(), hand it an address, then press Print and compare the
// server's record with the stored selection and printers.
class AccessControlReleaseTest : public AccessControlTest {
protected:
    void SetUp() override {
        AccessControlTest::SetUp();
        // The certificate, the credentials and the held files are put in place before the shell is
        // launched, so the screens find a finished sign-in and no certificate question comes
        // between the steps.
        trustServerCertificate();
        storeCredentials();
        holdFiles({heldFile("G-1", "one"), heldFile("G-2", "two"), heldFile("G-3", "three")});
        launchShell();
        // A fixed zone keeps the dates on screen independent of the machine that runs the tests.
        // TearDown clears it again before the base class takes the rest down.
        platform::DateFormatter::setCurrentTimeZoneIdentifier("UTC");
    }
    void TearDown() override {
        platform::DateFormatter::setCurrentTimeZoneIdentifier(std::nullopt);
        AccessControlTest::TearDown();
    }
    // Lets work started by a tap or a push run to its end. The first step gives it time to begin,
    // since a check for idle made at once could pass before anything had started; the last one
    // lets the screens take up the result.
    void finish() {
        step(0.2);
        EXPECT_TRUE(waitFor([] { return idle(); }));
        step(0.5);
    }
    // The held files, then the printer choice on top, as Next leaves them.
    std::shared_ptr<KVACPrinterSelectionTableViewController> openChoice() {
        // The list is kept in a member because later checks compare it with the top of the stack
        // and read its rows after going back.
        list = ScreenCatalogue::shared().makeAs<KVACFileTableViewController>("KVACFileTableViewController");
        shell->navControl()->pushViewController(list, false);
        finish();
        auto choice = ScreenCatalogue::shared().makeAs<KVACPrinterSelectionTableViewController>(
            "KVACPrinterSelectionTableViewController");
        // The function returns a value, and ASSERT macros work only in functions returning void.
        // It therefore records the failure and returns null, and each caller asserts on the
        // result.
        EXPECT_TRUE(choice);
        if (!choice) return nullptr;
        shell->navControl()->pushViewController(choice, false);
        step(0.3);
        return choice;
    }
    // Gives null when another kind of screen is on top, so asserting on the result also proves
    // that the address led to the print screen.
    std::shared_ptr<KVACPrintViewController> printScreen() {
        return std::dynamic_pointer_cast<KVACPrintViewController>(shell->navControl()->topViewController());
    }
    // Writes the selection straight into the shell's services instead of ticking rows. The order
    // given is kept, and the releases are expected in that same order.
    static void choose(std::vector<std::string> guids) {
        std::vector<KVACFile> files;
        for (const auto& g : guids) files.push_back(chosen(g));
        shellServices()->setKvacSelectedFiles(files);
    }
    // Replaces the whole set of refused guids, so refuse({}) makes the server accept everything
    // again. The lock is needed because the running simulator shares this state.
    void refuse(std::vector<std::string> guids) {
        std::lock_guard lock(access->state().mutex);
        access->state().accessControl.refusedGuids = std::move(guids);
    }
    // Keeps the order of the server's record, so comparing the result checks sequence, omissions
    // and repeats in one go.
    std::vector<std::string> releasedGuids() {
        std::vector<std::string> out;
        for (const auto& r : releases()) out.push_back(r.guid);
        return out;
    }
    // Reads the remembered printers from the main context, as stored, and not from the choice
    // screen's own list.
    static std::vector<std::shared_ptr<KVACPrinter>> printerRows() {
        return DataAccessHelper::getKVACPrinters(mainContext());
    }
    // What is still selected in the shell's services. After a release this is the work left over:
    // empty on full success, the refused files otherwise.
    static std::vector<std::string> selectedGuids() {
        std::vector<std::string> out;
        for (const auto& f : shellServices()->kvacSelectedFiles()) out.push_back(f.guid());
        return out;
    }

    // Set by openChoice() and null until then.
    std::shared_ptr<KVACFileTableViewController> list;
};

// Covers both ends of the typed address: an empty field must not open the print screen, and a
// typed text must arrive with its blanks, since nothing on the way trims it.
TEST_F(AccessControlReleaseTest, TypedAddressesGoOnAsTypedAndAnEmptyOneStartsNothing) {
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    ASSERT_EQ(ScreenInput::tap(platform::localizedString("hint129")), InputResult::Done) << screenText();
    ASSERT_EQ(ScreenInput::pressReturn(), InputResult::Done);
    step(0.3);
    // Return on the empty field leaves the choice on top and takes the focus away, so the field
    // has to be tapped again before text can be typed.
    EXPECT_EQ(shell->navControl()->topViewController(), choice);
    EXPECT_FALSE(choice->printerAddressTextField()->isFirstResponder());
    ASSERT_EQ(ScreenInput::tap(platform::localizedString("hint129")), InputResult::Done);
    ASSERT_EQ(ScreenInput::typeText("  10.0.0.7 "), InputResult::Done);
    ASSERT_EQ(ScreenInput::pressReturn(), InputResult::Done);
    step(0.5);
    auto print = printScreen();
    ASSERT_TRUE(print) << screenText();
    // The two leading blanks and the trailing one survive, both in the value used for printing and
    // in the title shown.
    EXPECT_EQ(print->printerIp(), "  10.0.0.7 ");
    EXPECT_EQ(print->gTitle()->text(), "  10.0.0.7 ");
}

TEST_F(AccessControlReleaseTest, AScannedTextIsPassedOnUnchanged) {
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    // Calls the function that receives the scanner's text directly, so no camera or picture is
    // needed. The text is no address and holds markup characters, which shows that it is neither
    // checked nor escaped here.
    choice->modalDismissed("not an address: <&>");
    step(0.5);
    auto print = printScreen();
    ASSERT_TRUE(print);
    EXPECT_EQ(print->printerIp(), "not an address: <&>");
}

TEST_F(AccessControlReleaseTest, ThreeReleasesInOrderThenOnePrinterRowNewestFirst) {
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    {
        // An older printer and an earlier use of the same address.
        auto context = mainContext();
        for (const auto& [ip, secs] :
             std::vector<std::pair<std::string, long>>{{"10.0.0.9", 100}, {"10.0.0.7", 50}}) {
            auto row = context->insertNew<KVACPrinter>();
            row->setIp(ip);
            row->setLastUsed(platform::StoreDate(std::chrono::seconds(secs)));
        }
        ASSERT_TRUE(context->save());
    }
    // The order differs from the server's own, G-1, G-2, G-3, so a release that followed the held
    // list instead of the selection would fail the comparison.
    choose({"G-3", "G-1", "G-2"});
    choice->modalDismissed("10.0.0.7");
    step(0.5);
    auto print = printScreen();
    ASSERT_TRUE(print);
    ASSERT_EQ(ScreenInput::tap(platform::localizedString("Print")), InputResult::Done) << screenText();
    finish();
    EXPECT_EQ(releasedGuids(), (std::vector<std::string>{"G-3", "G-1", "G-2"}));
    // Full success switches the screen over: the done part appears, the Print button goes, and the
    // selection is emptied so that nothing is left to send a second time.
    EXPECT_TRUE(print->printDone());
    EXPECT_FALSE(print->doneContainer()->isHidden());
    EXPECT_TRUE(print->printButton()->isHidden());
    EXPECT_TRUE(selectedGuids().empty());
    auto rows = printerRows();
    ASSERT_EQ(rows.size(), 2u);
    const auto now = clock().wallNow();
    for (const auto& row : rows) {
        if (row->ip() == "10.0.0.7") {
            // The time is written while the test runs, so it is compared with the clock within
            // five seconds. The old value of 50 seconds after the epoch would be far outside.
            EXPECT_LE(std::chrono::abs(*row->lastUsed() - now), std::chrono::seconds(5));
        }
    }
    // Back to the choice (through the list): the printer used is on top.
    print->back();
    step(0.5);
    EXPECT_EQ(shell->navControl()->topViewController(), list);
    // The same choice object is pushed again. Its list must be read anew on appearing, or it would
    // still show the order from before the release.
    shell->navControl()->pushViewController(choice, false);
    step(0.5);
    ASSERT_EQ(choice->printerList().size(), 2u);
    EXPECT_EQ(choice->printerList().front()->ip(), "10.0.0.7");
    // Looks for the date in the form the screen writes it, built by the same function from the
    // stored value, so the row shows the new use and not the old one.
    EXPECT_NE(screenText().find(KVACPrinterSelectionTableViewController::formatLastUsed(
                  *choice->printerList().front()->lastUsed())),
              std::string::npos)
        << screenText();
}

// One refusal must not stop the files behind it, and the second attempt must not repeat the ones
// already out. With G-2 refused, the first round releases G-1 and G-3 and the second only G-2.
TEST_F(AccessControlReleaseTest, APartialFailureSendsOnlyTheRestAgain) {
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    choose({"G-1", "G-2", "G-3"});
    refuse({"G-2"});
    choice->modalDismissed("10.0.0.8");
    step(0.5);
    auto print = printScreen();
    ASSERT_TRUE(print);
    ASSERT_EQ(ScreenInput::tap(platform::localizedString("Print")), InputResult::Done);
    finish();
    // One alert at the end of the batch; the others went out.
    EXPECT_TRUE(alertTitled(platform::localizedString("Connection Error"))) << screenText();
    EXPECT_EQ(releasedGuids(), (std::vector<std::string>{"G-1", "G-3"}));
    // Files leave the selection as they succeed, so what remains is exactly the work for the next
    // attempt.
    EXPECT_EQ(selectedGuids(), (std::vector<std::string>{"G-2"}));
    EXPECT_FALSE(print->printDone());
    // The printer is remembered after the whole batch has succeeded; a partial release adds no
    // row. The single row appears after the second round.
    EXPECT_TRUE(printerRows().empty());
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);

    refuse({});
    ASSERT_EQ(ScreenInput::tap(platform::localizedString("Print")), InputResult::Done);
    finish();
    // The record runs over both rounds. G-1 and G-3 appear once each, with G-2 behind them, which
    // proves that nothing was printed twice.
    EXPECT_EQ(releasedGuids(), (std::vector<std::string>{"G-1", "G-3", "G-2"}));
    EXPECT_TRUE(print->printDone());
    EXPECT_EQ(printerRows().size(), 1u);
}

// Ticked by taps on the list, as a person does; one refused. The alert
// says the release failed (not the shell's certificate notice), and back on
// the list only the file still to release is ticked.
TEST_F(AccessControlReleaseTest, AfterAPartialReleaseTheListTicksOnlyWhatIsLeft) {
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    // The choice was pushed over the list, so it is taken off to reach the rows and pushed again
    // once the files are ticked. The test keeps its pointer, so the same object is used.
    shell->navControl()->popViewControllerAnimated(false);
    step(0.3);
    for (const char* name : {"one", "two", "three"}) {
        ASSERT_EQ(ScreenInput::tap(name), InputResult::Done) << screenText();
        step(0.2);
    }
    // Confirms that the taps reached the shared selection; without this, the later check of the
    // ticks could pass or fail for the wrong reason.
    ASSERT_EQ(selectedGuids().size(), 3u);
    refuse({"G-2"});
    shell->navControl()->pushViewController(choice, false);
    step(0.3);
    choice->modalDismissed("10.0.0.8");
    step(0.5);
    auto print = printScreen();
    ASSERT_TRUE(print);
    ASSERT_EQ(ScreenInput::tap(platform::localizedString("Print")), InputResult::Done);
    finish();
    auto alert = platform::Application::sharedApplication().topAlert();
    ASSERT_TRUE(alert) << screenText();
    EXPECT_EQ(alert->message(), platform::localizedString("notification85"));
    // Checked separately so that a certificate notice on top at this moment is not mistaken for
    // the failed release.
    EXPECT_NE(alert->message(), platform::localizedString("notification90"));
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);

    print->back();
    step(0.5);
    ASSERT_EQ(shell->navControl()->topViewController(), list);
    // Collected by guid, so the comparison does not depend on the order of the rows. Every row is
    // included, which also catches a tick that should have gone.
    std::map<std::string, bool> ticked;
    for (std::size_t row = 0; row < list->currentParseBatch().size(); ++row) {
        auto cell = list->tableView()->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell);
        ticked[list->currentParseBatch()[row].guid()] =
            cell->accessoryType() == platform::TableViewCellAccessoryType::Checkmark;
    }
    EXPECT_EQ(ticked, (std::map<std::string, bool>{{"G-1", false}, {"G-2", true}, {"G-3", false}}));
    // With G-2 still ticked there is something to release, so the way on must be open.
    EXPECT_TRUE(list->nextButton()->isEnabled());
}

TEST_F(AccessControlReleaseTest, BackAfterADeletingReleaseRefetchesTheList) {
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    choose({"G-1", "G-2"});
    choice->modalDismissed("10.0.0.8");
    step(0.5);
    auto print = printScreen();
    ASSERT_TRUE(print);
    // Has the server drop each file once it is released, so the list fetched earlier no longer
    // matches what is held.
    print->deleteAfter()->setOn(true);
    ASSERT_EQ(ScreenInput::tap(platform::localizedString("Print")), InputResult::Done);
    finish();
    ASSERT_TRUE(print->printDone());
    // Counted after the release and before going back, so the difference is what the return itself
    // causes: one new fetch of the list.
    const auto before = signInRequests();
    print->back();
    finish();
    EXPECT_EQ(shell->navControl()->topViewController(), list);
    EXPECT_EQ(signInRequests(), before + 1);
    // Three files were held and two released with deletion, so G-3 is the one left.
    ASSERT_EQ(list->currentParseBatch().size(), 1u);
    EXPECT_EQ(list->currentParseBatch().front().guid(), "G-3");
}

TEST_F(AccessControlReleaseTest, HomeAsksBeforeSuccessOnly) {
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    choose({"G-1"});
    choice->modalDismissed("10.0.0.8");
    step(0.5);
    auto print = printScreen();
    ASSERT_TRUE(print);
    // Nothing has been released yet, so leaving asks first. Answering No must keep the very same
    // print screen with its work intact.
    print->home();
    step(0.2);
    ASSERT_TRUE(alertTitled(platform::localizedString("Warning"))) << screenText();
    ASSERT_EQ(ScreenInput::chooseAlertButton(platform::localizedString("No")), InputResult::Done);
    step(0.3);
    EXPECT_EQ(printScreen(), print);
    ASSERT_EQ(ScreenInput::tap(platform::localizedString("Print")), InputResult::Done);
    finish();
    // After success the same call asks nothing and unwinds the stack to its first screen. The
    // record still holds a single release, so neither call to home() sent anything.
    print->home();
    step(0.5);
    EXPECT_EQ(shell->navControl()->viewControllers().size(), 1u);
    EXPECT_EQ(releasedGuids(), (std::vector<std::string>{"G-1"}));
}

// The camera's picture: a QR code made by ZXing's writer, or other bytes.
class AccessControlScanTest : public AccessControlReleaseTest {
protected:
    void TearDown() override {
        // The picture is set through a static function, so it is taken away before the next test,
        // which would otherwise start with this one's camera.
        platform::DefaultCamera::setPicture(std::nullopt);
        AccessControlReleaseTest::TearDown();
    }
    // Binary mode keeps the bytes exactly as given. The stream is a temporary and closes at the
    // end of the statement, so the file is complete when its path is returned. The same name
    // overwrites the earlier picture.
    std::filesystem::path writePicture(const std::string& name, const platform::Data& bytes) {
        const auto file = std::filesystem::temp_directory_path() / ("kvac-" + name);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::filesystem::path codePicture(const std::string& text) {
        auto image = platform::qr::makeCode(text, 300);
        EXPECT_TRUE(image);
        return writePicture("code.png", *platform::pngRepresentation(*image));
    }
    std::shared_ptr<QRCodeViewController> openScanner(KVACPrinterSelectionTableViewController& choice) {
        EXPECT_EQ(ScreenInput::tap(platform::localizedString("QRCodeScanner")), InputResult::Done)
            << screenText();
        step(0.5);
        // Asks the application and not the navigation stack, because the scanner is presented over
        // the stack, whose top remains the choice. The result is null if the scanner has already
        // closed.
        auto top = platform::Application::sharedApplication().topViewController();
        return std::dynamic_pointer_cast<QRCodeViewController>(top);
    }
};

TEST_F(AccessControlScanTest, TheFirstCodeEndsTheScanAndGoesOnUnchanged) {
    // A scheme, a port, a path, a blank and markup characters in one text: any trimming, parsing
    // or escaping on the way would change it.
    const std::string text = "ipp://10.0.0.5:631/queue one?x=<&>";
    // Set before the scanner opens, so the code can be found at once. For that reason the
    // scanner's pointer is not used: it may already be closed when openScanner() looks for it.
    platform::DefaultCamera::setPicture(codePicture(text));
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    (void)openScanner(*choice);
    step(0.5);
    auto print = printScreen();
    ASSERT_TRUE(print) << screenText();
    EXPECT_EQ(print->printerIp(), text);
    // The scanner must be gone as well as the print screen open, or it would still cover the
    // result.
    EXPECT_FALSE(shell->navControl()->presentedViewController());
}

TEST_F(AccessControlScanTest, NoCameraOrNoCodeReportsNothingAndCancelCloses) {
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    // Each case must leave the scanner waiting, for a different reason: no picture at all, bytes
    // that do not decode, a picture that holds no code, and one too large to decode. At 60000 x
    // 60000 pixels and four bytes each, the last would need 14.4 GB.
    const struct {
        const char* name;
        std::optional<platform::Data> picture;  // nothing: no camera
    } cases[] = {
        {"no camera", std::nullopt},
        {"damaged picture", platform::dataFromString("\x89PNG\r\n\x1a\nnot really")},
        {"picture without a code", platform::pngRepresentation(platform::Image(
                                       64, 64, 1.0, std::vector<std::uint8_t>(64 * 64 * 4, 255)))},
        {"picture larger than pictures are decoded", pngClaimingSide(60000)},
    };
    // The large picture's header is read as it claims (a whole PNG).
    ASSERT_EQ(platform::Image::imageWithData(pngClaimingSide(1))->pixelWidth(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DefaultCamera::setPicture(c.picture ? std::optional(writePicture("pic", *c.picture))
                                                      : std::nullopt);
        auto scanner = openScanner(*choice);
        ASSERT_TRUE(scanner) << screenText();
        // Leaves the scanner a full second to look at the picture. It must then still be scanning,
        // with nothing reported to the choice below it.
        step(1.0);
        EXPECT_TRUE(scanner->isScanning());
        EXPECT_EQ(shell->navControl()->topViewController(), choice);
        ASSERT_EQ(ScreenInput::tap(platform::localizedString("Cancel")), InputResult::Done) << screenText();
        // Cancel has to close the scanner completely, since the next case opens a new one from the
        // same choice.
        step(0.5);
        EXPECT_FALSE(shell->navControl()->presentedViewController());
    }
}

// The camera runs only while the scanner is on screen: a sheet over it stops
// it until it comes back, and the scan ends when the screen that asked for
// the scanner closes it, as it would on a code or Cancel.
TEST_F(AccessControlScanTest, TheCameraRunsOnlyWhileTheScannerIsOnScreen) {
    auto choice = openChoice();
    ASSERT_TRUE(choice);
    auto scanner = openScanner(*choice);
    ASSERT_TRUE(scanner) << screenText();
    EXPECT_TRUE(scanner->isCapturing());

    // Any screen will do as the cover. The camera stops while the scan itself stays open, which is
    // the difference between being covered and being closed.
    auto over = std::make_shared<platform::ViewController>();
    ASSERT_TRUE(scanner->presentViewController(over, false));
    EXPECT_FALSE(scanner->isCapturing());
    EXPECT_TRUE(scanner->isScanning());
    // The scanner dismisses what it presented, not itself, so it is on screen again and the camera
    // resumes without a new scan being started.
    scanner->dismissViewController(false);
    EXPECT_FALSE(over->presentingViewController());
    EXPECT_TRUE(scanner->isCapturing());

    // Here the screen that presented the scanner dismisses it. That ends the scan for good, and
    // with no code read, nothing is pushed on top of the choice.
    choice->dismissViewController(false);
    step(0.5);
    EXPECT_FALSE(scanner->isScanning());
    EXPECT_EQ(shell->navControl()->topViewController(), choice);
}

}  // namespace
}  // namespace lumora::test
