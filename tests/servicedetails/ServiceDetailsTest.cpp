// The details screen against stored printers and providers: the selection
// judged once at creation, the page's verdict on it, the favourite star,
// the image refresh, the ways off the screen and the nearby panel's room.
#include <gtest/gtest.h>

#include "App/Kit/Nearby/NearbyLocations.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "Platform/UI/ScreenInput.h"
#include "Services/DataModel/Link.h"
#include "tests/servicedetails/ServiceDetailsFixture.h"

namespace lumora::test {
namespace {

using platform::localizedString;

// Flags come out in the order of printContent(), so the result can be compared index by index with
// the supported flags. It reads the live items, so a later call shows any change made to them
// since.
std::vector<bool> selectedFlags(const ServiceDetailsViewController& screen) {
    std::vector<bool> out;
    for (const auto& selection : screen.printContent()) out.push_back(selection->selected);
    return out;
}

// The four files give each outcome once or twice: a.jpg and report.pdf are taken, empty.jpg fails
// on its size and notes.txt on its type. That yields true, false, false, true and a count of 2.
TEST_F(ServiceDetailsTest, SelectionIsJudgedOnceAgainstTheServicesDirectory) {
    auto directory = storeDirectory({.fileTypes = "jpg,pdf"});
    auto service = storeService(directory);
    openService(service, {item("a.jpg"), sized("empty.jpg", 0), item("notes.txt"), item("report.pdf")});
    ASSERT_TRUE(details_);
    std::vector<bool> supported;
    for (const auto& selection : details_->printContent())
        supported.push_back(selection->supportedByDirectory);
    // An empty file has nothing to print even though its type is taken.
    EXPECT_EQ(supported, (std::vector<bool>{true, false, false, true}));
    // Files that cannot be printed start out unselected, so right after creation the two lists
    // must be equal.
    EXPECT_EQ(selectedFlags(*details_), supported);
    // Level 1 is the mixed verdict: some files are taken and some are not.
    EXPECT_EQ(details_->supportLevel(), 1);
    EXPECT_EQ(details_->whatYouWillPrintNumberLabel()->text(), "2");
    // The file list edits the same items; the page follows them when the
    // screen shows again, without judging the files again.
    details_->printContent()[0]->selected = false;
    // Entries 1 and 2 were unselected from the start, so switching off 0 and 3 leaves nothing
    // selected and the count must fall from 2 to 0.
    details_->printContent()[3]->selected = false;
    auto next = std::make_shared<platform::ViewController>();
    // The flags were changed directly on the items. Covering the details with a plain screen and
    // uncovering it again makes the page appear a second time, which is when it has to pick up the
    // change.
    dashboard()->navigationController()->pushViewController(next, false);
    step(0.2);
    dashboard()->navigationController()->popViewControllerAnimated(false);
    step(0.2);
    EXPECT_EQ(details_->whatYouWillPrintNumberLabel()->text(), "0");
    // An empty selection disables printing by itself. The level stays 1 because two of the four
    // files are still unsupported, whatever is selected.
    EXPECT_FALSE(details_->printButton()->isEnabled());
    EXPECT_EQ(details_->supportLevel(), 1);
}

// One row of the verdict table. The level and the print button are separate columns because they
// can differ: a page with every file taken but none selected has level 2 and a disabled button.
struct VerdictCase {
    const char* name;
    StoredDirectory directory;
    StoredService service;
    std::vector<std::pair<std::string, std::size_t>> files;  // name, bytes
    // Positions in files, applied after the screen has built its selection. They index
    // printContent() without a bounds check, so each must be smaller than the number of files in
    // the row.
    std::vector<std::size_t> unselect;
    // In this table 0 goes with a blocked page and the error picture, 1 with a warning that still
    // allows printing, and 2 with no status lines at all.
    int level;
    const char* titleKey;  // "" for none
    bool printEnabled;
    const char* rowImage;  // "" when the kind's picture stays
    // The number of selected files, followed by the limit when the directory sets one above zero:
    // "3/3" under a limit of 3, but plain "2" when maxFiles is 0 or unset.
    const char* number;
};

// The quota counts in units of this size. With a quota of 1, two halves add up to 1048576 bytes
// and pass, while one byte more, 1048577, is refused.
constexpr std::size_t kMegabyte = 1024 * 1024;

// Each row gets its own stored directory and service, and a screen whose page is built without
// being pushed. The checks then compare the level, button, number, status lines and picture with
// the row.
TEST_F(ServiceDetailsTest, PageClassifiesTheSelectionInItsOrder) {
    // Both limits are inclusive and the file limit counts selected files: five files with two
    // unselected give 3/3 and pass, with one unselected 4/3 and fail. Status is compared without
    // regard to case. A missing status counts as available, whereas an empty one counts as
    // offline, and a secure service passes even when offline.
    const std::vector<VerdictCase> cases = {
        {"offline partner",
         {},
         {.status = "Offline"},
         {{"a.jpg", 4}},
         {},
         0,
         "Location not available",
         false,
         "status_error_",
         "1"},
        {"offline enterprise",
         {.id = "office", .type = "ENTERPRISE"},
         {.status = "OFFLINE"},
         {{"a.jpg", 4}},
         {},
         0,
         "Printer not available",
         false,
         "status_error_",
         "1"},
        {"offline but secure",
         {},
         {.status = "offline", .secure = true},
         {{"a.jpg", 4}},
         {},
         2,
         "",
         true,
         "",
         "1"},
        {"empty status",
         {},
         {.status = std::string()},
         {{"a.jpg", 4}},
         {},
         0,
         "Location not available",
         false,
         "status_error_",
         "1"},
        {"no status", {}, {.status = std::nullopt}, {{"a.jpg", 4}}, {}, 2, "", true, "", "1"},
        {"online in capitals", {}, {.status = "ONLINE"}, {{"a.jpg", 4}}, {}, 2, "", true, "", "1"},
        {"file count at the limit",
         {.maxFiles = 3},
         {},
         {{"1.jpg", 4}, {"2.jpg", 4}, {"3.jpg", 4}, {"4.jpg", 4}, {"5.jpg", 4}},
         {0, 1},
         2,
         "",
         true,
         "",
         "3/3"},
        {"file count above the limit",
         {.maxFiles = 3},
         {},
         {{"1.jpg", 4}, {"2.jpg", 4}, {"3.jpg", 4}, {"4.jpg", 4}, {"5.jpg", 4}},
         {0},
         0,
         "notification51",
         false,
         "status_error_",
         "4/3"},
        {"two of five under a limit of three",
         {.maxFiles = 3},
         {},
         {{"1.jpg", 4}, {"2.jpg", 4}, {"3.jpg", 4}, {"4.jpg", 4}, {"5.jpg", 4}},
         {0, 1, 2},
         2,
         "",
         true,
         "",
         "2/3"},
        {"no file limit", {.maxFiles = 0}, {}, {{"1.jpg", 4}, {"2.jpg", 4}}, {}, 2, "", true, "", "2"},
        {"size exactly at the quota",
         {.quota = 1},
         {},
         {{"a.pdf", kMegabyte / 2}, {"b.pdf", kMegabyte / 2}},
         {},
         2,
         "",
         true,
         "",
         "2"},
        {"size one byte above the quota",
         {.quota = 1},
         {},
         {{"a.pdf", kMegabyte / 2}, {"b.pdf", kMegabyte / 2 + 1}},
         {},
         0,
         "notification51",
         false,
         "status_error_",
         "2"},
        {"all taken, none selected", {}, {}, {{"a.jpg", 4}, {"b.jpg", 4}}, {0, 1}, 2, "", false, "", "0"},
        {"none taken",
         {},
         {},
         {{"a.txt", 4}, {"b.txt", 4}},
         {},
         0,
         "Selected files are not supported",
         false,
         "status_error_",
         "0"},
        {"one of three not taken",
         {},
         {},
         {{"a.jpg", 4}, {"b.jpg", 4}, {"c.txt", 4}},
         {},
         1,
         "Some selected files are not supported",
         true,
         "status_alert_",
         "2"},
    };
    // One launch serves all rows, since the screens in the loop are not put on the navigation
    // stack.
    launchOn("phone568");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto wanted = c.directory;
        // The pointer difference is the row's index, which works only while c is a reference into
        // cases; a copy would break it. Many rows share the default id and earlier directories
        // stay stored, so the suffix keeps them apart, as in "acme-0" and "office-1".
        wanted.id = wanted.id + "-" + std::to_string(&c - cases.data());
        auto directory = storeDirectory(wanted);
        auto service = storeService(directory, c.service);
        std::vector<std::shared_ptr<PrintableContent>> items;
        for (const auto& [name, bytes] : c.files) items.push_back(sized(name, bytes));
        // Built but not shown: an enterprise printer would probe its server
        // on appearing.
        auto screen = std::make_shared<ServiceDetailsViewController>();
        // This call creates the selection and judges the files, so it has to come before the loop
        // that unselects by index.
        screen->setPendingPrint(items, service, false);
        for (auto index : c.unselect) screen->printContent()[index]->selected = false;
        // Asking for the view builds the page from the flags as they are now. Built before the
        // unselecting, it would show the count of the initial selection.
        screen->view();
        EXPECT_EQ(screen->supportLevel(), c.level);
        EXPECT_EQ(screen->printButton()->isEnabled(), c.printEnabled);
        EXPECT_EQ(screen->whatYouWillPrintNumberLabel()->text(), c.number);
        // An empty key means the page must have no status label at all, not just a blank one, so
        // the other branch checks for null.
        if (*c.titleKey) {
            ASSERT_TRUE(screen->statusLabel());
            EXPECT_EQ(screen->statusLabel()->text(), localizedString(c.titleKey));
            ASSERT_TRUE(screen->supportLabel());
            EXPECT_FALSE(screen->supportLabel()->text().empty());
            // The row grows with its status lines.
            EXPECT_GT(screen->whatYouWillPrintButton()->frame().height(), 71);
        } else {
            EXPECT_FALSE(screen->statusLabel());
            // 70 is the height of the row without status lines, and the branch above expects more
            // than 71 when they are present.
            EXPECT_EQ(screen->whatYouWillPrintButton()->frame().height(), 70);
        }
        // Rows with an empty rowImage leave the picture unchecked here; the picture for each kind
        // of content has a test of its own.
        if (*c.rowImage) {
            EXPECT_EQ(screen->whatYouWillPrintIconImageView()->image().name(), c.rowImage);
        }
    }
}

// Both limits are set on one directory and broken one after the other, so each text must carry its
// own number: 1 for the files, 2 for the size.
TEST_F(ServiceDetailsTest, FileLimitTextsCarryTheDirectorysNumbers) {
    launchOn("phone568");
    auto directory = storeDirectory({.maxFiles = 1, .quota = 2});
    auto service = storeService(directory);
    auto screen = std::make_shared<ServiceDetailsViewController>();
    screen->setPendingPrint({item("a.jpg"), item("b.jpg")}, service, false);
    screen->view();
    // Two selected files exceed the limit of 1, so the text about the count is expected.
    EXPECT_EQ(screen->supportLabel()->text(), platform::localizedFormat("notification52", 1));
    // One selected file is exactly at the count limit, which leaves the size as the only reason to
    // refuse.
    screen->printContent()[1]->selected = false;
    // Only the recorded size changes, not the file's content. 3 * 1048576 = 3145728 bytes is above
    // the quota of 2, which is 2097152.
    screen->printContent()[0]->printableContent->setFileSize(3 * kMegabyte);
    // The selection flag and the file size were set directly on the items, so the page is rebuilt
    // by hand before its text is read again.
    screen->buildServiceDetails();
    EXPECT_EQ(screen->supportLabel()->text(), platform::localizedFormat("notification87", 2));
}

TEST_F(ServiceDetailsTest, FileRowNamesTheKindOfContent) {
    struct Case {
        std::vector<std::string> files;
        const char* icon;
        std::string text;
    };
    // A single file shows its own name and several of one kind show the kind's name. Kinds are
    // broader than extensions: doc and rtf go together, as do jpg and png, but doc with txt counts
    // as mixed and falls back to the general icon and text.
    const std::vector<Case> cases = {
        {{"a.pdf", "b.pdf"}, "files_ico_pdf_64_", localizedString("Documents")},
        {{"only.pdf"}, "files_ico_pdf_64_", "only.pdf"},
        {{"a.doc", "b.rtf"}, "files_ico_doc_64_", localizedString("Documents")},
        {{"a.jpg", "b.png"}, "files_ico_image_64_", localizedString("Images")},
        {{"a.xls", "b.xls"}, "files_ico_xls_64_", localizedString("Spreadsheets")},
        {{"a.ppt", "b.ppt"}, "files_ico_ppt_64_", localizedString("Presentations")},
        {{"a.doc", "b.txt"}, "files_ico_all_", localizedString("hint21")},
        {{"a.jpg", "b.pdf"}, "files_ico_all_", localizedString("hint21")},
    };
    launchOn("phone568");
    // The star takes every type. The fixture's default list leaves out txt, and here no file
    // should be refused, so that the row depends on the kinds alone.
    auto directory = storeDirectory({.fileTypes = "*"});
    auto service = storeService(directory);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.front());
        std::vector<std::shared_ptr<PrintableContent>> items;
        for (const auto& name : c.files) items.push_back(item(name));
        auto screen = std::make_shared<ServiceDetailsViewController>();
        screen->setPendingPrint(items, service, false);
        screen->view();
        EXPECT_EQ(screen->getWhatYouWillPrintIcon(), c.icon);
        EXPECT_EQ(screen->whatYouWillPrintLabel()->text(), c.text);
    }
}

