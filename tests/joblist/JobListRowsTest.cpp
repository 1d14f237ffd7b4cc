// What a job's row shows, by the job's state: a table of stored jobs, each
// built as the list builds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>

#include "App/Kit/Helpers/DateHelper.h"
#include "Platform/UI/TextMeasure.h"
#include "tests/joblist/JobListFixture.h"
#include "tests/support/ScopedEnvironment.h"

namespace lumora::test {
namespace {

using platform::localizedFormat;
using platform::localizedString;
using Color = platform::Color;

// Compares the rows of the job list with expected texts, icons, colours and positions. A test
// stores its jobs, opens the list, and then takes a cell from row(), which has the list build one,
// or from shownRow(), which gives the one on screen. The list puts later jobs first, so falling
// minute values make row numbers follow the order of storing. Opening the list moves the clock on,
// so a test that depends on an exact remaining time sets the expiry again with expireIn before it
// builds the row.
constexpr Color kBlue = Color::fromRgb(28, 117, 188);
constexpr Color kGrey = Color::fromRgb(180, 180, 180);
constexpr Color kOrange = Color::fromRgb(247, 148, 30);
constexpr Color kRed = Color::fromRgb(153, 27, 30);
constexpr Color kSalmon = Color::fromRgb(250, 200, 180);
constexpr Color kClear{0, 0, 0, 0};
constexpr Color kTextGrey = Color::fromRgb(130, 130, 130);
constexpr Color kTextOrange = Color::fromRgb(233, 97, 36);

// The table fills these fields by position, so their order matters: a row that expects a date must
// also spell out release and validity before it. The status is a key that the test looks up in the
// localisation table, while validity holds the finished text.
struct RowCase {
    const char* what;
    ListedJob job;
    // Makes the test call retryPrintJob for the stored job. The fixture holds the print queue, so
    // the upload stays pending while the row is built.
    bool uploading = false;
    // Expected: status text, icon, bar, the release text, the validity
    // text, the date label, the second line.
    std::string status;
    std::string icon;
    Color bar;
    // The marker shown() gives for a hidden or missing label, so a case that leaves these two out
    // expects no release text and no validity text.
    std::string release = "(hidden)";
    std::string validity = "(hidden)";
    bool dateShown = false;
    // The display text store() writes into the job's ServiceInfo. A case without a place gets no
    // ServiceInfo and expects an empty line.
    std::string description = "2nd floor";
};

class JobListRowsTest : public JobListTest {};

TEST_F(JobListRowsTest, EachStateShowsItsTextIconBarAndReleaseBlock) {
    // Status 2 stands twice: with a retry queued it reads Submitting, without one Incomplete. The
    // expiry cases walk the boundaries. Above 3,600 s the text counts hours, rounded to the
    // nearest: 5,400 s is 1.5 and gives 2, 3,601 s gives 1, 86,399 s gives 24. From 3,600 s down
    // it counts minutes: 60, and 0 for 10 s. At 86,400 s the date appears and the bar is grey
    // instead of salmon. Zero seconds left still counts as valid, one second past does not.
    const RowCase cases[] = {
        {"uploading", {.id = "up", .status = 2}, true, "Submitting", "", kBlue},
        {"incomplete", {.id = "inc", .status = 1}, false, "Incomplete", "status_alert_", kOrange},
        {"incomplete after upload",
         {.id = "inc2", .status = 2},
         false,
         "Incomplete",
         "status_alert_",
         kOrange},
        {"processing", {.id = "proc", .status = 3}, false, "Processing", "", kBlue},
        {"cancelled",
         {.id = "c", .status = 10, .statusMessage = "Stopped by you"},
         false,
         "Cancelled",
         "status_error_",
         kRed},
        {"denied", {.id = "d", .status = 11}, false, "Denied", "status_error_", kRed},
        {"aborted", {.id = "a", .status = 12}, false, "Aborted", "status_error_", kRed},
        {"not supported", {.id = "ns", .status = 13}, false, "Unknown status", "", kGrey},
        {"ready without release", {.id = "r"}, false, "Ready", "status_success_", kGrey},
        {"code",
         {.id = "t1", .releaseType = 1, .releaseText = "Code", .code = "4711"},
         false,
         "(hidden)",
         "status_success_",
         kGrey,
         "4711"},
        {"user and code",
         {.id = "t5", .releaseType = 5, .releaseText = "Badge", .code = "12", .user = "pat"},
         false,
         "(hidden)",
         "status_success_",
         kGrey,
         "pat\n12"},
        {"checkout done",
         {.id = "t6", .releaseType = 6, .releaseText = "Pay", .releaseDone = true},
         false,
         "(hidden)",
         "status_success_",
         kGrey,
         "Checkout complete"},
        {"checkout without address",
         {.id = "t6b", .releaseType = 6, .releaseText = "Pay", .finLabel = "Pay"},
         false,
         "(hidden)",
         "status_success_",
         kGrey,
         "Uploaded"},
        {"other release",
         {.id = "t2", .releaseType = 2, .releaseText = "At the counter"},
         false,
         "(hidden)",
         "status_success_",
         kGrey,
         "At the counter"},
        {"expires in 5,400 s",
         {.id = "e1", .releaseType = 1, .releaseText = "Code", .code = "1", .expiresIn = 5400},
         false,
         "(hidden)",
         "status_success_",
         kSalmon,
         "1",
         localizedFormat("Expires in", 2)},
        {"expires in 3,601 s",
         {.id = "e2", .releaseType = 1, .releaseText = "Code", .code = "1", .expiresIn = 3601},
         false,
         "(hidden)",
         "status_success_",
         kSalmon,
         "1",
         localizedFormat("Expires in", 1)},
        {"expires in 3,600 s",
         {.id = "e3", .releaseType = 1, .releaseText = "Code", .code = "1", .expiresIn = 3600},
         false,
         "(hidden)",
         "status_success_",
         kSalmon,
         "1",
         localizedFormat("Expires in2", 60)},
        {"expires in 10 s",
         {.id = "e4", .releaseType = 1, .releaseText = "Code", .code = "1", .expiresIn = 10},
         false,
         "(hidden)",
         "status_success_",
         kSalmon,
         "1",
         localizedFormat("Expires in2", 0)},
        {"expires at once",
         {.id = "e5", .releaseType = 1, .releaseText = "Code", .code = "1", .expiresIn = 0},
         false,
         "(hidden)",
         "status_success_",
         kSalmon,
         "1",
         localizedFormat("Expires in2", 0)},
        {"expires in 86,399 s",
         {.id = "e6", .releaseType = 1, .releaseText = "Code", .code = "1", .expiresIn = 86399},
         false,
         "(hidden)",
         "status_success_",
         kSalmon,
         "1",
         localizedFormat("Expires in", 24)},
        {"expires in a day",
         {.id = "e7", .releaseType = 1, .releaseText = "Code", .code = "1", .expiresIn = 86400},
         false,
         "(hidden)",
         "status_success_",
         kGrey,
         "1",
         "Valid up to: ",
         true},
        {"expired a second ago",
         {.id = "x", .releaseType = 1, .releaseText = "Code", .code = "1", .expiresIn = -1},
         false,
         "(hidden)",
         "status_notallowed_",
         kGrey},
        {"wi-fi printer",
         {.id = "w", .directory = "WIFI"},
         false,
         "Ready",
         "status_success_",
         kGrey,
         "(hidden)",
         "(hidden)",
         false,
         "Wi-Fi Printer"},
        {"no name",
         {.id = "nn", .directory = "", .place = std::nullopt},
         false,
         "Ready",
         "status_error_",
         kGrey,
         "(hidden)",
         "(hidden)",
         false,
         ""},
        {"no name while incomplete",
         {.id = "nn1", .status = 1, .directory = "", .place = std::nullopt},
         false,
         "Incomplete",
         "status_alert_",
         kOrange,
         "(hidden)",
         "(hidden)",
         false,
         ""},
    };
    int minute = 0;
    for (const auto& c : cases) {
        auto wanted = c.job;
        // Runs 0, -1, -2 and so on, so each job is a minute older than the one before and case i
        // becomes row i.
        wanted.minute = minute--;
        auto job = store(wanted);
        if (c.uploading) facade().retryPrintJob(job);
    }
    open();
    // open() steps the clock by a second in all, enough to turn 3,601 s into the minutes text and
    // 86,400 s into less than a day. Setting the expiry again restores the exact distances, and it
    // has to happen before the next loop builds the cells.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].job.expiresIn) expireIn(i, *cases[i].job.expiresIn);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        auto cell = row(i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(shown(cell->statusLabel()),
                  c.status == "(hidden)" ? "(hidden)" : localizedString(c.status));
        EXPECT_EQ(cell->iconView()->isHidden() ? "" : cell->iconView()->image().name(), c.icon);
        EXPECT_EQ(cell->currentStatusColor(), c.bar);
        // The colour the cell remembers and the colour painted on its bar are separate values, so
        // both are checked.
        EXPECT_EQ(cell->statusColorView()->backgroundColor(), std::optional<Color>(c.bar));
        EXPECT_EQ(shown(cell->releaseLabel()), c.release);
        const auto validity = shown(cell->expirationLabel());
        EXPECT_EQ(validity, c.validity);
        EXPECT_EQ(!cell->expirationDateLabel()->isHidden(), c.dateShown);
        EXPECT_EQ(cell->printerDescription()->text(), c.description);
        // An uploading row carries its job's id as identifier, while the others share one. A
        // change here affects which rows can be handed from one job to another.
        EXPECT_EQ(cell->reuseIdentifier(), c.uploading ? c.job.id : std::string("JobHistory"));
    }
}

