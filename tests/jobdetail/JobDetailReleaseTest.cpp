// The release part of a ready job's page: the validity thresholds and the
// count of hours or minutes left, the validity lines by state and in the
// device's time zone, and the release block of each release type on a
// phone and a tablet, muted once the code expired.
#include <gtest/gtest.h>

#include <cmath>

#include "App/Kit/Helpers/DateHelper.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/UI/TextMeasure.h"
#include "tests/jobdetail/JobDetailReleaseFixture.h"
#include "tests/support/ScopedEnvironment.h"

namespace lumora::test {
namespace {

using platform::Color;
using platform::localizedFormat;
using platform::localizedString;

// The tests below compare these with the labels' text colours exactly, with no tolerance, so a
// shade changed on the page has to be changed here too. The two light greys are separate on
// purpose of the checks: 120 is the muted release block, 130 the validity line.
constexpr Color kReleaseMuted = Color::fromRgb(120, 120, 120);
constexpr Color kReleaseGrey = Color::fromRgb(60, 60, 60);
constexpr Color kReleaseCodeBlack = Color::fromRgb(0, 0, 0);
constexpr Color kExpiryRed = Color::fromRgb(186, 0, 0);
constexpr Color kExpiryOrange = Color::fromRgb(233, 97, 36);
constexpr Color kReleaseValidityGrey = Color::fromRgb(130, 130, 130);

// Asks releaseValidityOf directly, without opening a page. The limits are half open: below 0
// seconds left is expired, 0 up to but not including 86400 is expiring within the day, and 86400
// or no expiry sets no flag.
TEST_F(JobDetailReleaseTest, ValidityThresholdsCountFromBothSides) {
    struct Case {
        const char* name;
        std::optional<double> remaining;  // none: no expiry
        std::int64_t type;
        bool checkoutDone;
        // A row names only the flags it expects to be set. The test compares all three, so a flag
        // that comes on unexpectedly fails as well.
        ReleaseValidity expected;
    };
    const std::vector<Case> cases = {
        {"a second past", -1, 1, false, {.expired = true}},
        {"this very moment", 0, 1, false, {.expiringWithinDay = true}},
        {"a second short of a day", 86399, 1, false, {.expiringWithinDay = true}},
        {"a whole day", 86400, 1, false, {}},
        {"no expiry", std::nullopt, 1, false, {}},
        {"external release done, a second past", -1, 6, true, {.checkoutDone = true}},
        {"external release waiting, a second past", -1, 6, false, {.expired = true}},
        {"done, but not an external release", -1, 3, true, {.expired = true}},
    };
    // Gives each row a job id of its own, V1 to V8, so that no row reads the expiry or checkout
    // state stored by an earlier one.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = storeJobAs({.jobId = "V" + std::to_string(++n),
                               .releaseType = c.type,
                               .externalReleaseDone = c.checkoutDone});
        // Read once, then used both to place the expiry and to judge it. With a second, later
        // reading the row with 0 seconds left would already count as expired, and the one with
        // 86400 would fall inside the day.
        const auto now = platform::Runtime::wallNow();
        // The row without a number leaves the job's expiration unset. The offsets are whole
        // seconds, so the cast from double loses nothing.
        if (c.remaining)
            job->setReleaseCodeExpiration(now + std::chrono::duration_cast<platform::StoreDate::duration>(
                                                    std::chrono::duration<double>(*c.remaining)));
        const auto validity = releaseValidityOf(*job, now);
        // A finished checkout wins over the clock only for type 6: a second past its expiry the
        // job is done and not expired. The same flag on type 3 is ignored and the job is expired.
        EXPECT_EQ(validity.checkoutDone, c.expected.checkoutDone);
        EXPECT_EQ(validity.expired, c.expected.expired);
        EXPECT_EQ(validity.expiringWithinDay, c.expected.expiringWithinDay);
    }
}