// The star is tapped on and off again. After each tap the picture is checked along with what a
// printer selection loads from the store, so a change to the picture alone would not pass.
TEST_F(ServiceDetailsTest, FavouriteStarTogglesTheShortcut) {
    auto directory = storeDirectory({});
    auto service = storeService(directory);
    openService(service, {item("a.jpg")});
    ASSERT_TRUE(details_->favoriteTouchView());
    EXPECT_EQ(details_->favoriteImageView()->image().name(), "fav_no_");
    ASSERT_EQ(platform::ScreenInput::tap(localizedString("Favorite")), platform::InputResult::Done);
    step(0.2);
    EXPECT_EQ(details_->favoriteImageView()->image().name(), "fav_ok_");
    EXPECT_TRUE(details_->currentService()->Favorite());
    // Seen by the printer selection's shortcuts.
    auto picker =
        std::make_shared<SelectPrinterViewController>(std::vector<std::shared_ptr<PrintableContent>>{});
    // The picker is not on screen, so its shortcuts are loaded by hand. The array holds what was
    // found at that moment, which is why it is loaded again after the second tap.
    picker->loadShortcutsArrays();
    ASSERT_EQ(picker->favoritesArray().size(), 1u);
    ASSERT_EQ(platform::ScreenInput::tap(localizedString("Favorite")), platform::InputResult::Done);
    step(0.2);
    EXPECT_EQ(details_->favoriteImageView()->image().name(), "fav_no_");
    picker->loadShortcutsArrays();
    EXPECT_TRUE(picker->favoritesArray().empty());
}