TEST_F(JobListRowsTest, TheValidityTextsEndAtTheirPlaceInTheirColours) {
    store({.id = "today",
           .releaseType = 1,
           .releaseText = "Code",
           .code = "1",
           .expiresIn = 5400,
           .minute = 0});
    store({.id = "later",
           .releaseType = 1,
           .releaseText = "Code",
           .code = "1",
           .expiresIn = 2 * 86400.0,
           .minute = -1});
    open();
    // The second job needs no such reset: with two days left, the time lost in opening cannot
    // bring it under the one day at which hours replace the date.
    expireIn(0, 5400);
    auto today = row(0);
    EXPECT_EQ(today->expirationLabel()->textColor(), kTextOrange);
    EXPECT_TRUE(today->expirationLabel()->isBold());
    EXPECT_DOUBLE_EQ(today->expirationLabel()->frame().maxX(), 250);
    auto later = row(1);
    EXPECT_EQ(later->expirationDateLabel()->textColor(), kTextOrange);
    EXPECT_EQ(later->expirationLabel()->textColor(), kTextGrey);
    EXPECT_DOUBLE_EQ(later->expirationDateLabel()->frame().maxX(), 250);
    EXPECT_DOUBLE_EQ(later->expirationDateLabel()->frame().maxY(), 60);
    // With a date there are two labels. The date ends at 250 and the grey lead-in ends where the
    // date begins, so a wider date pushes the lead-in to the left.
    EXPECT_DOUBLE_EQ(later->expirationLabel()->frame().maxX(), later->expirationDateLabel()->frame().minX());
}

