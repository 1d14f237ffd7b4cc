// The mail source's work ending while a job's details cover its screen: a
// part's preview on the parts screen (IMAP, a private Dovecot) that fails
// or is cut by the application's trip to the background, and a POP3
// message's download on the inbox (a server of the test's own that sends
// it slowly) that is cut, that ends well, or whose screen goes. Back on the
// screen the person finds it usable (its Back takes a point where it is
// drawn), the failure told by a banner that has its full time from the
// return, and the parts opened only then; a screen that goes takes its
// banner with it, and the log says what it dropped.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Widgets/NotificationView.h"
#include "Jobs/Detail/JobHistoryDetailViewController.h"
#include "tests/jobdetail/SourceWorkFixture.h"
#include "tests/mailinbox/SlowPop3Server.h"
#include "tests/runner/ScreenOrderChecks.h"
#include "tests/runner/TargetFrames.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::localizedString;
using platform::ScreenInput;

// A one-part HTML message whose charset parameter holds markup, not the
// name of a character set: its preview fails.
constexpr const char* kUnreadableMessage =
    "From: Desk <d@example.org>\r\nTo: ann@example.org\r\nSubject: Unreadable body\r\n"
    "Date: Mon, 7 Dec 2026 23:00:00 +0000\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/html; charset=\"<b>utf-8</b>\"\r\n\r\n<p>Hello</p>\r\n";

// About 6 MiB of plain text, none of its lines starting with ".": a paced
// server takes seconds to send it.
std::string largeMessage() {
    std::string text =
        "From: Archive <archive@example.org>\r\nTo: ann@example.org\r\nSubject: The whole archive\r\n"
        "Date: Mon, 7 Dec 2026 09:00:00 +0000\r\nMessage-ID: <archive@example.org>\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n\r\n";
    const std::string line = std::string(68, 'x') + "\r\n";
    while (text.size() < 6 * 1024 * 1024) text += line;
    return text;
}

class MailWorkCoveredTest : public SourceWorkTest {
protected:
    void TearDown() override {
        pop3_.reset();
        SourceWorkTest::TearDown();
    }

    // What the window draws, as the runner's text lists it.
    static std::string drawn() { return platform::Application::sharedApplication().describeScreen(); }
    static bool draws(const std::string& key) {
        return drawn().find(localizedString(key)) != std::string::npos;
    }
    // Whether a banner with these words is up anywhere (drawn or not).
    static bool bannerUp(const std::string& key) {
        for (const auto& banner : NotificationView::visibleBanners())
            if (banner->notificationLabel() && banner->notificationLabel()->text() == localizedString(key))
                return true;
        return false;
    }
    // A point on the screen's own Back where the runner's picture draws
    // it, as the runner's `point` gives it: true when it was drawn there by
    // the screen's stack and something took it.
    bool pointOnDrawnBack() {
        app::AppSession session{[](const std::string&) {}};
        session.describe();
        const auto point = middleOfTarget(session.targetFrames(), "btn_top_back_");
        EXPECT_TRUE(point) << "no Back among the targets:\n" << session.targetFrames();
        if (!point) return false;
        EXPECT_TRUE(drawnThereBy(*shell->navControl()->view(), *point)) << "Back is not what is drawn there";
        return session.tapAt(*point);
    }
    // From the details back to the screen under them, as their back button
    // takes the person.
    void backFromTheDetails() {
        ASSERT_TRUE(std::dynamic_pointer_cast<JobHistoryDetailViewController>(app().topViewController()))
            << topClass();
        ASSERT_EQ(ScreenInput::tapBarButton(shell->navControl()->leftBarItem()), InputResult::Done);
        step(0.6);
    }

    // The application ends, as before a case opens it again.
    void closeApp() {
        shell->applicationWillTerminate(app());
        app().reset();
    }

    // The POP3 inbox of a server of the test's own that sends its one
    // large message slowly.
    std::shared_ptr<EmailPluginInboxViewController> slowPop3InboxOpen(const std::string& profile) {
        mailbox_.emplace();
        pop3_.emplace(largeMessage(), mailbox_->folder.path() / "server.crt",
                      mailbox_->folder.path() / "server.key");
        platform::mail::MailSocket::setHostMap({{{"localhost", 995}, {"127.0.0.1", pop3_->port()}}});
        auto inbox =
            mailInboxOpen(profile, PrivateMailbox::account({.protocol = 0, .ssl = true, .tls = false}));
        if (inbox) {
            EXPECT_EQ(inbox->shownEntries().size(), 1u);
        }
        return inbox;
    }
    // The message's download starts; well under way (the paced server
    // takes seconds for the rest), the job's details come over the inbox.
    void downloadThenDetails(EmailPluginInboxViewController& inbox) {
        inbox.tableViewDidSelectRowAtIndexPath(*inbox.emailListTableView(),
                                               platform::IndexPath::forRow(0, 0));
        ASSERT_TRUE(
            pumpUntil([&] { return pop3_->retrSent() > SlowPop3Server::kHead; }, std::chrono::seconds(60)));
        notify("T-" + std::to_string(++notified_));
    }

    std::optional<SlowPop3Server> pop3_;
    // The jobs whose details came so far.
    int notified_ = 0;
};

