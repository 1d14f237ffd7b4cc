// The inbox opened by its entry point over the shell, with a private
// Dovecot on loopback holding a numbered mailbox; the account's standard
// mail ports at "localhost" are routed to the peer's ports.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Email/Inbox/EmailPluginInboxViewController.h"
#include "Email/Inbox/InboxScreens.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Mail/MailSocket.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Security/TrustStore.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Simulator/Peers/DovecotPeer.h"
#include "Simulator/Peers/TestCertificates.h"
#include "tests/mailinbox/PrivateMailbox.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/RealTimeTicker.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

using namespace lumora::peers;

// Message `n` of the mailbox (1 = oldest): dated n minutes after a fixed
// time, every seventh an invoice, the tenth from the "INV" desk.
inline std::string numberedMessage(int n) {
    const int minutes = n % 60;
    const int hours = 8 + n / 60;
    char date[64];
    std::snprintf(date, sizeof date, "Mon, 7 Dec 2026 %02d:%02d:00 +0000", hours, minutes);
    const std::string subject = n % 7 == 0 ? "Invoice " + std::to_string(n) : "Message " + std::to_string(n);
    const std::string from =
        n == 10 ? "INV desk <desk@example.org>" : "Sender <s" + std::to_string(n) + "@example.org>";
    return "From: " + from + "\r\nTo: ann@example.org\r\nSubject: " + subject + "\r\nDate: " + date +
           "\r\nMessage-ID: <m" + std::to_string(n) +
           "@example.org>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\nBody of message " +
           std::to_string(n) + ".\r\n";
}

// The inbox where the dashboard's mail source stands: pushed on a phone; on
// a tablet in the left pane of the source's split view, a message's parts
// opening in its right one.
inline void showInboxAsTheSourceDoes(platform::NavigationController& main,
                                     const std::shared_ptr<EmailPluginInboxViewController>& inbox) {
    if (AppAdditions::isTablet()) {
        main.pushViewController(PluginSplitViewController::splitControllerWithMasterAndDetail(
                                    inbox, ScreenCatalogue::shared().make("DummyPluginViewController")),
                                false);
    } else {
        main.pushViewController(inbox, false);
    }
}

class InboxScreenFixture : public ShellTest {
protected:
    static constexpr std::chrono::milliseconds kPeerWait{60000};
    using AccountSetup = PrivateMailbox::AccountSetup;

    void SetUp() override {
        ShellTest::SetUp();
        if (HasFatalFailure()) return;
        if (!PrivateMailbox::available()) GTEST_SKIP() << "dovecot is not installed";
        platform::Reachability::resetSimulation();
        mailbox_.emplace();
    }
    void TearDown() override {
        inbox.reset();
        BackgroundAction::waitForWorkInFlight(kPeerWait);
        EmailPluginInboxViewController::setPopDownload(nullptr);
        mailbox_.reset();
        ShellTest::TearDown();
        platform::Reachability::resetSimulation();
    }

    // The peer with messages 1 to `count` (plus `extra` files, newest last).
    void startPeer(int count, const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        std::vector<std::pair<std::string, std::string>> messages;
        for (int n = 1; n <= count; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "%03d.eml", n);
            messages.emplace_back(name, numberedMessage(n));
        }
        messages.insert(messages.end(), extra.begin(), extra.end());
        mailbox_->start(messages);
    }
    static std::shared_ptr<EmailAccount> account(const AccountSetup& s) { return PrivateMailbox::account(s); }
    // The peer, and the folder its files lie in.
    const std::unique_ptr<peers::DovecotPeer>& peer() const { return mailbox_->peer; }
    const TempDir& folder() const { return mailbox_->folder; }

    // Launches on the profile and pushes the inbox as the account list will.
    void open(const std::string& profile, std::shared_ptr<EmailAccount> acc) {
        useProfile(profile);
        launch();
        dismissTerms();
        step(0.2);
        inbox = makeEmailInbox(std::move(acc), dashboard());
        ASSERT_TRUE(inbox);
        shell->navControl()->pushViewController(inbox, false);
        step(0.1);
        ASSERT_TRUE(settledFetch());
    }
    // Until the page fetch under way has ended on the main thread.
    bool settledFetch() {
        return BackgroundAction::waitForWorkInFlight(kPeerWait) &&
               pumpUntil([&] { return !inbox->loading(); }, kPeerWait);
    }
    void tapRow(std::size_t row) {
        auto& table = *inbox->emailListTableView();
        inbox->tableViewDidSelectRowAtIndexPath(table, platform::IndexPath::forRow(row, 0));
    }
    // The subjects shown, the load-more row as "+" and its text.
    std::vector<std::string> shownSubjects() const {
        std::vector<std::string> out;
        for (const auto& entry : inbox->shownEntries()) {
            if (const auto* text = std::get_if<std::string>(&entry)) {
                out.push_back("+" + *text);
            } else {
                out.push_back(std::get<std::shared_ptr<EmailMessage>>(entry)->subject.value_or("?"));
            }
        }
        return out;
    }
    // The screen's picture, written to LUMORA_SCREENS_DIR when it names a
    // folder (for a person to look at).
    void shoot(const std::string& name) {
        auto image = platform::renderScreenImage(app());
        ASSERT_TRUE(image);
        if (const char* dir = std::getenv("LUMORA_SCREENS_DIR"); dir && *dir) {
            EXPECT_FALSE(
                platform::writePng(*image, std::filesystem::path(dir) / (name + ".png")).has_value());
        }
    }
    // The application ends, as before a case opens it again.
    void closeApp() {
        inbox.reset();
        shell->applicationWillTerminate(app());
        app().reset();
    }
    static std::shared_ptr<platform::AlertView> alert() {
        return platform::Application::sharedApplication().topAlert();
    }
    static bool bannerShows(const std::string& text) {
        for (const auto& banner : NotificationView::visibleBanners())
            if (banner->notificationLabel() && banner->notificationLabel()->text() == text) return true;
        return false;
    }

    std::optional<PrivateMailbox> mailbox_;
    std::shared_ptr<EmailPluginInboxViewController> inbox;
};

}  // namespace lumora::test
