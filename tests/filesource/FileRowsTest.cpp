// The file row shared by the file lists: the file-type icon rule, the row
// made from its interface file, its counter, its backgrounds and colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "App/Kit/Widgets/FileCell.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using lumora::FileCell;
using lumora::FileCellBox;
using lumora::fileTypeIconName;
using platform::Color;

// MainBundle's resources folder and DeviceState's system version are set through static calls, so
// they outlive a single test. SetUp points the bundle at the source tree's resources before a row
// is built, and TearDown puts both back, so no later test inherits this one's folder or version.
class FileRowsTest : public lumora::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    }
    void TearDown() override {
        // The accessory test ends with the version at "10.0"; without this reset, the tests after
        // it would build their rows under that version.
        platform::DeviceState::reset();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }
    // Gives the name of the image behind the row, or an empty string while the row has no
    // background. The empty string makes a comparison with an expected name fail cleanly instead
    // of dereferencing null.
    static std::string backgroundOf(const FileCell& cell) {
        return cell.rowBackground() ? cell.rowBackground()->image().name() : std::string();
    }
};

// A plain TEST, because the rule takes only a name and needs neither the resources folder nor a
// row.
TEST(FileTypeIcon, TheFirstKindFoundInTheNameDecides) {
    struct Case {
        const char* name;
        const char* icon;
    };
    // Upper and lower case count the same, and the dot belongs to the kind: "pdf" alone falls
    // through to the general icon, as do the empty name and kinds without an icon of their own,
    // such as ".csv" and ".htm". The names with two kinds pin down which one wins.
    const Case cases[] = {
        {"Minutes.DOCX", "files_ico_doc_64_"},
        {"letter.dot", "files_ico_doc_64_"},
        {"notes.rtf", "files_ico_doc_64_"},
        {"deck.pptx", "files_ico_ppt_64_"},
        {"show.PPS", "files_ico_ppt_64_"},
        {"template.pot", "files_ico_ppt_64_"},
        {"chart.xlsx", "files_ico_xls_64_"},
        {"form.xlt", "files_ico_xls_64_"},
        {"photo.JPEG", "files_ico_image_64_"},
        {"scan.tiff", "files_ico_image_64_"},
        {"icon.png", "files_ico_image_64_"},
        {"old.bmp", "files_ico_image_64_"},
        {"anim.gif", "files_ico_image_64_"},
        {"shot.jpe", "files_ico_image_64_"},
        {"readme.txt", "files_ico_txt_64_"},
        {"Report.PDF", "files_ico_pdf_64_"},
        // Word before spreadsheet: the content type says spreadsheet.
        {"a.xls.doc", "files_ico_doc_64_"},
        // The text file before the PDF, the picture before both.
        {"a.pdf.txt", "files_ico_txt_64_"},
        {"a.txt.png", "files_ico_image_64_"},
        {"page.html", "icon_Email_other_64_"},
        {"page.htm", "icon_Email_other_64_"},
        {"mail.mht", "icon_Email_other_64_"},
        {"data.csv", "icon_Email_other_64_"},
        {"pdf", "icon_Email_other_64_"},
        {"", "icon_Email_other_64_"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileTypeIconName(c.name), c.icon) << c.name;
}

TEST_F(FileRowsTest, ARowFromItsFileIsFoundAgainByItsOneIdentifier) {
    auto cell = FileCell::cellFromNib();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->className(), "FileCell");
    EXPECT_EQ(cell->reuseIdentifier(), "FileCellId") << "whatever the file says";
    // An assertion rather than an expectation, since the checks that follow dereference these
    // views.
    ASSERT_TRUE(cell->titleLabel() && cell->detailsLabel() && cell->thumbnail() && cell->selectedImage());
    ASSERT_TRUE(cell->loadingIndicator());
    EXPECT_TRUE(cell->loadingIndicator()->hidesWhenStopped());
    EXPECT_EQ(cell->thumbnail()->contentMode(), platform::ContentMode::ScaleAspectFill);
    EXPECT_TRUE(cell->thumbnail()->clipsToBounds());
    EXPECT_EQ(cell->accessoryView(), cell->infoButton());
    EXPECT_FALSE(cell->counterLabel()) << "made on first use";

    // The second row type has a class name of its own but shares the reuse identifier, so the
    // identifier alone does not tell the two apart in a table.
    auto box = FileCellBox::cellBoxFromNib();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->className(), "FileCellBox");
    EXPECT_EQ(box->reuseIdentifier(), "FileCellId");
    box->setBoxModelID("1234");
    EXPECT_EQ(box->boxModelID(), "1234");
}

