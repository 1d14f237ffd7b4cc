// The parts fetch on its own, without a screen: a POP3 message's files on
// the device become printable content only when every ticked row gives
// its content; a cancel or an unknown character set ends it early.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Email/Client/EmailClient.h"
#include "Email/Message/EmailBodyRenditions.h"
#include "Email/Message/MessagePartsFetch.h"
#include "Email/Model/EmailAccount.h"
#include "tests/support/TempDir.h"

namespace lumora::test {
namespace {

using End = MessagePartsFetch::End;

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class MessagePartsFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        message->setFilePath(folder.path() / "message");
        message->charset = "UTF-8";
        message->fileSize = 100;
        write(message->getFilePath() / EmailClient::getBodyName(), "<html><body>Hello</body></html>");
        attachment->fileName = "report.pdf";
        attachment->fileSize = 400;
        attachment->setFilePath(folder.path() / "part");
        write(attachment->getFilePath() / "report.pdf", "%PDF-1.4 report");
        auto account = std::make_shared<EmailAccount>();
        account->setEmailProtocol(0);
        client = std::make_shared<EmailClient>(account);
    }

    MessagePartsFetch fetchOf(std::vector<bool> ticks, bool withMht = false) {
        MessagePartsFetch::Job job;
        job.client = client;
        job.message = message;
        job.rows = {{"Message Body", nullptr, ticks[0]}, {"report.pdf", attachment, ticks[1]}};
        job.state = state;
        job.withMht = withMht;
        state->threadUpAndRunning.store(true);
        return MessagePartsFetch(std::move(job));
    }
    static std::vector<std::string> names(const MessagePartsFetch::Outcome& outcome) {
        std::vector<std::string> out;
        for (const auto& item : outcome.items) out.push_back(item->fileName());
        return out;
    }

    TempDir folder{"parts-fetch"};
    std::shared_ptr<EmailMessage> message = std::make_shared<EmailMessage>();
    std::shared_ptr<EmailAttachment> attachment = std::make_shared<EmailAttachment>();
    std::shared_ptr<EmailClient> client;
    std::shared_ptr<MessagePartsFetch::State> state = std::make_shared<MessagePartsFetch::State>();
};

// Which rows are ticked and which files are there decide how the fetch
// ends and what it hands on; the sizes and the count of parts move with it.
TEST_F(MessagePartsFetchTest, HandsOnOnlyWhenEveryTickedRowGaveItsContent) {
    struct Case {
        const char* name;
        std::vector<bool> ticks;
        bool attachmentThere;
        End end;
        bool handOn;
        std::vector<std::string> items;
        double size;
    };
    const std::vector<Case> cases = {
        {"both", {true, true}, true, End::Success, true, {EmailBodyRenditions::kHtmlName, "report.pdf"}, 500},
        {"attachment alone", {false, true}, true, End::Success, true, {"report.pdf"}, 400},
        {"attachment missing",
         {true, true},
         false,
         End::Incomplete,
         false,
         {EmailBodyRenditions::kHtmlName},
         500},
        {"nothing ticked", {false, false}, true, End::Incomplete, false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.attachmentThere) std::filesystem::remove(attachment->getFilePath() / "report.pdf");
        state->currentPartInFile.store(1);
        auto fetch = fetchOf(c.ticks);
        const auto outcome = fetch.run();
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.handOn, c.handOn);
        EXPECT_EQ(names(outcome), c.items);
        EXPECT_EQ(state->currentFileSize.load(), c.size);
        EXPECT_EQ(state->currentPartInFile.load(), 1 + static_cast<int>(c.items.size()));
        if (!c.attachmentThere) write(attachment->getFilePath() / "report.pdf", "%PDF-1.4 report");
    }
}

// A cancel before the first row hands nothing on; a body whose MHT form
// (an activated enterprise account's) names a character set nobody knows
// ends the fetch there.
TEST_F(MessagePartsFetchTest, ACancelOrAnUnknownCharsetEndsItEarly) {
    {
        SCOPED_TRACE("cancelled");
        auto fetch = fetchOf({true, true});
        state->isCancelled.store(true);
        const auto outcome = fetch.run();
        EXPECT_EQ(outcome.end, End::Incomplete);
        EXPECT_FALSE(outcome.handOn);
        EXPECT_TRUE(outcome.items.empty());
        state->isCancelled.store(false);
    }
    {
        SCOPED_TRACE("unknown character set");
        message->charset = "x-no-such-charset";
        message->body = std::make_shared<EmailBody>();
        message->body->originalText = "<html><body>Hello</body></html>";
        auto fetch = fetchOf({true, true}, true);
        const auto outcome = fetch.run();
        EXPECT_EQ(outcome.end, End::UnknownCharset);
        EXPECT_FALSE(outcome.handOn);
        EXPECT_TRUE(outcome.items.empty());
    }
}

}  // namespace
}  // namespace lumora::test
