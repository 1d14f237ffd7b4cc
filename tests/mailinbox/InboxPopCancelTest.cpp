// A POP3 download cancelled on the progress banner, against a server of
// the test's own that sends a large message slowly: the connection closes
// at once, nothing of the message stays on disk, and the next tap opens a
// new connection and downloads the whole message.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/UI/ScreenInput.h"
#include "tests/mailinbox/InboxFixture.h"
#include "tests/mailinbox/SlowPop3Server.h"

namespace lumora::test {
namespace {

using InboxPopCancelTest = InboxScreenFixture;

// About 6 MiB of plain text in lines of 78 bytes, none starting with ".".
std::string largeMessage() {
    std::string text =
        "From: Archive <archive@example.org>\r\nTo: ann@example.org\r\nSubject: The whole archive\r\n"
        "Date: Mon, 7 Dec 2026 09:00:00 +0000\r\nMessage-ID: <archive@example.org>\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n\r\n";
    const std::string line = std::string(68, 'x') + "\r\n";
    for (int n = 0; text.size() < 6 * 1024 * 1024; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%08d  ", n);
        text += number + line;
    }
    return text;
}

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(InboxPopCancelTest, CancelClosesTheConnectionAndTheNextTapDownloadsTheWholeMessage) {
    const std::string message = largeMessage();
    SlowPop3Server server(message, folder().path() / "server.crt", folder().path() / "server.key");
    platform::mail::MailSocket::setHostMap({{{"localhost", 995}, {"127.0.0.1", server.port()}}});
    open("phone480", account({.protocol = 0, .ssl = true, .tls = false}));
    ASSERT_EQ(inbox->shownEntries().size(), 1u);
    const auto listed = std::get<std::shared_ptr<EmailMessage>>(inbox->shownEntries()[0]);
    const std::filesystem::path raw = std::filesystem::path(listed->getFilePath()) / "body.dat";

    tapRow(0);
    // Well into the message, and still far from its end.
    const auto label = inbox->notificationView2()->progressLabel();
    ASSERT_TRUE(label);
    ASSERT_TRUE(pumpUntil([&] { return server.retrSent() > SlowPop3Server::kHead && !label->text().empty(); },
                          kPeerWait));
    const int connections = server.connections();
    const auto cancelled = std::chrono::steady_clock::now();
    const std::uint64_t sentAtCancel = server.retrSent();
    ASSERT_EQ(platform::ScreenInput::tapOnView(*inbox->notificationView2()->cancelButton()),
              platform::InputResult::Done);
    // The server sees the connection go within about a second, having
    // sent little after the cancel (the fault let about 4 MB more through).
    EXPECT_TRUE(pumpUntil([&] { return server.retrCutOff(); }, std::chrono::milliseconds(1500)))
        << "still open after the cancel, " << server.retrSent() - sentAtCancel << " bytes sent since";
    EXPECT_LT(server.retrSent() - sentAtCancel, 1024u * 1024u);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(2));
    EXPECT_FALSE(server.retrWhole());
    EXPECT_TRUE(pumpUntil([&] { return !std::filesystem::exists(raw); }, kPeerWait))
        << std::filesystem::file_size(raw) << " bytes of the message stay on disk";
    // A cancel ends silently, and the inbox takes taps again.
    EXPECT_FALSE(alert());
    EXPECT_FALSE(bannerShows(platform::localizedString("notification3")));
    EXPECT_TRUE(inbox->opacityView()->isHidden());
    EXPECT_TRUE(inbox->refreshButton()->isEnabled());
    EXPECT_FALSE(inbox->didSelectRow());
    EXPECT_EQ(server.connections(), connections);

    // The next tap: a connection of its own and the whole message.
    server.setPaced(false);
    const int retrievals = server.retrievals();
    tapRow(0);
    ASSERT_TRUE(
        pumpUntil([&] { return topClass() == EmailPluginInboxViewController::kPartsScreenName; }, kPeerWait))
        << topClass();
    EXPECT_EQ(server.connections(), connections + 1);
    EXPECT_EQ(server.retrievals(), retrievals + 1);
    EXPECT_TRUE(server.retrWhole());
    ASSERT_TRUE(std::filesystem::exists(raw));
    EXPECT_EQ(std::filesystem::file_size(raw), message.size());
    EXPECT_TRUE(contentsOf(raw) == message);
}

}  // namespace
}  // namespace lumora::test