TEST_F(FileRowsTest, TheAccessoryFollowsTheSystemVersionComparedAsNumbers) {
    struct Case {
        const char* version;
        FileCell::Accessory accessory;
    };
    // The values surround the change at major version 7: "6.9.9" still lies below it, while "7"
    // and "7.0" must give the same answer although they differ as text.
    const Case cases[] = {
        {"6.1", FileCell::Accessory::DetailDisclosure},
        {"6.9.9", FileCell::Accessory::DetailDisclosure},
        {"7.0", FileCell::Accessory::Detail},
        {"7", FileCell::Accessory::Detail},
        {"8.4", FileCell::Accessory::Detail},
        // As text "10.0" sorts before "7.0"; as a version it is later.
        {"10.0", FileCell::Accessory::Detail},
    };
    for (const auto& c : cases) {
        // Set before the row is made, and a new row is made for each version, so no accessory
        // chosen under an earlier version can be read back.
        platform::DeviceState::setSystemVersion(c.version);
        auto cell = FileCell::cellFromNib();
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->accessory(), c.accessory) << c.version;
    }
}

TEST_F(FileRowsTest, TheCounterShowsPositiveCountsInOneRoundLabel) {
    auto cell = FileCell::cellFromNib();
    ASSERT_TRUE(cell);
    cell->setSelectedCounter(3);
    auto counter = cell->counterLabel();
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->superview(), cell.get()) << "in the row itself";
    EXPECT_FALSE(counter->isHidden());
    EXPECT_EQ(counter->text(), "3");
    EXPECT_EQ(counter->frame(), platform::Rect::make(270, 25, 24, 24));
    // Half of the 24-point side, which turns the square label into a circle.
    EXPECT_EQ(counter->cornerRadius(), 12);
    EXPECT_TRUE(counter->clipsToBounds());
    EXPECT_EQ(counter->backgroundColor(), Color::fromRgb(43, 126, 156));
    EXPECT_EQ(counter->textColor(), Color::fromRgb(255, 255, 255));
    // Zero and negative counts hide the label instead of showing "0" or "-2". The label object
    // stays, so the pointer taken above remains valid for these checks.
    for (int hidden : {0, -2}) {
        cell->setSelectedCounter(hidden);
        EXPECT_TRUE(counter->isHidden()) << hidden;
    }
    // Shows the label again after it was hidden, which proves that a positive count clears the
    // hidden state as well as setting the text.
    cell->setSelectedCounter(1);
    EXPECT_FALSE(counter->isHidden());
    EXPECT_EQ(counter->text(), "1");
    EXPECT_EQ(cell->counterLabel(), counter) << "repeated calls reuse the one label";
}