TEST_F(JobListRowsTest, TheDateShowsInTheDevicesTimeZone) {
    // Two days on at 23:30 UTC: the next day east of Greenwich.
    ScopedEnvironment environment;
    // 172,800 + 84,600 = 257,400 s, well over a day, so the row shows a date and not hours.
    const double seconds = 2 * 86400.0 + 23.5 * 3600;
    store({.id = "zone", .releaseType = 1, .releaseText = "Code", .code = "1", .expiresIn = seconds});
    open();
    environment.set("TZ", "UTC");
    const auto utc = row(0)->expirationDateLabel()->text();
    // The sign in Etc zone names is reversed: GMT-5 is five hours ahead of UTC, so 23:30 becomes
    // 04:30 on the next day. The cell is built again for this zone, as the text of the first one
    // was made under UTC.
    environment.set("TZ", "Etc/GMT-5");
    const auto east = row(0)->expirationDateLabel()->text();
    EXPECT_NE(utc, east);
    // An empty text would also differ from the UTC date, so the inequality alone could pass with
    // no date at all.
    EXPECT_FALSE(east.empty());
}

TEST_F(JobListRowsTest, AnExpiredReleaseGreysTheRowAndSaysSo) {
    store({.id = "old", .releaseType = 1, .releaseText = "Code", .code = "1", .expiresIn = -60, .files = 2});
    open();
    auto cell = row(0);
    EXPECT_EQ(cell->printerName()->textColor(), kTextGrey);
    EXPECT_EQ(cell->fileList()->textColor(), kTextGrey);
    EXPECT_EQ(shown(cell->jobExpiredLabel()), localizedString("hint70"));
    // An expired row hides the whole icon view. A valid row whose method is unknown keeps the view
    // and leaves its image empty, as the next test expects.
    EXPECT_TRUE(cell->releaseIconImageView()->isHidden());
    EXPECT_TRUE(cell->expirationDateLabel()->isHidden());
}