// The other directory is stored too, so the first notice names one that exists and is ignored
// because it is not this screen's.
TEST_F(ServiceDetailsTest, ImagesRefreshOnlyForTheScreensDirectory) {
    auto directory = storeDirectory({.id = "acme"});
    storeDirectory({.id = "other"});
    auto service = storeService(directory);
    openService(service, {item("a.jpg")});
    // The marker differs from the picture the screen sets, so any refresh shows as a change of
    // name. The two notices that follow differ only in their directory id.
    auto marker = platform::ResizableImage::named("1x1");
    details_->partnerImageView()->setImage(marker);
    details_->imagesLoaded({.imageType = 48, .directoryId = "other", .success = true});
    EXPECT_EQ(details_->partnerImageView()->image().name(), "1x1");
    details_->imagesLoaded({.imageType = 48, .directoryId = "acme", .success = true});
    EXPECT_NE(details_->partnerImageView()->image().name(), "1x1");
}

// The same question is answered both ways: "No" must leave the screen and its one file untouched
// before "Yes" is tried.
TEST_F(ServiceDetailsTest, HomeAsksAndYesEmptiesTheSelection) {
    auto service = storeService(storeDirectory({}));
    openService(service, {item("a.jpg")});
    details_->home();
    ASSERT_TRUE(app().topAlert());
    app().topAlert()->clickButtonAtIndex(1);  // "No"
    step(0.2);
    EXPECT_EQ(top(), details_);
    EXPECT_EQ(details_->printContent().size(), 1u);
    details_->home();
    app().topAlert()->clickButtonAtIndex(0);  // "Yes"
    step(0.5);
    // The fixture's details_ still holds the screen after it has left the stack, so its selection
    // can be read here.
    EXPECT_TRUE(details_->printContent().empty());
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

// The print entry shows its shortcut printer (pushed on a phone, in a sheet
// of its own on a tablet);
// "Change Printer" hands the content as first given to a new printer
// selection, and the details screen is gone from the stack.
class ChangePrinterTest : public ServiceDetailsTest, public ::testing::WithParamInterface<const char*> {};

// With the switch flag set, the screen offers "Change Printer" in place of the favourite star.
TEST_P(ChangePrinterTest, HandsOverTheContentAsFirstGiven) {
    auto service = storeService(storeDirectory({}));
    launchOn(GetParam());
    auto screen = std::make_shared<ServiceDetailsViewController>();
    screen->setPendingPrint({item("a.jpg"), item("b.txt")}, service, true);
    showAsThePrintEntryDoes(screen);
    EXPECT_FALSE(screen->favoriteTouchView());
    ASSERT_TRUE(screen->switchPrinterButton());
    // b.txt is not in the default file types, so this leaves no file selected. The picker must
    // still receive both, which shows that it gets the original list rather than the current
    // selection.
    screen->printContent()[0]->selected = false;
    ASSERT_EQ(platform::ScreenInput::tap(localizedString("Change Printer")), platform::InputResult::Done);
    step(0.5);
    auto picker = std::dynamic_pointer_cast<SelectPrinterViewController>(top());
    ASSERT_TRUE(picker) << topClass();
    EXPECT_EQ(picker->printContent().size(), 2u);
    auto nav = picker->navigationController();
    ASSERT_TRUE(nav);
    // On a tablet the selection is the sheet's only screen; on a phone it
    // takes the details screen's place above the dashboard.
    EXPECT_EQ(nav->viewControllers().size(), AppAdditions::isTablet() ? 1u : 2u);
    // The size alone would not tell which screens remain, so each one on the stack is checked not
    // to be a details screen.
    for (const auto& onStack : nav->viewControllers())
        EXPECT_FALSE(std::dynamic_pointer_cast<ServiceDetailsViewController>(onStack));
}

// The two profiles take the two branches of showAsThePrintEntryDoes: a push onto the dashboard's
// stack and a sheet with its own navigation controller.
INSTANTIATE_TEST_SUITE_P(Devices, ChangePrinterTest, ::testing::Values("phone568", "tablet"));

// On a phone the print entry's screen is pushed above the dashboard, so going back must end there.
TEST_F(ServiceDetailsTest, BackOfThePrintEntrysScreenDismissesIt) {
    auto service = storeService(storeDirectory({}));
    launchOn("phone568");
    auto screen = std::make_shared<ServiceDetailsViewController>();
    screen->setPendingPrint({item("a.jpg")}, service, true);
    showAsThePrintEntryDoes(screen);
    screen->back();
    step(0.5);
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

// A provider is opened by its directory and a nearby location instead of a service, so there is no
// favourite star and the panel lists that one location.
TEST_F(ServiceDetailsTest, ProviderScreenShowsItsNearestLocationAndKeepsThePanelExpanded) {
    auto main = mainContext();
    auto directory = storeDirectory({.id = "chain"});
    auto nearby = main->insertNew<ServiceInfo>();
    nearby->setName(std::string("Chain, High Street"));
    nearby->setDisplay(std::string("Chain, High Street"));
    // The distance of a ServiceInfo is text, unlike that of a Service, which is a number. White
    // space is left around it here on purpose.
    nearby->setGeoDistance(std::string(" 850\n"));
    auto phone = main->insertNew<Link>();
    phone->setType(std::string("PHONE"));
    phone->setData(std::string("+1 (555) 010-0199"));
    nearby->addLinksObject(phone);
    directory->setServiceNearby(nearby);
    ASSERT_TRUE(main->save());
    openDirectory(directory, {item("a.jpg")}, nearby);
    EXPECT_EQ(details_->title(), localizedString("Provider details"));
    EXPECT_FALSE(details_->favoriteTouchView());
    ASSERT_TRUE(details_->nearbyLocationsView());
    ASSERT_EQ(details_->nearbyLocationsView()->services().size(), 1u);
    EXPECT_EQ(details_->nearbyLocationsView()->services()[0].Name, "Chain, High Street");
    // The panel's growth moves what lies below it, and a screen that was
    // expanded stays so when it shows again.
    const double partnerTop = details_->partnerImageView()->frame().minY();
    // Called directly, as if the panel had grown by 88. The partner picture must move down by
    // exactly that from the position saved above, which has to be read before this call.
    details_->changedLocationsHeightTo(88);
    step(0.5);
    EXPECT_EQ(details_->partnerImageView()->frame().minY(), partnerTop + 88);
    // The scrollable height is tied to the bottom of the partner picture plus 25, so it grows with
    // the panel and the picture can still be reached.
    EXPECT_EQ(details_->serviceDetailsScrollView()->contentSize().height,
              details_->partnerImageView()->frame().maxY() + 25);
    EXPECT_TRUE(details_->isNearbyExpanded());
    // The rebuild must carry the expanded state over from the screen to the panel, so the panel is
    // fetched again afterwards instead of being held from before.
    details_->buildServiceDetails();
    EXPECT_TRUE(details_->nearbyLocationsView()->isExpanded());

    // Without the user's leave to use the place there is no panel.
    platform::LocationManager::setAuthorizationStatus(platform::LocationAuthorizationStatus::Denied);
    // The permission is changed while the screen is up, and the page is rebuilt to take it into
    // account. The panel is then gone altogether, so the accessor gives null.
    details_->buildServiceDetails();
    EXPECT_FALSE(details_->nearbyLocationsView());
}

// The covered screen stays on the stack and alive, so it is being hidden, not destroyed, that must
// end the listening. Showing it again must start it anew.
TEST_F(ServiceDetailsTest, ScreenHearsTheFacadeOnlyWhileShown) {
    auto service = storeService(storeDirectory({}));
    openService(service, {item("a.jpg")});
    EXPECT_TRUE(details_->isListening());
    auto next = std::make_shared<platform::ViewController>();
    dashboard()->navigationController()->pushViewController(next, false);
    step(0.2);
    EXPECT_FALSE(details_->isListening());
    dashboard()->navigationController()->popViewControllerAnimated(false);
    step(0.2);
    EXPECT_TRUE(details_->isListening());
}

}  // namespace
}  // namespace lumora::test