TEST_F(FileRowsTest, AFolderKeepsThePlainBackgroundAndAFileShowsItsChoice) {
    auto cell = FileCell::cellFromNib();
    ASSERT_TRUE(cell);
    // One row is used as a file first and as a folder afterwards, the way a reused row changes its
    // role, so whatever the file state left behind must be undone by setForDropboxDir().
    cell->setForDropboxItem();
    EXPECT_FALSE(cell->isFolder());
    EXPECT_FALSE(cell->detailsLabel()->isHidden());
    EXPECT_EQ(cell->titleLabel()->frame().minY(), -10);
    // For a file, selectRow() changes two things together: the background image and the visibility
    // of the selected image. The unchosen file is the case with the different background; the
    // chosen one gets the same image that a folder has.
    cell->selectRow(false);
    EXPECT_EQ(backgroundOf(*cell), "list_bkg_UNSELECTED_");
    EXPECT_TRUE(cell->selectedImage()->isHidden());
    cell->selectRow(true);
    EXPECT_EQ(backgroundOf(*cell), "list_bkg_NORMAL_");
    EXPECT_FALSE(cell->selectedImage()->isHidden());
    EXPECT_EQ(cell->rowBackground()->frame(), platform::Rect::make(0, 0, 320, 76));
    EXPECT_EQ(cell->subviews().front(), cell->rowBackground()) << "behind the row's content";
    // setSelected() is separate from selectRow(): it changes only the shade behind the thumbnail
    // here, black with alpha 38 while selected and 26 otherwise.
    cell->setSelected(true);
    EXPECT_EQ(cell->thumbnail()->backgroundColor(), (Color{0, 0, 0, 38}));
    cell->setSelected(false);
    EXPECT_EQ(cell->thumbnail()->backgroundColor(), (Color{0, 0, 0, 26}));

    // The title moves from y -10 back to 0, because the details line that shared the row with it
    // is now hidden.
    cell->setForDropboxDir();
    EXPECT_TRUE(cell->isFolder());
    EXPECT_TRUE(cell->detailsLabel()->isHidden());
    EXPECT_EQ(cell->titleLabel()->frame().minX(), 80);
    EXPECT_EQ(cell->titleLabel()->frame().minY(), 0);
    EXPECT_EQ(cell->titleLabel()->frame().width(), 200);
    for (bool chosen : {false, true}) {
        cell->selectRow(chosen);
        EXPECT_EQ(backgroundOf(*cell), "list_bkg_NORMAL_") << chosen;
    }
    // selectRow() has run four times by now, twice as a file and twice as a folder. Finding the
    // background exactly once among the subviews shows that repeated calls do not insert it again.
    std::size_t backgrounds = 0;
    for (const auto& sub : cell->subviews()) backgrounds += sub == cell->rowBackground() ? 1 : 0;
    EXPECT_EQ(backgrounds, 1U);
    // A folder's picture keeps its background when selected.
    cell->thumbnail()->setBackgroundColor(Color::fromRgb(1, 2, 3));
    cell->setSelected(true);
    EXPECT_EQ(cell->thumbnail()->backgroundColor(), Color::fromRgb(1, 2, 3));
}

TEST_F(FileRowsTest, TouchingARowTurnsItsTextsWhiteUnlessSelectionIsOff) {
    auto cell = FileCell::cellFromNib();
    ASSERT_TRUE(cell);
    cell->setHighlighted(true);
    EXPECT_EQ(cell->titleLabel()->textColor(), Color::fromRgb(255, 255, 255));
    EXPECT_EQ(cell->detailsLabel()->textColor(), Color::fromRgb(255, 255, 255));
    // Highlighting changes the texts only; the thumbnail keeps the unselected shade with alpha 26.
    EXPECT_EQ(cell->thumbnail()->backgroundColor(), (Color{0, 0, 0, 26}));
    cell->setHighlighted(false);
    EXPECT_EQ(cell->titleLabel()->textColor(), Color::fromRgb(60, 60, 60));
    EXPECT_EQ(cell->detailsLabel()->textColor(), Color::fromRgb(60, 60, 60));

    // A second row, so that no colour left by the highlighting above can mix into the comparison.
    // The colours are read after selection is switched off and before the two calls, which makes
    // any later difference the work of those calls.
    auto still = FileCell::cellFromNib();
    ASSERT_TRUE(still);
    still->setDisableSelection(true);
    const auto before = still->titleLabel()->textColor();
    const auto thumbnailBefore = still->thumbnail()->backgroundColor();
    still->setHighlighted(true);
    still->setSelected(true);
    EXPECT_EQ(still->titleLabel()->textColor(), before);
    EXPECT_EQ(still->thumbnail()->backgroundColor(), thumbnailBefore);
}

}  // namespace
