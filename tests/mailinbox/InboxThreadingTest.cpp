// The mail client's reports come from its own threads: they reach the inbox
// on the main thread, and an inbox that was left or released hears none of
// them, also those already on their way.
#include <gtest/gtest.h>

#include <thread>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "Email/Message/EmailPluginMessagePartsViewController.h"
#include "tests/mailinbox/InboxFixture.h"

namespace lumora::test {
namespace {

using InboxThreadingTest = InboxScreenFixture;

TEST_F(InboxThreadingTest, ReportsReachALiveInboxOnlyAndNeverALeftOne) {
    startPeer(2);
    open("phone480", account({.protocol = 0, .ssl = true, .tls = false}));
    auto message = std::get<std::shared_ptr<EmailMessage>>(inbox->shownEntries()[0]);
    message->fileSize = 4096;

    // Alive: the progress reaches the banner through the main thread.
    std::shared_ptr<EmailClientMessageDelegate> relay;
    EmailPluginInboxViewController::setPopDownload([&](auto, auto) { relay = inbox->mailRelay(); });
    tapRow(0);
    ASSERT_TRUE(relay);
    std::thread([relay] { relay->percentUpdate(25); }).join();
    const auto label = inbox->notificationView2()->progressLabel();
    ASSERT_TRUE(pumpUntil([&] { return !label->text().empty(); }, kPeerWait));

    // Left mid-download: the reports queued before and after find nobody.
    std::thread early([relay, message] { relay->percentUpdate(75); });
    early.join();
    inbox->back();
    std::weak_ptr<EmailPluginInboxViewController> gone = inbox;
    inbox.reset();
    step(0.5);
    EXPECT_TRUE(gone.expired());
    std::thread late([relay, message] {
        relay->percentUpdate(90);
        relay->downloadCompletePOP3(message);
        relay->messageError("Timeout.");
    });
    late.join();
    step(0.5);
    EXPECT_NE(topClass(), EmailPluginInboxViewController::kPartsScreenName);
    EXPECT_FALSE(alert());
}

// The fetch of the ticked parts runs on its own thread: a parts screen left
// while it runs hands nothing on and is gone when the thread ends.
TEST_F(InboxThreadingTest, APartsScreenLeftMidFetchHandsNothingOn) {
    startPeer(3);
    open("phone480", account({}));
    int handOffs = 0;
    AppAdditions::setPrintEntryWatcher([&](const auto&, const auto&) { ++handOffs; });
    tapRow(0);
    ASSERT_TRUE(pumpUntil([&] { return topClass() == EmailPluginMessagePartsViewController::kInterfaceName; },
                          kPeerWait));
    auto parts = std::dynamic_pointer_cast<EmailPluginMessagePartsViewController>(app().topViewController());
    ASSERT_TRUE(parts);
    step(0.6);
    parts->selectPrinter();
    parts->onCancel();
    std::weak_ptr<EmailPluginMessagePartsViewController> gone = parts;
    parts.reset();
    ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(kPeerWait));
    step(0.6);
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(handOffs, 0);
    EXPECT_EQ(topClass(), EmailPluginInboxViewController::kInterfaceName);
    AppAdditions::setPrintEntryWatcher({});
}

}  // namespace
}  // namespace lumora::test