// The release icon is the directory's picture of a method the application
// knows; an id from the server that names none (past a 32-bit int, below
// zero, far past any method) shows no icon but still its method's text.
TEST_F(JobListRowsTest, OnlyAKnownReleaseMethodGetsAnIcon) {
    // The expected icon names carry the id plus one: 2 gives ppl_c3, 4 gives ppl_c5. The large ids
    // are where arithmetic in a 32-bit int would go wrong: its maximum plus one overflows, and 1
    // << 40 cut to 32 bits is 0, which would pass for a small id.
    const struct {
        std::int64_t id;
        std::string icon;  // empty: none
    } cases[] = {
        {2, "ppl_c3"},
        {4, "ppl_c5"},
        {7, ""},
        {-1, ""},
        {std::numeric_limits<std::int32_t>::max(), ""},
        {std::numeric_limits<std::int64_t>::max(), ""},
        {std::numeric_limits<std::int64_t>::min(), ""},
        {std::int64_t{1} << 40, ""},
    };
    int minute = 0;
    for (const auto& c : cases)
        store({.id = "r" + std::to_string(c.id),
               .releaseType = c.id,
               .releaseText = "Badge at the printer",
               .expiresIn = 2 * 86400.0,
               .minute = minute--});
    open();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].id);
        auto cell = row(i);
        EXPECT_FALSE(cell->releaseIconImageView()->isHidden());
        EXPECT_EQ(cell->releaseIconImageView()->image().name(), cases[i].icon);
        EXPECT_EQ(cell->releaseIconImageView()->image().isEmpty(), cases[i].icon.empty());
        EXPECT_EQ(shown(cell->releaseLabel()), "Badge at the printer");
    }
}

TEST_F(JobListRowsTest, TheFileCountSaysFileUpToOneAndFilesFromTwo) {
    // The minute is minus the file count, so the job with n files is row n and the loop below can
    // use the count as the row number.
    for (int files : {0, 1, 2}) store({.id = "f" + std::to_string(files), .files = files, .minute = -files});
    open();
    for (int files : {0, 1, 2}) {
        SCOPED_TRACE(files);
        EXPECT_EQ(shown(row(static_cast<std::size_t>(files))->fileList()),
                  localizedFormat(files >= 2 ? "n files" : "n file", files));
    }
    // The loop looks up the same entries on both sides and would agree on a wrong text; these two
    // lines pin the wording itself.
    EXPECT_EQ(localizedFormat("n files", 2), "2 files");
    EXPECT_EQ(localizedFormat("n file", 1), "1 file");
}

