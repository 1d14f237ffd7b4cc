// The file list from the details screen (pending content against the
// printer's directory) and from a job's detail (its files, read-only): the
// sections and their heads, the head's states in their order and the rule
// that decides when a toggle rebuilds the list, the refused rows, the
// thumbnails' order of preference, the preview's one opening and the ways
// home.
#include <gtest/gtest.h>

#include "App/Kit/Helpers/NumberHelper.h"
#include "Platform/UI/AlertView.h"
#include "tests/filelist/FileListFixture.h"
#include "tests/jobdetail/JobDetailFixture.h"
#include "tests/support/ReusedRows.h"

namespace lumora::test {
namespace {

using platform::Color;
using platform::localizedFormat;
using platform::localizedString;
using HeadState = ViewFilesListViewController::HeadState;

const Color kHeadRed = Color::fromRgb(153, 27, 30);
const Color kHeadGrey = Color::fromRgb(90, 90, 90);

template <class V>
std::vector<std::shared_ptr<V>> headSubviewsOf(const platform::View& view) {
    std::vector<std::shared_ptr<V>> out;
    for (const auto& sub : view.subviews())
        if (auto typed = std::dynamic_pointer_cast<V>(sub)) out.push_back(typed);
    return out;
}

std::shared_ptr<platform::Label> labelWithText(const platform::View& head, const std::string& text) {
    for (const auto& label : headSubviewsOf<platform::Label>(head))
        if (label->text() == text) return label;
    return nullptr;
}

bool showsImage(const platform::View& head, const std::string& name) {
    for (const auto& image : headSubviewsOf<platform::ImageView>(head))
        if (image->image().name() == name) return true;
    return false;
}

TEST_F(FileListTest, SectionsAndHeadsFollowWhatTheDirectoryTakes) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::size_t> rows;  // per section
        std::vector<double> heads;      // header heights per section
        double refusedTitleY;           // 0: no refused head
    };
    const std::vector<Case> cases = {
        {"everything taken", {"a.jpg", "b.pdf"}, {2}, {50}, 0},
        {"some refused", {"a.jpg", "notes.txt", "b.pdf"}, {2, 1}, {50, 81}, 15},
        {"nothing taken", {"notes.txt", "page.html"}, {0, 2}, {0, 70}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<PrintableContent>> items;
        for (const auto& name : c.files) items.push_back(item(name));
        openList(printerWith({.fileTypes = "jpg,pdf"}), items);
        auto& shownTable = *table();
        ASSERT_EQ(shownTable.numberOfSections(), c.rows.size());
        for (std::size_t s = 0; s < c.rows.size(); ++s) {
            EXPECT_EQ(shownTable.numberOfRowsInSection(s), c.rows[s]) << s;
            EXPECT_EQ(list_->tableViewHeightForHeaderInSection(shownTable, s), c.heads[s]) << s;
        }
        auto selectionHead = list_->tableViewViewForHeaderInSection(shownTable, 0);
        EXPECT_EQ(selectionHead != nullptr, c.rows[0] > 0);
        if (selectionHead) {
            EXPECT_EQ(selectionHead->frame(), platform::Rect::make(0, 0, 320, 50));
        }
        if (c.refusedTitleY > 0) {
            auto refused = list_->tableViewViewForHeaderInSection(shownTable, 1);
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->frame().height(), c.heads[1]);
            EXPECT_TRUE(refused->clipsToBounds());
            auto title = labelWithText(*refused, localizedString("hint88"));
            auto explanation = labelWithText(*refused, localizedString("hint89"));
            ASSERT_TRUE(title && explanation);
            EXPECT_EQ(title->frame().minY(), c.refusedTitleY);
            EXPECT_EQ(explanation->frame().minY(), c.refusedTitleY + 20);
            EXPECT_GT(explanation->frame().height(), 0);
            // The list's background shows between the sections only when
            // one is above.
            EXPECT_EQ(showsImage(*refused, "bkg_full_"), c.rows[0] > 0);
        } else {
            EXPECT_EQ(list_->tableViewViewForHeaderInSection(shownTable, 1), nullptr);
        }
        list_.reset();
        details_.reset();
    }
}

