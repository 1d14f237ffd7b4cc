// The inbox through the screen layer against a private Dovecot: paging a
// 60-message mailbox over IMAP (implicit TLS and STARTTLS) and POP3
// (implicit TLS) on every device profile, the search refreshed after 0.5 s
// of the test clock, the failures a person sees, and the POP3 download's
// progress in kilobytes.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "App/Kit/Threads/BackgroundAction.h"
#include "Email/Inbox/EmailListCell.h"
#include "tests/mailinbox/InboxFixture.h"

namespace lumora::test {
namespace {

using InboxScreenTest = InboxScreenFixture;

std::vector<std::string> subjectsBetween(int newest, int oldest) {
    std::vector<std::string> out;
    for (int n = newest; n >= oldest; --n)
        out.push_back((n % 7 == 0 ? "Invoice " : "Message ") + std::to_string(n));
    return out;
}

TEST_F(InboxScreenTest, PagesASixtyMessageMailboxOnEveryProfileAndConnection) {
    startPeer(60);
    struct Case {
        const char* profile;
        const char* name;
        AccountSetup setup;
    };
    const Case cases[] = {
        {"phone480", "IMAP over TLS", {.protocol = 1, .ssl = true, .tls = true}},
        {"phone568", "IMAP with STARTTLS", {.protocol = 1, .ssl = false, .tls = true}},
        {"tablet", "POP3 over TLS", {.protocol = 0, .ssl = true, .tls = false}},
    };
    const std::string more = platform::localizedString("notification1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + ", " + c.name);
        open(c.profile, account(c.setup));
        ASSERT_FALSE(alert()) << alert()->message() << "\n" << peer()->log();
        auto expected = subjectsBetween(60, 36);
        expected.push_back("+" + more);
        EXPECT_EQ(shownSubjects(), expected);
        EXPECT_EQ(inbox->title(), platform::localizedString("Email"));

        tapRow(25);
        EXPECT_TRUE(inbox->loading());
        // One page fetch at a time: a second tap and a refresh are ignored.
        tapRow(25);
        inbox->refresh();
        ASSERT_TRUE(settledFetch());
        expected = subjectsBetween(60, 11);
        expected.push_back("+" + more);
        EXPECT_EQ(shownSubjects(), expected);

        tapRow(50);
        ASSERT_TRUE(settledFetch());
        EXPECT_EQ(shownSubjects(), subjectsBetween(60, 1));
        // Each message knows its place from the newest.
        const auto& entries = inbox->messages().entries();
        EXPECT_EQ(std::get<std::shared_ptr<EmailMessage>>(entries.front())->setPosition, 0);
        EXPECT_EQ(std::get<std::shared_ptr<EmailMessage>>(entries.back())->setPosition, 59);
        EXPECT_FALSE(alert());

        inbox.reset();
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

TEST_F(InboxScreenTest, SearchFiltersWhenTypingPausesForHalfASecond) {
    startPeer(30);
    open("phone480", account({}));
    ASSERT_EQ(inbox->shownEntries().size(), 26u);
    auto& bar = *inbox->searchBar();

    bar.becomeFirstResponder();
    EXPECT_FALSE(inbox->searchBlackLayer()->isHidden());
    EXPECT_TRUE(bar.showsCancelButton());
    bar.setText("inv");
    inbox->searchBarTextDidChange(bar, "inv");
    EXPECT_TRUE(inbox->searchBlackLayer()->isHidden());
    step(0.4);
    EXPECT_EQ(inbox->shownEntries().size(), 26u);
    // Typing again starts the wait again.
    bar.setText("inv");
    inbox->searchBarTextDidChange(bar, "inv");
    step(0.4);
    EXPECT_EQ(inbox->shownEntries().size(), 26u);
    step(0.15);
    const std::string onServer = "+" + std::string(EmailPluginInboxViewController::kSearchOnServerText);
    EXPECT_EQ(shownSubjects(), (std::vector<std::string>{"Invoice 28", "Invoice 21", "Invoice 14",
                                                         "Message 10", "Invoice 7", onServer}));
    EXPECT_TRUE(bar.isFirstResponder());

    // The load-more row is the search on the server: the next page (1 to 5)
    // comes and the same text filters the longer list.
    tapRow(5);
    ASSERT_TRUE(settledFetch());
    EXPECT_EQ(inbox->messages().messageCount(), 30u);
    EXPECT_EQ(shownSubjects(), (std::vector<std::string>{"Invoice 28", "Invoice 21", "Invoice 14",
                                                         "Message 10", "Invoice 7"}));

    inbox->searchBarCancelButtonClicked(bar);
    EXPECT_FALSE(inbox->searchString());
    EXPECT_FALSE(bar.isFirstResponder());
    step(0.6);
    EXPECT_EQ(inbox->shownEntries().size(), 30u);
}

TEST_F(InboxScreenTest, FailuresShowTheirAlertsAndAnInterruptNothing) {
    startPeer(3);
    struct Case {
        const char* name;
        AccountSetup setup;
        const char* messageKey;
    };
    for (const Case& c : {Case{"wrong password", {.password = "wrong"}, "hint120"},
                          Case{"unknown host", {.host = "mail.invalid"}, "hint121"}}) {
        SCOPED_TRACE(c.name);
        open("phone480", account(c.setup));
        ASSERT_TRUE(pumpUntil([] { return alert() != nullptr; }, kPeerWait));
        EXPECT_EQ(alert()->title(), platform::localizedString("Connection Error"));
        EXPECT_EQ(alert()->message(), platform::localizedString(c.messageKey));
        EXPECT_TRUE(inbox->shownEntries().empty());
        inbox.reset();
        shell->applicationWillTerminate(app());
        app().reset();
    }

    // Leaving while a page is fetched interrupts it without a word.
    open("phone480", account({}));
    inbox->refresh();
    inbox->back();
    BackgroundAction::waitForWorkInFlight(kPeerWait);
    step(0.2);
    EXPECT_FALSE(alert());
}

TEST_F(InboxScreenTest, AnAccountWithoutItsPasswordSaysSoAndStillConnects) {
    startPeer(3);
    open("phone480", account({.password = ""}));
    EXPECT_TRUE(bannerShows(platform::localizedString("notification2")));
    ASSERT_TRUE(pumpUntil([] { return alert() != nullptr; }, kPeerWait));
    EXPECT_EQ(alert()->message(), platform::localizedString("hint120"));
}

// A POP3 message downloads behind the progress banner ("kb of kb"), then
// its parts open (their stand-in for now); a tap without network shows why
// and the next tap is handled.
TEST_F(InboxScreenTest, PopDownloadShowsItsProgressThenOpensTheParts) {
    startPeer(3);
    std::promise<void> finish;
    auto finished = finish.get_future().share();
    std::thread worker;
    std::weak_ptr<EmailPluginInboxViewController> weak;
    EmailPluginInboxViewController::setPopDownload(
        [&](std::shared_ptr<EmailClient>, std::shared_ptr<EmailMessage> message) {
            auto relay = weak.lock()->mailRelay();
            worker = std::thread([relay, message, finished] {
                relay->percentUpdate(0);
                relay->percentUpdate(50);
                finished.wait();
                relay->downloadCompletePOP3(message);
            });
        });
    open("phone480", account({.protocol = 0, .ssl = true, .tls = false}));
    weak = inbox;
    ASSERT_EQ(inbox->shownEntries().size(), 3u);
    std::get<std::shared_ptr<EmailMessage>>(inbox->shownEntries()[0])->fileSize = 2048;

    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::NotReachable);
    tapRow(0);
    EXPECT_TRUE(bannerShows(platform::localizedString("notification9")));
    EXPECT_FALSE(inbox->didSelectRow());
    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::ReachableViaWiFi);

    tapRow(0);
    // A second tap opens nothing more.
    tapRow(1);
    EXPECT_TRUE(inbox->didSelectRow());
    EXPECT_FALSE(inbox->opacityView()->isHidden());
    EXPECT_FALSE(inbox->refreshButton()->isEnabled());
    const auto label = inbox->notificationView2()->progressLabel();
    ASSERT_TRUE(label);
    ASSERT_TRUE(pumpUntil([&] { return !label->text().empty(); }, kPeerWait));
    EXPECT_EQ(label->text(), platform::formatString(platform::localizedString("kb of kb"), 1.0, 2.0));
    EXPECT_DOUBLE_EQ(inbox->notificationView2()->progressView()->progress(), 0.5);

    finish.set_value();
    worker.join();
    ASSERT_TRUE(
        pumpUntil([&] { return topClass() == EmailPluginInboxViewController::kPartsScreenName; }, kPeerWait))
        << topClass();
    EXPECT_TRUE(inbox->opacityView()->isHidden());
    EXPECT_TRUE(inbox->refreshButton()->isEnabled());
}

// A message with a PDF, an office file, a text and a picture: the newest.
std::string messageWithParts() {
    std::string parts;
    for (const auto& [name, type] :
         std::vector<std::pair<std::string, std::string>>{{"a.PDF", "application/pdf"},
                                                          {"b.docx", "application/octet-stream"},
                                                          {"c.txt", "text/plain"},
                                                          {"photo.jpg", "image/jpeg"}}) {
        parts += "--XYZ\r\nContent-Type: " + type + "; name=\"" + name +
                 "\"\r\nContent-Disposition: attachment; filename=\"" + name +
                 "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAAA\r\n";
    }
    return "From: Quarterly desk <q@example.org>\r\nTo: ann@example.org\r\nSubject: Figures with parts\r\n"
           "Date: Mon, 7 Dec 2026 23:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n--XYZ\r\nContent-Type: text/plain\r\n\r\n"
           "See the parts.\r\n" +
           parts + "--XYZ--\r\n";
}

// What a person sees on each profile: the rows with their badges (office,
// PDF, image, other at 10, 50, 90 and 130), the search, and the alert of a
// refused password; the pictures go to LUMORA_SCREENS_DIR.
TEST_F(InboxScreenTest, LooksRightOnEveryProfile) {
    startPeer(30, {{"031.eml", messageWithParts()}});
    for (const char* profile : {"phone480", "phone568", "tablet"}) {
        SCOPED_TRACE(profile);
        open(profile, account({}));
        ASSERT_FALSE(alert());
        ASSERT_EQ(shownSubjects().front(), "Figures with parts");
        auto cell = std::dynamic_pointer_cast<EmailListCell>(
            inbox->emailListTableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0)));
        ASSERT_TRUE(cell);
        std::vector<double> lefts;
        for (std::size_t i = 0; i < cell->badgeViews().size(); i += 2)
            lefts.push_back(cell->badgeViews()[i]->frame().minX());
        EXPECT_EQ(lefts, (std::vector<double>{10, 50, 90, 130}));
        // The list starts under the bar and fills the screen's width.
        const auto list = inbox->emailListTableView()->frame();
        EXPECT_GE(list.minY(), inbox->topLayoutGuideLength());
        EXPECT_EQ(list.width(), inbox->view()->bounds().width());
        EXPECT_LE(cell->emailDate()->frame().maxX(), cell->frame().width());
        step(6);
        shoot(std::string("inbox-list-") + profile);

        auto& bar = *inbox->searchBar();
        bar.becomeFirstResponder();
        bar.setText("inv");
        inbox->searchBarTextDidChange(bar, "inv");
        step(0.6);
        shoot(std::string("inbox-search-") + profile);
        inbox->searchBarCancelButtonClicked(bar);
        step(0.6);

        inbox.reset();
        shell->applicationWillTerminate(app());
        app().reset();
    }
    open("phone480", account({.password = "wrong"}));
    ASSERT_TRUE(pumpUntil([] { return alert() != nullptr; }, kPeerWait));
    shoot("inbox-alert-phone480");
}

}  // namespace
}  // namespace lumora::test