TEST_F(JobListRowsTest, TheCheckoutRowOffersTheStepUnderTheTransactionsLabel) {
    store({.id = "pay",
           .releaseType = 6,
           .releaseText = "Pay",
           .expiresIn = 7200,
           .finUrl = "https://pay.example/x",
           .finLabel = "Pay now",
           .minute = 0});
    store({.id = "corp",
           .releaseType = 6,
           .releaseText = "Pay",
           .finUrl = "https://pay.example/y",
           .finLabel = "Pay",
           .directory = "ENTERPRISE",
           .minute = -1});
    open();
    expireIn(0, 7200);
    auto cell = row(0);
    EXPECT_FALSE(cell->checkoutButton()->isHidden());
    EXPECT_EQ(cell->checkoutButton()->currentTitle(), "Pay now");
    const double title = platform::TextMeasure::sizeOfText(
                             "Pay now", cell->checkoutButton()->titleLabel().fontSize(), 0, 1, true)
                             .width;
    // The width follows the title, measured at the button's own font size, plus a fixed 32, so a
    // longer label in the transaction widens the button.
    EXPECT_DOUBLE_EQ(cell->checkoutButton()->frame().width(), title + 32);
    EXPECT_EQ(cell->checkoutButton()->tag(), 0);
    EXPECT_TRUE(cell->statusLabel()->isHidden());
    EXPECT_EQ(cell->currentStatusColor(), kClear);
    // Takes the place of the display text, 2nd floor, which this job also has.
    EXPECT_EQ(cell->printerDescription()->text(), localizedString("Action Pending"));
    EXPECT_EQ(cell->backgroundNormal()->image().name(), "printouts_list_external_N_");
    EXPECT_EQ(shown(cell->expirationLabel()), localizedFormat("Expires in", 2));
    // An enterprise job keeps its own background, checkout or not.
    EXPECT_EQ(row(1)->backgroundNormal()->image().name(), "list_bkg_ENTERPRISE_");
    EXPECT_FALSE(row(1)->checkoutButton()->isHidden());
}

TEST_F(JobListRowsTest, AReusedRowKeepsNothingOfItsLastJob) {
    // The same shared row shows a cancelled job, then one of a status the
    // list does not know, then a plain ready job.
    auto job = store({.id = "reuse",
                      .status = 10,
                      .releaseType = 1,
                      .releaseText = "Code",
                      .code = "99",
                      .statusMessage = "No paper"});
    open();
    auto& table = *list_->historyTableView();
    auto first = row(0);
    // The message stays stored through both later statuses, so its absence below comes from the
    // status and not from missing data.
    EXPECT_EQ(shown(first->jobDescription()), "No paper");
    for (int status : {13, 4}) {
        job->setStatusCode(status);
        ASSERT_TRUE(mainContext()->save());
        step(0.5);
        table.reloadData();
        // Reads the cell the reload put on screen; row() would ask the list to build one instead.
        auto cell = shownRow(0);
        ASSERT_TRUE(cell);
        SCOPED_TRACE(status);
        EXPECT_EQ(shown(cell->jobDescription()), "(hidden)");
        EXPECT_NE(cell->currentStatusColor(), kRed);
        EXPECT_NE(shown(cell->statusLabel()), localizedString("Cancelled"));
    }
    // The job is ready after the last round, so the code it has carried since it was cancelled is
    // shown.
    EXPECT_EQ(shown(shownRow(0)->releaseLabel()), "99");
}

}  // namespace
}  // namespace lumora::test