// Both units round to the nearest whole with halves going up: 5400 s is 1.5 h and gives 2, 5399 s
// gives 1; 90 s gives 2 min, 89 s gives 1. Exactly 3600 s still counts in minutes, as 60, and the
// last seconds may show 0.
TEST_F(JobDetailReleaseTest, ExpiryCountsHoursAboveAnHourAndMinutesUpToIt) {
    struct Case {
        double remaining;
        const char* key;
        int amount;
    };
    const std::vector<Case> cases = {
        {86399, "Expires in", 24}, {7200, "Expires in", 2}, {5400, "Expires in", 2},
        {5399, "Expires in", 1},   {3601, "Expires in", 1}, {3600, "Expires in2", 60},
        {90, "Expires in2", 2},    {89, "Expires in2", 1},  {20, "Expires in2", 0},
        {0, "Expires in2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remaining);
        const auto countdown = releaseCountdown(c.remaining);
        // Compares the characters of the two keys; a plain equality check on const char* would
        // compare addresses.
        EXPECT_STREQ(countdown.key, c.key);
        EXPECT_EQ(countdown.amount, c.amount);
    }
    // The two keys differ by one digit but carry different units, so mixing them up would show
    // hours as minutes.
    EXPECT_EQ(localizedFormat("Expires in", 2), "Expires in 2 h");
    EXPECT_EQ(localizedFormat("Expires in2", 60), "Expires in 60 min");
}

// One page is opened and the expiry of its job is moved from row to row, so each row also checks
// that nothing of the previous state stays behind. Type 1 keeps the code field on the page
// throughout, and the validity lines are placed from it.
TEST_F(JobDetailReleaseTest, ValidityLinesFollowTheCodesState) {
    openJob(storeRelease({.releaseType = 1}, {.code = "4711", .typeText = "Release code"}));
    struct Case {
        const char* name;
        std::optional<double> remaining;
        // Whether the date is on the page, not whether its label exists: during the countdown the
        // label is there but not shown. The date's colour is compared only in rows where this is
        // true.
        bool dateShown;
        Color dateColour;
        Color validityColour;
        bool bold;
        std::string validityText;  // "" no lines at all
        const char* statusKey;
    };
    const std::string validUpTo = localizedString("Valid up to:") + " ";
    const std::vector<Case> cases = {
        {"a day or more", 86400, true, kExpiryOrange, kReleaseValidityGrey, false, validUpTo, "Ready"},
        {"a second short of a day", 86399, false, kExpiryOrange, kExpiryOrange, true,
         localizedFormat("Expires in", 24), "Ready"},
        {"two hours", 7200, false, kExpiryOrange, kExpiryOrange, true, localizedFormat("Expires in", 2),
         "Ready"},
        {"an hour and a half", 5400, false, kExpiryOrange, kExpiryOrange, true,
         localizedFormat("Expires in", 2), "Ready"},
        {"an hour", 3600, false, kExpiryOrange, kExpiryOrange, true, localizedFormat("Expires in2", 60),
         "Ready"},
        {"twenty seconds", 20, false, kExpiryOrange, kExpiryOrange, true, localizedFormat("Expires in2", 0),
         "Ready"},
        {"this very moment", 0, false, kExpiryOrange, kExpiryOrange, true, localizedFormat("Expires in2", 0),
         "Ready"},
        {"a second past", -1, true, kExpiryRed, kExpiryRed, false, validUpTo, "hint70"},
        {"no expiry", std::nullopt, false, kExpiryOrange, kExpiryOrange, false, "", "Ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expireShownJobIn(c.remaining);
        EXPECT_EQ(detail_->page().statusLabel()->text(), localizedString(c.statusKey));
        EXPECT_EQ(detail_->page().statusImageView()->image().name(),
                  std::string(c.statusKey) == "hint70" ? "status_notallowed_" : "status_success_");
        // Fetched again for each row, because a rebuild may replace these labels or, without an
        // expiry, leave them null.
        const auto date = detail_->page().validityDateLabel();
        const auto validity = detail_->page().validityLabel();
        const auto code = detail_->page().releaseCodeField();
        ASSERT_TRUE(code);
        if (c.validityText.empty()) {
            EXPECT_FALSE(date);
            EXPECT_FALSE(validity);
            // The panel ends with the code's lines.
            EXPECT_EQ(detail_->page().middleBorder()->frame().maxY(), code->frame().maxY() + 5);
            continue;
        }
        ASSERT_TRUE(date && validity);
        // The label has to exist even while it is hidden, since its frame still sets the line's
        // place and height and the panel's lower edge in the checks below.
        EXPECT_EQ(onPage(date), c.dateShown);
        EXPECT_EQ(validity->text(), c.validityText);
        EXPECT_EQ(validity->textColor(), c.validityColour);
        EXPECT_EQ(validity->isBold(), c.bold);
        if (c.dateShown) {
            EXPECT_EQ(date->textColor(), c.dateColour);
            // "Valid up to:" ends where the date's text begins.
            const double dateWidth = platform::TextMeasure::sizeOfText(date->text(), 12, 0, 1).width;
            // Keeps the next check meaningful: with an empty date the width would be 0 and two
            // labels ending at the same edge would pass.
            EXPECT_GT(dateWidth, 0);
            // The date is right aligned in a frame from 20 to 300, so a text 90 wide starts at
            // 210, and there the validity label must end. Were it to run on to 300, the two texts
            // would overlap.
            EXPECT_DOUBLE_EQ(validity->frame().maxX(), date->frame().maxX() - dateWidth);
        } else {
            // With no date beside it the countdown takes the full line, 280 wide on this phone.
            EXPECT_EQ(validity->frame().width(), date->frame().width());
        }
        // Phone: 20 in from both sides, 27 high, right below the code's
        // lines; the panel closes under them.
        EXPECT_EQ(date->frame(), platform::Rect::make(20, code->frame().maxY() + 5, 320 - 40, 27));
        EXPECT_EQ(date->textAlignment(), platform::TextAlignment::Right);
        EXPECT_EQ(validity->textAlignment(), platform::TextAlignment::Right);
        EXPECT_EQ(detail_->page().middleBorder()->frame().maxY(), date->frame().maxY());
    }
}

// The date in the locale's short date and short time, in the device's time
// zone: 21:45 UTC is the next morning in India.
TEST_F(JobDetailReleaseTest, DateTextIsShortDateAndTimeInTheDevicesZone) {
    const platform::StoreDate expiry{std::chrono::seconds(1907790300)};  // 2030-06-15 21:45 UTC
    openJob(storeRelease({.releaseType = 1}, {.code = "4711"}));
    ScopedEnvironment environment;
    platform::Locale::setCurrentLocaleIdentifier("en_US");
    // India is 5.5 hours ahead, so 21:45 becomes 3:15 on the 16th; St John's is 2.5 hours behind
    // in June, which gives 19:15. The character before AM and PM is a narrow no-break space, and
    // an ordinary space would not match.
    const std::pair<const char*, const char*> cases[] = {
        {"UTC", "6/15/30, 9:45\u202FPM"},
        {"Asia/Kolkata", "6/16/30, 3:15\u202FAM"},
        {"America/St_Johns", "6/15/30, 7:15\u202FPM"},
    };
    for (const auto& [zone, text] : cases) {
        SCOPED_TRACE(zone);
        environment.set("TZ", zone);
        detail_->shownJob()->setReleaseCodeExpiration(expiry);
        // The text is made when the page is rebuilt, so the zone and the expiry must both be set
        // before this call.
        detail_->updateWithJob({});
        ASSERT_TRUE(detail_->page().validityDateLabel());
        EXPECT_EQ(detail_->page().validityDateLabel()->text(), text);
        // The page must agree with the helper, while the literal above fixes what the helper
        // itself has to return; a fault shared by both would pass this check alone.
        EXPECT_EQ(detail_->page().validityDateLabel()->text(),
                  DateHelper::stringFromDateDateFormatTimeFormat(expiry, 1, 1));
    }
}

// The parts of the block expected for one release type. They are independent of each other: type 3
// has both code lines and icon row, type 5 has icon row and user lines, types 6 and 9 have none of
// them.
struct BlockCase {
    std::int64_t type;
    bool expired;
    bool codeLines;
    bool iconRow;
    bool userLines;
};

TEST_F(JobDetailReleaseTest, ReleaseBlockShowsTheLinesOfItsTypeMutedOnceExpired) {
    openJob(
        storeRelease({.releaseType = 1},
                     {.code = "8812", .user = "jdoe", .typeText = "Release at the printer with your card"}));
    std::vector<BlockCase> cases;
    for (bool expired : {false, true}) {
        cases.push_back({1, expired, true, false, false});
        cases.push_back({2, expired, false, true, false});
        cases.push_back({3, expired, true, true, false});
        cases.push_back({4, expired, false, true, false});
        cases.push_back({5, expired, false, true, true});
        cases.push_back({6, expired, false, false, false});
        cases.push_back({9, expired, false, false, false});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.expired ? " expired" : " valid"));
        detail_->shownJob()->setReleaseTypeId(c.type);
        // The type is set before this call because no further update follows: the page is expected
        // to show both changes from here on.
        expireShownJobIn(c.expired ? -60 : 2 * 86400.0);
        // Measured after the rebuild, as the block starts 15 below wherever the status label now
        // ends.
        const double contentTop = detail_->page().statusLabel()->frame().maxY() + 15;
        EXPECT_EQ(static_cast<bool>(detail_->page().releaseCodeField()), c.codeLines);
        EXPECT_EQ(static_cast<bool>(detail_->page().releaseCodeTitleLabel()), c.codeLines);
        EXPECT_EQ(static_cast<bool>(detail_->page().releaseIconHolder()), c.iconRow);
        EXPECT_EQ(static_cast<bool>(detail_->page().releaseTypeLabel()), c.iconRow);
        EXPECT_EQ(static_cast<bool>(detail_->page().releaseUserLabel()), c.userLines);
        EXPECT_EQ(static_cast<bool>(detail_->page().releaseUserCodeLabel()), c.userLines);
        if (c.codeLines) {
            const auto title = detail_->page().releaseCodeTitleLabel();
            const auto code = detail_->page().releaseCodeField();
            EXPECT_EQ(title->text(), localizedString("Release code:"));
            EXPECT_EQ(title->textColor(), kReleaseMuted);
            EXPECT_EQ(title->frame().minY(), contentTop);
            EXPECT_EQ(code->text(), "8812");
            EXPECT_EQ(code->fontSize(), 36);
            // Only the code changes colour on expiry; its title is muted in both states.
            EXPECT_EQ(code->textColor(), c.expired ? kReleaseMuted : kReleaseCodeBlack);
            EXPECT_EQ(code->frame().minY(), title->frame().maxY() + 2);
            EXPECT_EQ(code->frame().height(), std::ceil(platform::TextMeasure::lineHeight(36)));
            EXPECT_EQ(code->frame().minX(), 50);
            EXPECT_EQ(code->frame().width(), 320 - 80);
        }
        if (c.iconRow) {
            const auto holder = detail_->page().releaseIconHolder();
            EXPECT_EQ(holder->image().name(), "Printouts_api_icon_holder_");
            EXPECT_DOUBLE_EQ(holder->alpha(), c.expired ? 0.3 : 1.0);
            // The picture lies inside the holder, so the holder's alpha of 0.3 fades it too. Its
            // frame is in the holder's coordinates: 25 wide with 5 on each side fills the 35.
            EXPECT_EQ(detail_->page().releaseIconView()->superview(), holder.get());
            EXPECT_EQ(detail_->page().releaseIconView()->frame(), platform::Rect::make(5, 5, 25, 25));
            // The method's picture of the directory the job's service belongs
            // to (its placeholder while the directory's own is fetched).
            EXPECT_FALSE(detail_->page().releaseIconView()->image().isEmpty());
            // Below the code's field, 5 and 10 more apart; else at the
            // content's top.
            EXPECT_EQ(
                holder->frame(),
                platform::Rect::make(
                    50, c.codeLines ? detail_->page().releaseCodeField()->frame().maxY() + 15 : contentTop,
                    35, 35));
            const auto text = detail_->page().releaseTypeLabel();
            EXPECT_EQ(text->text(), "Release at the printer with your card");
            EXPECT_EQ(text->numberOfLines(), 2u);
            EXPECT_EQ(text->textColor(), c.expired ? kReleaseMuted : kReleaseGrey);
            // The text starts 10 after the icon, 50 + 35 + 10 = 95, and shares its top and height.
            EXPECT_EQ(text->frame(), platform::Rect::make(95, holder->frame().minY(), 175, 35));
        }
        if (c.userLines) {
            const double rowEnd = detail_->page().releaseIconHolder()->frame().maxY();
            const std::vector<std::pair<std::shared_ptr<platform::Label>, std::string>> lines = {
                {detail_->page().releaseUserTitleLabel(), localizedString("hint60")},
                {detail_->page().releaseUserLabel(), "jdoe"},
                {detail_->page().releaseUserCodeTitleLabel(), localizedString("hint61")},
                {detail_->page().releaseUserCodeLabel(), "8812"},
            };
            // The space above each line: 14 under the icon row, 3 between a title and its value,
            // 10 between the two pairs.
            const double gaps[] = {14, 3, 10, 3};
            double above = rowEnd;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const auto& [label, text] = lines[i];
                SCOPED_TRACE(text);
                ASSERT_TRUE(label);
                EXPECT_EQ(label->text(), text);
                EXPECT_EQ(label->frame().minX(), 50);
                EXPECT_EQ(label->frame().width(), 175);
                EXPECT_EQ(label->frame().minY(), above + gaps[i]);
                // The list alternates title and value, so odd indexes are values. Those are larger
                // and turn muted on expiry; titles are muted already.
                const bool value = i % 2 == 1;
                EXPECT_EQ(label->fontSize(), value ? 17 : 12);
                EXPECT_EQ(label->textColor(), value && !c.expired ? kReleaseGrey : kReleaseMuted);
                above = label->frame().maxY();
            }
            EXPECT_EQ(detail_->page().validityDateLabel()->frame().minY(), above);
        }
        if (!c.codeLines && !c.iconRow) {
            // Only the validity lines, from the content's top.
            EXPECT_EQ(detail_->page().validityDateLabel()->frame().minY(), contentTop);
        }
        EXPECT_EQ(detail_->page().validityDateLabel()->textColor(), c.expired ? kExpiryRed : kExpiryOrange);
        // An external release waiting for its checkout says it is uploaded.
        EXPECT_EQ(detail_->page().statusLabel()->text(), localizedString(c.expired     ? "hint70"
                                                                         : c.type == 6 ? "Uploaded"
                                                                                       : "Ready"));
        EXPECT_EQ(detail_->page().statusImageView()->image().name(),
                  c.expired ? "status_notallowed_" : "status_success_");
    }
}