// Five pictures against a limit of three, all checked: too many, red; one
// unchecked is still too many (only the summary changes, no rebuild);
// another reaches the limit and rebuilds to the valid state; the last one
// unchecked rebuilds to "nothing checked"; one checked again rebuilds valid.
TEST_F(FileListTest, HeadWalksItsStatesAtAMaximumOfThree) {
    std::vector<std::shared_ptr<PrintableContent>> photos;
    for (int i = 1; i <= 5; ++i) photos.push_back(sized("photo" + std::to_string(i) + ".jpg", 1000));
    openList(printerWith({.maxFiles = 3}), photos);
    EXPECT_EQ(list_->title(), localizedString("File list"));
    EXPECT_EQ(list_->headState(), HeadState::TooManyFiles);
    EXPECT_EQ(headText(), counted(5, "5/3", 5000));
    EXPECT_EQ(list_->totalSelectedLabel()->textColor(), kHeadRed);
    EXPECT_EQ(list_->totalSelectedIcon()->image().name(), "status_alert_");
    EXPECT_EQ(list_->totalSelectedIcon()->frame().origin, (platform::Point{10, 12}));

    struct Step {
        std::size_t row;
        std::string text;
        int reloads;
        Color colour;
        const char* icon;
    };
    const std::vector<Step> walk = {
        {0, counted(4, "4/3", 4000), 0, kHeadRed, "status_alert_"},
        {1, counted(3, "3/3", 3000), 1, kHeadGrey, "select_"},
        {2, counted(2, "2/3", 2000), 1, kHeadGrey, "select_"},
        {3, counted(1, "1/3", 1000), 1, kHeadGrey, "select_"},
        {4, counted(0, "0/3", 0), 2, kHeadRed, "status_alert_"},
        {4, counted(1, "1/3", 1000), 3, kHeadGrey, "select_"},
    };
    for (const auto& s : walk) {
        SCOPED_TRACE(s.text);
        toggle(0, s.row);
        EXPECT_EQ(headText(), s.text);
        EXPECT_EQ(list_->toggleReloads(), s.reloads);
        EXPECT_EQ(list_->totalSelectedLabel()->textColor(), s.colour);
        EXPECT_EQ(list_->totalSelectedIcon()->image().name(), s.icon);
    }
    EXPECT_EQ(list_->totalSelectedIcon()->frame().origin, (platform::Point{10, 15}));
    EXPECT_EQ(list_->headState(), HeadState::Valid);
    // The details screen prints what was checked here: the same items.
    std::vector<bool> checked;
    for (const auto& selection : details_->printContent()) checked.push_back(selection->selected);
    EXPECT_EQ(checked, (std::vector<bool>{false, false, false, false, true}));
    ASSERT_EQ(platform::ScreenInput::tap("btn_top_back_"), platform::InputResult::Done);
    step(0.5);
    EXPECT_EQ(top(), details_);
    // Still counted against the limit: the desk takes five.
    EXPECT_EQ(details_->whatYouWillPrintNumberLabel()->text(), "1/3");
}

TEST_F(FileListTest, WithoutALimitTheCountIsJustTheNumber) {
    openList(printerWith({}), {sized("a.jpg", 10), sized("b.jpg", 10)});
    EXPECT_EQ(list_->headState(), HeadState::Valid);
    EXPECT_EQ(headText(), counted(2, "2", 20));
    toggle(0, 0);
    EXPECT_EQ(headText(), counted(1, "1", 10));
}