// The parts screen's preview ends under the details, by its failure or by
// the application's trip to the background: back on it, Back takes a point
// where it is drawn, and the failure alone is told.
TEST_F(MailWorkCoveredTest, APreviewEndedUnderTheDetailsLeavesThePartsScreenUsable) {
    if (!PrivateMailbox::available()) GTEST_SKIP() << "dovecot is not installed";
    struct Row {
        const char* name;
        const char* message;
        bool toBackground;
        // The banner met on the return, or none.
        const char* banner;
    };
    const Row rows[] = {
        {"fails", kUnreadableMessage, false, "notification4"},
        {"sent to the background", kMessageWithAPart, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto parts = mailPartsOpen("phone480", row.message);
        ASSERT_TRUE(parts) << topClass();
        const std::weak_ptr<EmailPluginMessagePartsViewController> weak = parts;
        parts->tableViewAccessoryButtonTappedForRowWithIndexPath(*parts->partsTableView(),
                                                                 platform::IndexPath::forRow(0, 0));
        // Within the same turn: the details cover the screen before its
        // download can end.
        notify("T-" + std::to_string(++notified_));
        if (row.toBackground) {
            app().setApplicationState(platform::ApplicationState::Background);
            app().setApplicationState(platform::ApplicationState::Active);
        }
        parts.reset();
        ASSERT_TRUE(pumpUntil(
            [&] {
                auto screen = weak.lock();
                return screen && !screen->isLoading() && !screen->fetchState()->threadUpAndRunning.load();
            },
            std::chrono::seconds(60)));
        ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(platform::seconds(60)));
        // The person reads the details longer than a banner stays.
        step(8);
        EXPECT_FALSE(draws("notification4")) << "told over the details:\n" << drawn();
        backFromTheDetails();
        ASSERT_EQ(topClass(), EmailPluginInboxViewController::kPartsScreenName);
        EXPECT_EQ(draws("notification4"), row.banner != nullptr) << drawn();
        if (row.toBackground) {
            EXPECT_TRUE(logged("Mail: the parts' download is cancelled"));
        }
        EXPECT_TRUE(pointOnDrawnBack());
        step(0.6);
        EXPECT_EQ(topClass(), EmailPluginInboxViewController::kInterfaceName);
        EXPECT_TRUE(weak.expired() || !AppAdditions::isStillOnItsStack(*weak.lock()));
        closeApp();
    }
}

// A POP3 message's download ends under the details: cut by its server, the
// inbox's failure banner is there on the return however long the person
// read the details, and stays its full time from then; downloaded, the
// parts open on the return and not over the details.
TEST_F(MailWorkCoveredTest, APop3DownloadEndedUnderTheDetailsIsMetOnTheReturn) {
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "downloaded");
        auto inbox = slowPop3InboxOpen("phone480");
        ASSERT_TRUE(inbox);
        downloadThenDetails(*inbox);
        if (HasFatalFailure()) return;
        // The server goes, or sends the rest at once.
        if (cut) {
            pop3_.reset();
        } else {
            pop3_->setPaced(false);
        }
        ASSERT_TRUE(pumpUntil([&] { return inbox->opacityView()->isHidden(); }, std::chrono::seconds(60)));
        ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(platform::seconds(60)));
        step(8);
        EXPECT_EQ(mainTop(), "JobHistoryDetailViewController");
        EXPECT_FALSE(draws("notification3")) << "told over the details:\n" << drawn();
        backFromTheDetails();
        if (cut) {
            EXPECT_EQ(topClass(), EmailPluginInboxViewController::kInterfaceName);
            EXPECT_TRUE(draws("notification3")) << drawn();
            EXPECT_TRUE(inbox->refreshButton()->isEnabled());
            step(4);
            EXPECT_TRUE(draws("notification3")) << "its time ran under the details:\n" << drawn();
            step(2);
            EXPECT_FALSE(bannerUp("notification3"));
        } else {
            EXPECT_EQ(topClass(), EmailPluginInboxViewController::kPartsScreenName);
        }
        inbox.reset();
        closeApp();
        pop3_.reset();
    }
}

// The inbox goes while its POP3 download runs (a tablet's details take
// the mail source home; on a phone the person goes home from the
// details): the download stops and the log says so. Its banner, told
// under the details, goes with it.
TEST_F(MailWorkCoveredTest, AnInboxThatGoesDropsItsDownloadAndItsBanner) {
    for (const char* profile : {"tablet", "phone480"}) {
        SCOPED_TRACE(profile);
        auto inbox = slowPop3InboxOpen(profile);
        ASSERT_TRUE(inbox);
        const std::weak_ptr<EmailPluginInboxViewController> weak = inbox;
        inbox.reset();
        downloadThenDetails(*weak.lock());
        if (HasFatalFailure()) return;
        if (!AppAdditions::isTablet()) {
            ASSERT_EQ(ScreenInput::tapBarButton(shell->navControl()->rightBarItem()), InputResult::Done);
            ASSERT_EQ(mainTop(), "DashBoardViewController");
        }
        EXPECT_TRUE(pumpUntil([&] { return pop3_->retrCutOff(); }, std::chrono::seconds(10)))
            << "the download went on";
        EXPECT_TRUE(logged("Mail: the inbox has gone; its message download is cancelled"));
        ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(platform::seconds(60)));
        step(1);
        closeApp();
        pop3_.reset();
    }
    // Told under the details, then gone with its screen.
    auto inbox = slowPop3InboxOpen("phone480");
    ASSERT_TRUE(inbox);
    downloadThenDetails(*inbox);
    if (HasFatalFailure()) return;
    pop3_.reset();
    ASSERT_TRUE(pumpUntil([&] { return inbox->opacityView()->isHidden(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(bannerUp("notification3"));
    inbox.reset();
    ASSERT_EQ(ScreenInput::tapBarButton(shell->navControl()->rightBarItem()), InputResult::Done);
    step(1);
    EXPECT_FALSE(bannerUp("notification3"));
}

}  // namespace
}  // namespace lumora::test