TEST_F(JobDetailReleaseTest, TabletPlacesTheBlockFurtherIn) {
    openJob(storeRelease({.releaseExpiry = inSeconds(3 * 86400.0), .releaseType = 3},
                         {.code = "1234", .typeText = "Card reader"}),
            "tablet");
    const double width = 768;
    // The tablet's block starts at 88 where the phone's starts at 50. The text again follows 10
    // after the icon, 88 + 35 + 10 = 133, and the validity line keeps 58 free on both sides of the
    // 768.
    EXPECT_EQ(detail_->page().releaseCodeTitleLabel()->frame().minX(), 88);
    EXPECT_EQ(detail_->page().releaseCodeField()->frame().width(), width - 140);
    EXPECT_EQ(detail_->page().releaseIconHolder()->frame().minX(), 88);
    EXPECT_EQ(detail_->page().releaseIconHolder()->frame().minY(),
              detail_->page().releaseCodeField()->frame().maxY() + 15);
    EXPECT_EQ(detail_->page().releaseTypeLabel()->frame().minX(), 133);
    EXPECT_EQ(detail_->page().validityDateLabel()->frame(),
              platform::Rect::make(58, detail_->page().releaseIconHolder()->frame().maxY(), width - 116, 27));

    detail_->shownJob()->setReleaseTypeId(5);
    // The job was stored without a user, so one is given before the switch to type 5 is drawn; an
    // empty line would not show where a filled one goes.
    detail_->shownJob()->setReleaseUser(std::string("jdoe"));
    detail_->updateWithJob({});
    for (const auto& label :
         {detail_->page().releaseUserTitleLabel(), detail_->page().releaseUserLabel(),
          detail_->page().releaseUserCodeTitleLabel(), detail_->page().releaseUserCodeLabel()}) {
        ASSERT_TRUE(label);
        EXPECT_EQ(label->frame().minX(), 88);
        EXPECT_EQ(label->frame().width(), 175);
    }
}