// The first state that holds applies; the quota's test is strictly greater,
// on the byte count (a 32-bit float would read 16 MiB and a byte as 16 MiB).
TEST_F(FileListTest, HeadStatesApplyInTheirOrderAndTheQuotaIsStrict) {
    struct Case {
        const char* name;
        std::int64_t maxFiles;
        std::int64_t quota;
        std::vector<std::size_t> sizes;
        HeadState state;
    };
    const std::vector<Case> cases = {
        {"exactly the quota", 0, 1, {kListMiB / 2, kListMiB / 2}, HeadState::Valid},
        {"a byte over the quota", 0, 1, {kListMiB / 2, kListMiB / 2 + 1}, HeadState::OverQuota},
        {"16 MiB exactly", 0, 16, {16 * kListMiB}, HeadState::Valid},
        {"16 MiB and a byte", 0, 16, {16 * kListMiB + 1}, HeadState::OverQuota},
        {"too many before over the quota", 1, 1, {kListMiB, kListMiB}, HeadState::TooManyFiles},
        {"no quota", 0, 0, {2 * kListMiB}, HeadState::Valid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<PrintableContent>> items;
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            items.push_back(sized("f" + std::to_string(i) + ".pdf", c.sizes[i]));
        openList(printerWith({.maxFiles = c.maxFiles, .quota = c.quota}), items);
        EXPECT_EQ(list_->headState(), c.state);
        if (c.state == HeadState::OverQuota) {
            EXPECT_EQ(headText(), localizedFormat("notification86", static_cast<int>(c.quota)));
            EXPECT_EQ(list_->totalSelectedLabel()->textColor(), kHeadRed);
        }
        list_.reset();
        details_.reset();
    }
}

// A toggle rebuilds the list only when the head's state may change: the
// limit reached from above or passed from below, the first check or the
// last uncheck, the quota crossed either way.
TEST_F(FileListTest, AToggleRebuildsOnlyWhenTheHeadMayChange) {
    struct Case {
        const char* name;
        std::int64_t maxFiles;
        std::int64_t quota;
        std::vector<std::size_t> sizes;
        std::vector<std::size_t> toggles;
        std::vector<bool> rebuilt;
    };
    const std::vector<Case> cases = {
        {"the limit from above and from below",
         3,
         0,
         {10, 10, 10, 10, 10},
         {0, 1, 1, 1},
         {false, true, true, true}},
        {"the last uncheck and the first check", 0, 0, {10, 10}, {0, 1, 1, 0}, {false, true, true, false}},
        {"the quota crossed down and up", 0, 1, {600 * 1024, 600 * 1024}, {0, 0}, {true, true}},
        {"within the quota", 0, 1, {100 * 1024, 100 * 1024, 100 * 1024}, {0, 0}, {false, false}},
        {"ending on the quota exactly", 0, 1, {kListMiB / 2, kListMiB / 2, 1}, {2, 2}, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<PrintableContent>> items;
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            items.push_back(sized("f" + std::to_string(i) + ".jpg", c.sizes[i]));
        openList(printerWith({.maxFiles = c.maxFiles, .quota = c.quota}), items);
        int before = list_->toggleReloads();
        for (std::size_t i = 0; i < c.toggles.size(); ++i) {
            toggle(0, c.toggles[i]);
            const int now = list_->toggleReloads();
            EXPECT_EQ(now > before, c.rebuilt[i]) << "toggle " << i;
            before = now;
        }
        list_.reset();
        details_.reset();
    }
}

TEST_F(FileListTest, RefusedRowsSayWhyAndTakeNoToggle) {
    openList(printerWith({.fileTypes = "jpg,pdf"}, 1),
             {sized("small.jpg", 10), sized("big.jpg", kListMiB + 1), item("notes.txt")});
    ASSERT_EQ(table()->numberOfRowsInSection(1), 2u);
    auto big = row(1, 0);
    auto notes = row(1, 1);
    ASSERT_TRUE(big && notes);
    // Too large: two lines, the second the directory's maximum.
    EXPECT_EQ(big->titleLabel()->text(), "big.jpg");
    EXPECT_FALSE(big->detailsLabel()->isHidden());
    EXPECT_EQ(big->detailsLabel()->text(), localizedFormat("hint136", 1));
    EXPECT_EQ(big->titleLabel()->frame().minY(), -10);
    EXPECT_EQ(big->thumbnail()->image().name(), "status_alert_");
    // Another kind: its name alone.
    EXPECT_EQ(notes->titleLabel()->text(), "notes.txt");
    EXPECT_TRUE(notes->detailsLabel()->isHidden());
    EXPECT_EQ(notes->thumbnail()->image().name(), "status_alert_");
    EXPECT_TRUE(notes->disableSelection());
    EXPECT_FALSE(notes->infoButton()->isHidden()) << "a refused file can be previewed too";
    EXPECT_FALSE(row(0, 0)->disableSelection());

    const auto text = headText();
    toggle(1, 1);
    EXPECT_FALSE(list_->printContent()[2]->selected);
    EXPECT_EQ(list_->toggleReloads(), 0);
    EXPECT_EQ(headText(), text);
    EXPECT_FALSE(table()->indexPathForSelectedRow());
}

// Files the printer takes above those it refuses: scrolled down, the refused
// rows take the rows the taken ones left, and back up the other way; each
// draws as a fresh row of its kind (no chosen file's shade behind a refusal's
// mark).
TEST_F(FileListTest, ARowScrolledInDrawsAsAFreshRowOfItsKind) {
    std::vector<std::shared_ptr<PrintableContent>> items;
    for (int i = 0; i < 8; ++i) items.push_back(sized("taken" + std::to_string(i) + ".jpg", 10));
    for (int i = 0; i < 6; ++i) items.push_back(item("refused" + std::to_string(i) + ".txt"));
    // Too large: a row of two lines, last so that the bottom shows it.
    items.push_back(sized("big.jpg", kListMiB + 1));
    openList(printerWith({.fileTypes = "jpg,pdf"}, 1), items, "phone480");
    ASSERT_EQ(table()->numberOfRowsInSection(1), 7u);
    const double bottom = table()->contentSize().height - table()->frame().height();
    ASSERT_GT(bottom, 2 * FileCell::kRowHeight) << "the rows must not all fit";
    for (const double offset : {0.0, bottom, 0.0, bottom}) {
        SCOPED_TRACE(offset);
        table()->setContentOffset({0, offset});
        step(0.1);
        EXPECT_EQ(rowsUnlikeFresh(*table()), std::vector<std::string>{});
    }
}

// Pictures about to be printed show their thumbnail file first, then the
// picture the photo source made, then the kind's picture; a damaged file
// gets the kind's picture.
TEST_F(FileListTest, ThumbnailsArePreferredFromTheFileThenThePictureThenTheIcon) {
    auto made = std::make_shared<const platform::Image>(4, 4, 1.0, std::vector<std::uint8_t>(64, 200));
    auto fromFile = item("fromFile.jpg");
    fromFile->setThumbnailPath(pictureFile("thumb.png", 8, 8, 255).string());
    fromFile->setThumbnailImage(made);
    auto fromPicture = item("fromPicture.jpg");
    fromPicture->setThumbnailImage(made);
    auto damaged = item("damaged.jpg");
    damaged->setThumbnailPath((thumbs_.path() / "damaged.png").string());
    std::ofstream(thumbs_.path() / "damaged.png") << "\x89PNG not really";
    openList(printerWith({}), {fromFile, fromPicture, item("plain.jpg"), damaged, item("report.pdf")});
    ASSERT_TRUE(until([&] { return list_->thumbnailsPending() == 0; }));
    step(0.1);

    struct Expected {
        std::size_t row;
        int pixelWidth;        // 0: a named picture
        const char* iconName;  // for a named picture
        platform::ContentMode mode;
    };
    const std::vector<Expected> rows = {
        {0, 8, "", platform::ContentMode::ScaleAspectFill},
        {1, 4, "", platform::ContentMode::ScaleAspectFill},
        {2, 0, "files_ico_image_64_", platform::ContentMode::Center},
        {3, 0, "files_ico_image_64_", platform::ContentMode::Center},
        {4, 0, "files_ico_pdf_64_", platform::ContentMode::Center},
    };
    for (const auto& e : rows) {
        SCOPED_TRACE(e.row);
        auto shown = row(0, e.row);
        ASSERT_TRUE(shown);
        const auto& image = shown->thumbnail()->image();
        if (e.pixelWidth > 0) {
            ASSERT_TRUE(image.image());
            EXPECT_EQ(image.image()->pixelWidth(), e.pixelWidth);
        } else {
            EXPECT_EQ(image.name(), e.iconName);
        }
        EXPECT_EQ(shown->thumbnail()->contentMode(), e.mode);
    }
    EXPECT_EQ(row(0, 1)->thumbnail()->image().image().get(), made.get());
}

TEST_F(FileListTest, TwoQuickAccessoryTapsOpenOnePreview) {
    auto body = mailBody("Email Message.html");
    body->setCharset(std::string("ISO-8859-1"));
    openList(printerWith({.fileTypes = "jpg"}), {item("a.jpg"), body});
    auto button = row(0, 0)->infoButton();
    ASSERT_EQ(platform::ScreenInput::tap("Preview a.jpg"), platform::InputResult::Done);
    // The second finger lands before the push has begun to move the list.
    button->handleTap();
    step(1);
    auto nav = list_->navigationController();
    ASSERT_TRUE(nav);
    int previews = 0;
    for (const auto& screen : nav->viewControllers())
        if (std::dynamic_pointer_cast<ViewFilesPreviewViewController>(screen)) ++previews;
    EXPECT_EQ(previews, 1);
    auto preview = std::dynamic_pointer_cast<ViewFilesPreviewViewController>(top());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->title(), localizedString("Preview"));
    EXPECT_EQ(preview->contentURL(), list_->printContent()[0]->printableContent->url());
    EXPECT_FALSE(preview->typedBody());

    // Back on the list, the refused body opens too, read in its own set.
    preview->back();
    step(1);
    EXPECT_EQ(top(), list_);
    EXPECT_FALSE(list_->didSelectRow());
    ASSERT_EQ(platform::ScreenInput::tap("Preview Email Message.html"), platform::InputResult::Done);
    step(1);
    preview = std::dynamic_pointer_cast<ViewFilesPreviewViewController>(top());
    ASSERT_TRUE(preview);
    ASSERT_TRUE(preview->typedBody());
    EXPECT_EQ(preview->typedBody()->mimeType, "text/html");
    EXPECT_EQ(preview->typedBody()->charset, "iso-8859-1");
}

// The MIME type and character set reach the web view's Content-Type only as
// tokens.
TEST(FilePreviewTypedBodyTest, OnlyTokensReachTheWebView) {
    struct Case {
        const char* mime;
        const char* charset;
        bool typed;
        const char* wantMime;
        const char* wantCharset;
    };
    const Case cases[] = {
        {"text/html", "ISO-8859-1", true, "text/html", "iso-8859-1"},
        {"Text/Plain", "", true, "text/plain", ""},
        {"text/html", "utf-8; boundary=x", true, "text/html", ""},
        {"text/html", "utf 8", true, "text/html", ""},
        {"text/html; charset=utf-8", "utf-8", false, "", ""},
        {"text/html\r\nX-Injected: 1", "utf-8", false, "", ""},
        {"texthtml", "utf-8", false, "", ""},
        {"/html", "utf-8", false, "", ""},
        {"", "utf-8", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mime);
        const auto typed = StoredFilePreview::typedBody(c.mime, c.charset);
        ASSERT_EQ(typed.has_value(), c.typed);
        if (!typed) continue;
        EXPECT_EQ(typed->mimeType, c.wantMime);
        EXPECT_EQ(typed->charset, c.wantCharset);
    }
}

TEST_F(FileListTest, HomeAsksFromTheListAndItsPreview) {
    openList(printerWith({}), {item("a.jpg")});
    for (const char* where : {"list", "preview"}) {
        SCOPED_TRACE(where);
        if (std::string(where) == "preview") {
            ASSERT_EQ(platform::ScreenInput::tap("Preview a.jpg"), platform::InputResult::Done);
            step(1);
        }
        auto shown = top();
        ASSERT_EQ(platform::ScreenInput::tap("btn_top_home_"), platform::InputResult::Done);
        ASSERT_TRUE(app().topAlert());
        EXPECT_EQ(app().topAlert()->tag(), ViewFilesListViewController::kHomeAlertTag);
        EXPECT_EQ(app().topAlert()->message(), localizedString("hint71"));
        app().topAlert()->clickButtonAtIndex(1);  // "No"
        step(0.5);
        EXPECT_EQ(top(), shown);
    }
    ASSERT_EQ(platform::ScreenInput::tap("btn_top_home_"), platform::InputResult::Done);
    app().topAlert()->clickButtonAtIndex(0);  // "Yes"
    step(0.5);
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

using JobFilesListTest = JobDetailTest;

// A job's files: one section without heads, no check marks and no detail
// buttons, taps doing nothing; home goes without asking.
TEST_F(JobFilesListTest, AJobsFilesAreAPlainReadOnlyList) {
    openJob(storeJobAs({.jobId = "FL-1", .files = {"photo.jpg", "report.pdf", "notes"}}));
    ASSERT_TRUE(detail_);
    detail_->whatYouWillPrint();
    step(0.5);
    auto list = std::dynamic_pointer_cast<ViewFilesListViewController>(
        platform::Application::sharedApplication().topViewController());
    ASSERT_TRUE(list) << topClass();
    EXPECT_TRUE(list->previewOff());
    auto table = list->viewFilesTableView();
    ASSERT_EQ(table->numberOfSections(), 1u);
    ASSERT_EQ(table->numberOfRowsInSection(0), 3u);
    EXPECT_EQ(list->tableViewHeightForHeaderInSection(*table, 0), 0.0);
    EXPECT_EQ(list->tableViewViewForHeaderInSection(*table, 0), nullptr);
    EXPECT_FALSE(list->totalSelectedLabel());
    std::map<std::string, std::string> icons;
    for (std::size_t i = 0; i < 3; ++i) {
        auto cell = std::dynamic_pointer_cast<FileCell>(table->cellForRowAtIndexPath({0, i}));
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->infoButton()->isHidden());
        EXPECT_TRUE(cell->selectedImage()->isHidden());
        EXPECT_TRUE(cell->disableSelection());
        icons[cell->titleLabel()->text()] = cell->thumbnail()->image().name();
    }
    EXPECT_EQ(icons, (std::map<std::string, std::string>{{"photo.jpg", "files_ico_image_64_"},
                                                         {"report.pdf", "files_ico_pdf_64_"},
                                                         {"notes", "icon_Email_other_64_"}}));
    (void)platform::ScreenInput::selectRow({0, 0});
    step(0.5);
    EXPECT_EQ(platform::Application::sharedApplication().topViewController(), list);
    EXPECT_TRUE(list->printContent()[0]->selected);
    EXPECT_EQ(list->toggleReloads(), 0);
    list->openPreview(list->printContent()[0]);
    step(0.5);
    EXPECT_EQ(platform::Application::sharedApplication().topViewController(), list) << "no preview";
    list->home();
    step(0.5);
    EXPECT_FALSE(app().topAlert());
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

}  // namespace
}  // namespace lumora::test
