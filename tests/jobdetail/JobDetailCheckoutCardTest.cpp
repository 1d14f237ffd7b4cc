// The checkout step of an external release on the job detail page: the
// status text, the card with its button while the checkout waits, the
// choice of the "FIN" transaction, and the page after a successful checkout.
#include <gtest/gtest.h>

#include "Jobs/Checkout/JobFinalizeWebViewController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/TextMeasure.h"
#include "tests/jobdetail/JobDetailReleaseFixture.h"

namespace lumora::test {
namespace {

using platform::localizedString;
using platform::Rect;

// Two entries count as "FIN" when letter case is ignored, the first and the third, with a "PAY"
// entry between them. Every address and label differs, so a test can tell from either one which
// entry was chosen. Picking the first match, or matching case exactly, would give "Pay first"
// instead of "Check out now".
const ReleaseFields kTwoCheckouts{
    .typeText = "Pay online",
    .transactions = {{"FIN", "https://127.0.0.1:1/first", "Pay first"},
                     {"PAY", "https://127.0.0.1:1/pay", "Not a checkout"},
                     {"fin", "https://127.0.0.1:1/last", "Check out now"}},
};

// Checks the phone layout from top to bottom. Most positions are worked out from frames already on
// the page, so the test follows the measured text heights instead of fixing them.
TEST_F(JobDetailReleaseTest, WaitingCheckoutGetsACardBelowThePanel) {
    openJob(storeRelease({.releaseExpiry = inSeconds(3 * 86400.0), .releaseType = 6}, kTwoCheckouts));
    EXPECT_EQ(detail_->page().statusLabel()->text(), localizedString("Uploaded"));
    // No release lines for an external release, only its validity.
    EXPECT_FALSE(detail_->page().releaseIconHolder());
    ASSERT_TRUE(detail_->page().validityDateLabel());

    // The card starts 15 below the lower edge of the panel's bottom border. If that border ended
    // at 300, top would be 315, the icon and title would start at 330, the note at 354 and the
    // middle border at 350.
    const double top = detail_->page().bottomBorder()->frame().maxY() - 5 + 20;
    ASSERT_TRUE(detail_->page().checkoutTopBorder());
    EXPECT_EQ(detail_->page().checkoutTopBorder()->frame(), Rect::make(10, top, 300, 35));
    EXPECT_EQ(detail_->page().checkoutTopBorder()->image().name(), "JobDetails__Top_");
    EXPECT_EQ(detail_->page().checkoutAlertImageView()->frame(), Rect::make(20, top + 15, 24, 24));
    EXPECT_EQ(detail_->page().checkoutAlertImageView()->image().name(), "status_alert_");
    const auto title = detail_->page().checkoutTitleLabel();
    EXPECT_EQ(title->text(), localizedString("Action Pending"));
    EXPECT_TRUE(title->isBold());
    EXPECT_EQ(title->frame().minY(), top + 15);
    const auto note = detail_->page().checkoutNoteLabel();
    EXPECT_EQ(note->text(), localizedString("notification63"));
    EXPECT_EQ(note->frame().minX(), 50);
    EXPECT_EQ(note->frame().minY(), top + 39);
    EXPECT_EQ(note->frame().width(), 250);
    // Only a lower bound, because the height depends on the note's text. The button and borders
    // below are therefore checked against the note's real bottom edge.
    EXPECT_GT(note->frame().height(), 15);

    const auto button = detail_->page().checkoutButton();
    ASSERT_TRUE(button);
    // The last "FIN" entry stored, whatever its letter case.
    EXPECT_EQ(button->titleForState(platform::ControlStateNormal), "Check out now");
    // 160 is the middle of the phone card, which runs from 10 to 310, and 140 is half the button's
    // width, so the button spans 20 to 300.
    EXPECT_EQ(button->frame(), Rect::make(160 - 140, note->frame().maxY() + 10, 280, 46));
    EXPECT_TRUE(button->isExclusiveTouch());
    const auto middle = detail_->page().checkoutMiddleBorder()->frame();
    EXPECT_EQ(middle.minY(), top + 35);
    EXPECT_EQ(middle.maxY(), button->frame().maxY() + 15);
    // The bottom border overlaps the last 30 of the middle one and reaches 5 past it: a middle
    // border ending at 500 gives a bottom border from 470 to 505.
    EXPECT_EQ(detail_->page().checkoutBottomBorder()->frame(), Rect::make(10, middle.maxY() - 30, 300, 35));
    // The page goes on 20 below the card (with no nearby panel, the files row).
    EXPECT_EQ(detail_->page().whatYouWillPrintButton()->frame().minY(), middle.maxY() + 20);

    // Its tap opens the checkout step on that entry's page.
    ASSERT_EQ(platform::ScreenInput::tapOnView(*button), platform::InputResult::Done);
    // Gives the page opened by the tap time to become the top view controller before it is read.
    step(0.5);
    // The cast gives null for any other kind of controller, so the assertion after it also proves
    // that the right page was opened.
    auto checkout = std::dynamic_pointer_cast<JobFinalizeWebViewController>(
        platform::Application::sharedApplication().topViewController());
    ASSERT_TRUE(checkout);
    EXPECT_EQ(checkout->loadURL(), "https://127.0.0.1:1/last");
    EXPECT_EQ(checkout->titleFromServer(), "Check out now");
}

TEST_F(JobDetailReleaseTest, TabletCardIsCentredWithAWiderNote) {
    openJob(storeRelease({.releaseType = 6}, kTwoCheckouts), "tablet");
    // With a width of 768 the centre is 384, so the 444 wide border starts at 162 and ends at 606,
    // and the button starts at 244.
    const double centre = 768 / 2.0;
    ASSERT_TRUE(detail_->page().checkoutTopBorder());
    EXPECT_EQ(detail_->page().checkoutTopBorder()->frame().minX(), centre - 222);
    EXPECT_EQ(detail_->page().checkoutTopBorder()->frame().width(), 444);
    EXPECT_EQ(detail_->page().checkoutAlertImageView()->frame().minX(), 58);
    EXPECT_EQ(detail_->page().checkoutNoteLabel()->frame().minX(), 88);
    EXPECT_EQ(detail_->page().checkoutNoteLabel()->frame().width(), 380);
    EXPECT_EQ(detail_->page().checkoutButton()->frame().minX(), centre - 140);
}

// The card needs a "FIN" entry with an https address, release type 6, and a checkout that is
// neither done nor expired. Each row after the first breaks one of these conditions. Losing the
// entry or its address removes the card but leaves the status at "Uploaded".
TEST_F(JobDetailReleaseTest, CheckoutCardOnlyWhileASecureCheckoutWaits) {
    struct Case {
        const char* name;
        StoredJob job;
        ReleaseFields fields;
        const char* statusKey;
        bool card;
    };
    // One minute ago. Rows K5 and K6 share this expiry and differ only in externalReleaseDone,
    // which shows that a finished checkout takes precedence over the expired status.
    const auto past = inSeconds(-60);
    const std::vector<Case> cases = {
        {"waiting", {.jobId = "K1", .releaseType = 6}, kTwoCheckouts, "Uploaded", true},
        {"no FIN entry",
         {.jobId = "K2", .releaseType = 6},
         {.transactions = {{"PAY", "https://127.0.0.1:1/pay", "Pay"}}},
         "Uploaded",
         false},
        {"FIN over plain http",
         {.jobId = "K3", .releaseType = 6},
         {.transactions = {{"FIN", "http://127.0.0.1:1/checkout", "Pay"}}},
         "Uploaded",
         false},
        {"FIN without an address",
         {.jobId = "K4", .releaseType = 6},
         {.transactions = {{"FIN", "", "Pay"}}},
         "Uploaded",
         false},
        {"expired", {.jobId = "K5", .releaseExpiry = past, .releaseType = 6}, kTwoCheckouts, "hint70", false},
        {"done, expiry passed",
         {.jobId = "K6", .releaseExpiry = past, .releaseType = 6, .externalReleaseDone = true},
         kTwoCheckouts,
         "Checkout complete",
         false},
        {"another release type", {.jobId = "K7", .releaseType = 2}, kTwoCheckouts, "Ready", false},
    };
    // The app is launched once for the whole table, and each row then shows its own job under its
    // own id.
    launchOn("phone568");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showJob(storeRelease(c.job, c.fields));
        EXPECT_EQ(detail_->page().statusLabel()->text(), localizedString(c.statusKey));
        // The cast turns the presence of the view into a bool that can be compared with the
        // expected flag.
        EXPECT_EQ(static_cast<bool>(detail_->page().checkoutButton()), c.card);
        EXPECT_EQ(static_cast<bool>(detail_->page().checkoutTopBorder()), c.card);
        if (!c.card) {
            // The page goes on right below the status panel.
            EXPECT_EQ(detail_->page().whatYouWillPrintButton()->frame().minY(),
                      detail_->page().middleBorder()->frame().maxY() + 20);
        }
        // The status text keeps the height it was fitted to.
        EXPECT_EQ(detail_->page().statusLabel()->frame().height(),
                  std::ceil(platform::TextMeasure::lineHeight(17, true)));
        // Returns to the dashboard so that the next row's page is not stacked on this one. The
        // short step lets the change settle first.
        dashboard()->navigationController()->popToRootViewControllerAnimated(false);
        step(0.2);
    }
}

TEST_F(JobDetailReleaseTest, SuccessfulCheckoutRemovesTheCardAndTheValidity) {
    openJob(storeRelease({.releaseExpiry = inSeconds(3 * 3600.0), .releaseType = 6}, kTwoCheckouts));
    // These assertions make the later checks meaningful: the button and the validity must exist
    // before their absence can show that they were removed.
    ASSERT_TRUE(detail_->page().checkoutButton());
    ASSERT_TRUE(detail_->page().validityLabel());
    EXPECT_EQ(detail_->page().validityLabel()->text(), platform::localizedFormat("Expires in", 3));

    // Reports the success directly, with no checkout page involved. The job is not reopened, so
    // the checks below look at how the page already on screen changes.
    detail_->didFinalizeJobWithSuccess(nullptr, true);
    EXPECT_FALSE(detail_->page().checkoutButton());
    EXPECT_FALSE(detail_->page().checkoutTopBorder());
    EXPECT_FALSE(detail_->page().validityLabel());
    EXPECT_FALSE(detail_->page().validityDateLabel());
    EXPECT_EQ(detail_->page().statusLabel()->text(), localizedString("Checkout complete"));
    EXPECT_EQ(detail_->page().statusImageView()->image().name(), "status_success_");
    // Nothing is left in the panel.
    EXPECT_EQ(detail_->page().middleBorder()->frame().maxY(),
              detail_->page().statusLabel()->frame().maxY() + 15);
}

TEST_F(JobDetailReleaseTest, FinalizePicksTheSameEntryAsTheCard) {
    // The address of every "FIN" entry is secure but for the last stored:
    // the card and the step take the last secure one.
    ReleaseFields fields = kTwoCheckouts;
    // Added to a copy, so the shared constant stays as it is for the other tests. This entry is
    // now the last "FIN" but uses plain http, so the choice must fall back to the third entry
    // instead of giving no checkout at all.
    fields.transactions.emplace_back("FIN", "http://127.0.0.1:1/plain", "Plain");
    openJob(storeRelease({.releaseType = 6}, fields));
    ASSERT_TRUE(detail_->page().checkoutButton());
    EXPECT_EQ(detail_->page().checkoutButton()->titleForState(platform::ControlStateNormal), "Check out now");
    // Starts the step without tapping the button, so its choice of entry is tested separately from
    // the card's.
    detail_->finalizeJob();
    step(0.5);
    auto checkout = std::dynamic_pointer_cast<JobFinalizeWebViewController>(
        platform::Application::sharedApplication().topViewController());
    ASSERT_TRUE(checkout);
    EXPECT_EQ(checkout->loadURL(), "https://127.0.0.1:1/last");
    // Asks the selection function itself about the shown job, so the card, the opened page and
    // this function must all agree on one entry.
    const auto entry = checkoutTransaction(*detail_->shownJob());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->label(), "Check out now");
}

}  // namespace
}  // namespace lumora::test