// Type 5 asks for user lines although the job has neither user nor code. The labels must still be
// created, empty and 0 high, rather than be left null.
TEST_F(JobDetailReleaseTest, MissingTextsLeaveEmptyLinesOfNoHeight) {
    openJob(storeRelease({.releaseExpiry = inSeconds(3 * 86400.0), .releaseType = 5}, {}));
    for (const auto& label : {detail_->page().releaseUserLabel(), detail_->page().releaseUserCodeLabel()}) {
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), "");
        EXPECT_EQ(label->frame().height(), 0);
    }
    EXPECT_EQ(detail_->page().releaseTypeLabel()->text(), "");
    // A rebuild for another state lets the release views go.
    detail_->shownJob()->setStatusCode(3);
    detail_->updateWithJob({});
    EXPECT_FALSE(detail_->page().releaseIconHolder());
    EXPECT_FALSE(detail_->page().validityDateLabel());
    EXPECT_FALSE(detail_->page().releaseUserLabel());
}

// A job whose service is gone (nor named) still has its directory: the icon
// row shows that directory's picture of the method, the image provider's
// placeholder as the job's row in the list shows it, not an empty holder.
TEST_F(JobDetailReleaseTest, AJobWithoutAServiceShowsTheMethodsPictureOfItsDirectory) {
    auto job = storeRelease({.withService = false, .releaseExpiry = inSeconds(3 * 86400.0), .releaseType = 2},
                            {.typeText = "Card reader"});
    // Makes sure the job really is in the state under test; with a service present the picture
    // could be found through it and the directory's path would go unchecked.
    ASSERT_FALSE(job->Service());
    ASSERT_TRUE(job->Directory());
    openJob(job);
    ASSERT_TRUE(detail_->page().releaseIconView());
    const auto shown = detail_->page().releaseIconView()->image();
    EXPECT_FALSE(shown.isEmpty());
    // The partner's own pictures are not fetched yet: the placeholder.
    EXPECT_EQ(shown.name(), "ppl_c3");
}

}  // namespace
}  // namespace lumora::test
