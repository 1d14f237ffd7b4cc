// A failure the mail client reports for a message's parts, told where the
// person is when it comes: a part's preview that fails leaves the parts
// screen and is said over the inbox (on a tablet, over the pane the parts
// stood in, beside the inbox); Next that fails keeps the screen and says so
// on it, also when the client's report reaches the screen after the fetch
// ended; a parts screen the person left before the failure came tells
// nothing. Each is judged by what the window draws.
#include <gtest/gtest.h>

#include "App/Kit/AppAdditions.h"
#include "Email/Message/EmailPluginMessagePartsViewController.h"
#include "tests/mailinbox/InboxFixture.h"
#include "tests/support/FindScreen.h"

namespace lumora::test {
namespace {

using platform::localizedString;

// A one-part HTML message whose charset parameter holds markup, not the
// name of a character set: the client cannot read its body.
std::string markupCharsetMessage() {
    return "From: Desk <d@example.org>\r\nTo: ann@example.org\r\nSubject: Unreadable body\r\n"
           "Date: Mon, 7 Dec 2026 23:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=\"<b>utf-8</b>\"\r\n\r\n<p>Hello</p>\r\n";
}

enum class FailingAsk { Preview, Next, PreviewThenHome };

const char* failingAskName(FailingAsk ask) {
    constexpr const char* kNames[] = {"preview", "Next", "preview, then home"};
    return kNames[static_cast<int>(ask)];
}

class MessagePartsFailureTest : public InboxScreenFixture {
protected:
    // The inbox of the mailbox's account, where the mail source shows it.
    void openInbox(const std::string& profile) {
        useProfile(profile);
        launch();
        dismissTerms();
        step(0.2);
        inbox = makeEmailInbox(account({}), dashboard());
        ASSERT_TRUE(inbox);
        showInboxAsTheSourceDoes(*shell->navControl(), inbox);
        step(0.1);
        ASSERT_TRUE(settledFetch());
    }
    std::shared_ptr<EmailPluginMessagePartsViewController> openNewest() {
        tapRow(0);
        std::shared_ptr<EmailPluginMessagePartsViewController> parts;
        if (!pumpUntil(
                [&] {
                    parts = findScreenIn<EmailPluginMessagePartsViewController>(shell->navControl());
                    return parts != nullptr;
                },
                kPeerWait))
            return nullptr;
        step(0.6);
        return parts;
    }
    // What the window draws, as the runner's text lists it.
    static std::string drawn() { return platform::Application::sharedApplication().describeScreen(); }
    static bool draws(const std::string& key) {
        return drawn().find(localizedString(key)) != std::string::npos;
    }
};

TEST_F(MessagePartsFailureTest, AFailureTheClientReportsIsToldWhereThePersonIs) {
    startPeer(2, {{"003.eml", markupCharsetMessage()}});
    struct Row {
        const char* profile;
        FailingAsk ask;
        // The screen the person is on afterwards: the inbox (a tablet's
        // right pane back on its empty screen), or still the parts.
        bool leaves;
        // The banner drawn there, or none.
        const char* banner;
    };
    const Row rows[] = {
        {"phone480", FailingAsk::Preview, true, "notification4"},
        {"tablet", FailingAsk::Preview, true, "notification4"},
        {"phone480", FailingAsk::Next, false, "notification41"},
        {"tablet", FailingAsk::Next, false, "notification41"},
        {"phone480", FailingAsk::PreviewThenHome, true, nullptr},
        {"tablet", FailingAsk::PreviewThenHome, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.profile) + ", " + failingAskName(row.ask));
        openInbox(row.profile);
        if (HasFatalFailure()) return;
        auto parts = openNewest();
        ASSERT_TRUE(parts) << topClass();
        ASSERT_EQ(parts->rows().size(), 1u);
        const std::weak_ptr<platform::NavigationController> stack = parts->navigationController();
        auto& table = *parts->partsTableView();
        switch (row.ask) {
            case FailingAsk::Preview:
                parts->tableViewAccessoryButtonTappedForRowWithIndexPath(table,
                                                                         platform::IndexPath::forRow(0, 0));
                break;
            case FailingAsk::Next:
                if (!parts->rows()[0].selected)
                    parts->tableViewDidSelectRowAtIndexPath(table, platform::IndexPath::forRow(0, 0));
                parts->selectPrinter();
                break;
            case FailingAsk::PreviewThenHome:
                parts->tableViewAccessoryButtonTappedForRowWithIndexPath(table,
                                                                         platform::IndexPath::forRow(0, 0));
                // Within the same turn: the person is home before the
                // failure can come.
                AppAdditions::forceHome(*parts, false);
                break;
        }
        const std::weak_ptr<EmailPluginMessagePartsViewController> weak = parts;
        parts.reset();
        ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(kPeerWait));
        step(0.6);
        if (row.ask == FailingAsk::Next) {
            // The client's report of a failure of the fetch may reach the
            // screen only after the fetch ended: it changes nothing.
            if (auto late = weak.lock()) late->showError("Message encoding error!");
            step(0.6);
        }
        auto left = weak.lock();
        const bool onItsStack = left && AppAdditions::isStillOnItsStack(*left);
        EXPECT_EQ(onItsStack, !row.leaves);
        if (row.ask != FailingAsk::PreviewThenHome) {
            auto nav = stack.lock();
            ASSERT_TRUE(nav);
            const std::string landing = row.leaves
                                            ? (AppAdditions::isTablet() ? "DummyPluginViewController"
                                                                        : "EmailPluginInboxViewController")
                                            : EmailPluginMessagePartsViewController::kInterfaceName;
            EXPECT_EQ(nav->topViewController()->className(), landing);
            EXPECT_EQ(topClass(), AppAdditions::isTablet() ? "PluginSplitViewController" : landing);
        } else {
            EXPECT_EQ(topClass(), "DashBoardViewController");
        }
        shoot(std::string("mail-failure-") + row.profile + "-" + failingAskName(row.ask));
        for (const char* key : {"notification4", "notification41"}) {
            const bool wanted = row.banner && std::string(row.banner) == key;
            EXPECT_EQ(draws(key), wanted) << key << " in\n" << drawn();
        }
        left.reset();
        closeApp();
    }
}

}  // namespace
}  // namespace lumora::test
