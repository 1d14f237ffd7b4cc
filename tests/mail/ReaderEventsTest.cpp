// What the readers make of the kit's events: part file names, character
// sets, header fields, encoded words, percentage thinning and the silence
// of a cancelled reader.
#include <gtest/gtest.h>

#include "Email/Client/EmailClientIMAP.h"
#include "Email/Client/EmailClientPOP3.h"
#include "tests/mail/MailPeerFixture.h"

namespace lumora::test {
namespace {

// The readers with their event handlers in reach, as the kit raises them.
struct ImapEvents : EmailClientIMAP {
    using EmailClientIMAP::onConnectionStatus;
    using EmailClientIMAP::onHeader;
    using EmailClientIMAP::onMessageInfo;
    using EmailClientIMAP::onMessagePart;
    using EmailClientIMAP::onTransfer;
};
struct Pop3Events : EmailClientPOP3 {
    using EmailClientPOP3::onConnectionStatus;
    using EmailClientPOP3::onEndTransfer;
    using EmailClientPOP3::onHeader;
    using EmailClientPOP3::onTransfer;
};

TEST(ImapReaderEvents, PartFileNames) {
    EXPECT_EQ(EmailClientIMAP::partFileName("2", "Résumé final.pdf"), "2-Resumefinal.pdf");
    EXPECT_EQ(EmailClientIMAP::partFileName("3", "日本語"), "");
    const auto climbing = EmailClientIMAP::partFileName("4", "../../etc/passwd");
    EXPECT_TRUE(climbing.starts_with("4-") && climbing.ends_with("....etcpasswd")) << climbing;
    EXPECT_EQ(climbing.find('/'), std::string::npos);
    const auto dotted = EmailClientIMAP::partFileName("1.2", ".profile");
    EXPECT_TRUE(dotted.starts_with("1.2-") && dotted.ends_with(".profile")) << dotted;
    EXPECT_EQ(dotted.size(), 4 + 36 + 8u);
    const auto longName = EmailClientIMAP::partFileName("2", std::string(400, 'a') + ".pdf");
    EXPECT_EQ(longName.size(), 255u);
    EXPECT_TRUE(longName.ends_with("a.pdf"));
    EXPECT_EQ(EmailClientIMAP::partFileName("2", std::string(249, 'a') + ".pdf").size(), 255u);
    EXPECT_EQ(EmailClientIMAP::partFileName("2", std::string(250, 'a') + ".pdf").size(), 255u);
}

TEST(ImapReaderEvents, PartsCollectUntilTheMessageInfo) {
    auto recorder = std::make_shared<RecordingMailDelegate>();
    ImapEvents imap;
    imap.setDelegate(recorder);
    const std::vector<std::pair<std::string, std::string>> charsets = {
        {"\"CHARSET\" \"ISO-8859-1\"", "ISO-8859-1"},
        {"\"format\" \"flowed\" \"charset\" \"utf-8\"", "utf-8"},
        {"\"name\" \"a.txt\"", "US-ASCII"},
        {"", "US-ASCII"},
    };
    for (const auto& [params, expected] : charsets) {
        imap.onMessagePart("1", 10, "text/plain", "", "7bit", params, "mixed", "", "");
    }
    imap.onMessagePart("2", 2048, "application/pdf", "Résumé final.pdf", "base64", "", "mixed", "",
                       "attachment");
    imap.onHeader("Content-Type", "text/plain; charset=\"utf-8\"; format=flowed");
    imap.onHeader("content-type", "text/plain; charset=latin1");
    imap.isCancelled.store(true);  // message news still goes out
    imap.onMessageInfo("<id@x>", "Hello", "Mon, 04 Mar 2024 09:00:00", "Ann <ann@x>", "", 4096);
    const auto messages = recorder->messages();
    ASSERT_EQ(messages.size(), 1u);
    const auto& m = *messages[0];
    ASSERT_EQ(m.attachments->size(), charsets.size() + 1);
    for (std::size_t i = 0; i < charsets.size(); ++i)
        EXPECT_EQ(m.attachments->at(i)->charset, charsets[i].second);
    const auto& pdf = *m.attachments->back();
    EXPECT_EQ(pdf.fileName, "2-Resumefinal.pdf");
    EXPECT_EQ(pdf.originalFileName, "Résumé final.pdf");
    EXPECT_EQ(pdf.fileSize, 2048);
    // A nameless part has the empty name, so the printable-parts list
    // never takes it for the body nor gives it a row.
    EXPECT_EQ(m.attachments->front()->fileName, "");
    EXPECT_EQ(m.attachments->front()->originalFileName, "");
    EXPECT_EQ(m.charset, "utf-8");
    EXPECT_EQ(m.dateStr, "Mon, 04 Mar 2024 09:00:00");  // no zone: shown as received
    EXPECT_FALSE(m.date.has_value());
    EXPECT_EQ(m.fileSize, 4096);
    EXPECT_NE(imap.currentEmail().get(), messages[0].get());
    EXPECT_FALSE(imap.currentEmail()->attachments.has_value());
}

TEST(ReaderEvents, PercentThinningAndCancelledSilence) {
    auto recorder = std::make_shared<RecordingMailDelegate>();
    ImapEvents imap;
    Pop3Events pop;
    for (ReaderDelegates* r : {static_cast<ReaderDelegates*>(&imap), static_cast<ReaderDelegates*>(&pop)}) {
        r->setDelegate(recorder);
        r->setDelegateProgress(recorder);
    }
    EmailClientIMAP::lastPercent().store(0);
    for (int p = 0; p <= 100; ++p) imap.onTransfer(0, p, p, "");
    // A new download starting at 0 again is reported at once.
    for (int p : {0, 1, 2}) imap.onTransfer(0, p, p, "");
    std::vector<int> expected;
    for (int p = 2; p <= 100; p += 2) expected.push_back(p);
    expected.push_back(0);
    expected.push_back(2);
    EXPECT_EQ(recorder->percents(), expected);

    // POP3 keeps its own last percentage.
    EmailClientPOP3::lastPercent().store(0);
    pop.onTransfer(0, 0, 3, "");
    EXPECT_EQ(recorder->percents().back(), 3);

    imap.onConnectionStatus("Remote host connection complete.", 0, "Connected.");
    imap.onConnectionStatus("Remote host connection complete.", 0, "");
    imap.onConnectionStatus("Connecting", 0, "Connected.");
    EXPECT_EQ(recorder->connections(), 1);

    const auto before = recorder->percents().size();
    imap.isCancelled.store(true);
    pop.isCancelled.store(true);
    imap.onTransfer(0, 0, 50, "");
    pop.onTransfer(0, 0, 90, "");
    imap.onConnectionStatus("Remote host connection complete.", 0, "Connected.");
    const auto oldRecord = pop.currentEmail();
    pop.onEndTransfer(0);
    EXPECT_EQ(recorder->percents().size(), before);
    EXPECT_EQ(recorder->connections(), 1);
    EXPECT_TRUE(recorder->messages().empty());
    EXPECT_NE(pop.currentEmail(), oldRecord);  // renewed all the same
    // The thinning still moved on while silent.
    EXPECT_EQ(EmailClientIMAP::lastPercent().load(), 50);
}

TEST(Pop3ReaderEvents, HeaderFields) {
    auto recorder = std::make_shared<RecordingMailDelegate>();
    Pop3Events pop;
    pop.setDelegate(recorder);
    pop.onHeader("Subject", "=?utf-8?Q?Caf=C3=A9?= menu");
    pop.onHeader("SUBJECT", "ignored");
    pop.onHeader("From", "Plain Sender <p@x>");
    pop.onHeader("To", "=?utf-8?Q?Caf=C3=A9?= <c@x>");
    // The charset is a MIME parameter: quoted or not, in any case, with
    // comments and further parameters around it.
    pop.onHeader("Content-Type", "text/plain; charset=utf-8");
    pop.onHeader("Content-Type", "text/plain; CHARSET=\"ISO-8859-1\" (Western); format=flowed");
    pop.onHeader("Date", "Tue, 05 Mar 2024 10:00:00 +0100 (CET)");
    pop.onEndTransfer(0);
    ASSERT_EQ(recorder->messages().size(), 1u);
    const auto& m = *recorder->messages()[0];
    EXPECT_EQ(m.subject, "Café menu");
    EXPECT_EQ(m.from, "Plain Sender <p@x>");
    EXPECT_EQ(m.to, "=?utf-8?Q?Caf=C3=A9?= <c@x>");
    EXPECT_EQ(m.charset, "ISO-8859-1");
    ASSERT_TRUE(m.date.has_value());
    EXPECT_NE(m.body, nullptr);
}

TEST(Pop3ReaderEvents, EncodedWords) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"=?utf-8?Q?Gr=C3=BC=C3=9Fe?= and more", "Grüße and more"},
        {"=?ISO-8859-1?Q?Gr=FC=DFe?=", "Grüße"},
        {"=?utf-8?B?w7xiZXI=?=", "über"},
        {"=?utf-8?B?/w==?=", "=?utf-8?B?/w==?="},  // not UTF-8: stays as received
        {"=?utf-8?Q?a_b=25c?=", "a b%c"},
        {"no words here", "no words here"},
        // Each word in its own set, adjacent words joined without the
        // white space between them (RFC 2047, 6.2), as the IMAP road reads
        // the same header.
        {"=?koi8-r?B?8NLJ18XU?=", "Привет"},
        {"=?iso-8859-1?Q?=E9?= =?iso-8859-1?Q?=E8?=", "éè"},
        {"=?UTF-8?Q?Caf=C3=A9,?=\r\n =?ISO-8859-1?Q?_na=EFve?= tonight", "Café, naïve tonight"},
        {"=?utf-8?Q?J=C3=BCrgen_?= =?utf-8?Q?M=C3=BCller?= <j@example.org>", "Jürgen Müller <j@example.org>"},
        {"=?utf-8?Q?Re:_a,b;c?= (x)", "Re: a,b;c (x)"},
        {"=?utf-8?Q?"
         "?=",
         "=?utf-8?Q?"
         "?="},  // an empty word (split: no trigraph)
        {"=?utf-8?Q?=ZZ?=", "=?utf-8?Q?=ZZ?="},
    };
    for (const auto& [in, out] : table) EXPECT_EQ(EmailClientPOP3::qDecode(in), out) << in;
    EXPECT_FALSE(EmailClientPOP3::qDecode(std::nullopt).has_value());
}

}  // namespace
}  // namespace lumora::test
