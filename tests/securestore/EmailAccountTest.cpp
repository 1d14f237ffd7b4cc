/*
 * Checks the mail account record: its blank state, its way through the keyed archive and the
 * copying of its settings. The archive tests share one helper that registers the class, archives
 * an object and reads the bytes back as an account. A second archived type writes the account's
 * class name with fewer keys and goes through the same helper, which shows what the reader makes
 * of missing keys.
 */
#include <gtest/gtest.h>

#include "Email/Model/EmailAccount.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

namespace lumora {
namespace {

using platform::ArchiveValue;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

// An account archive as older versions wrote it: only the given keys.
class PartialAccount : public platform::ArchivedObject {
public:
    // Empty leaves the key out of the archive, which is not the same as writing NO.
    std::optional<bool> useSSL;
    std::optional<bool> useTLS;
    // Under the account's own class name the unarchiver builds an EmailAccount from these few
    // keys.
    std::string archiveClassName() const override { return EmailAccount::kArchiveClassName; }
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeObjectForKey(ArchiveValue("a@example.org"), "emailAccount");
        if (useSSL) coder.encodeBoolForKey(*useSSL, "emailUseSSL");
        if (useTLS) coder.encodeBoolForKey(*useTLS, "emailUseTLS");
    }
};

std::shared_ptr<EmailAccount> roundTrip(const std::shared_ptr<platform::ArchivedObject>& object) {
    // Registered on each call, before the read that needs it, so a test can run alone or in any
    // order.
    EmailAccount::registerArchiveClass();
    const auto back = KeyedUnarchiver::unarchiveObjectWithData(
        KeyedArchiver::archivedDataWithRootObject(ArchiveValue(object)));
    // A failed read gives null, so callers assert on the result before they dereference it.
    return back ? back->objectAs<EmailAccount>() : nullptr;
}

TEST(EmailAccountTest, AFreshRecordIsBlankPop3) {
    const EmailAccount a;
    // Tests presence, not content: an empty text would count as set and fail here.
    EXPECT_FALSE(a.uniqueID() || a.emailAccount() || a.emailPassword() || a.emailHostname() ||
                 a.emailDescription());
    EXPECT_FALSE(a.emailUseSSL());
    EXPECT_FALSE(a.emailUseTLS());
    EXPECT_EQ(a.emailProvider(), 0);
    EXPECT_EQ(a.emailProtocol(), 0);
}

TEST(EmailAccountTest, EveryFieldSurvivesTheArchive) {
    auto a = std::make_shared<EmailAccount>();
    a->setUniqueID("0E9B2C4A-1D3F-4A5B-8C7D-9E0F1A2B3C4D");
    a->setEmailAccount("user@example.org");
    a->setEmailPassword("p@ss\"word");
    a->setEmailHostname("pop.example.org");
    a->setEmailDescription("");
    a->setEmailUseSSL(true);
    // NO is the telling value: if the key were lost, the flag would read back as YES and the
    // comparison would fail.
    a->setEmailUseTLS(false);
    a->setEmailProvider(5);
    a->setEmailProtocol(1);
    const auto back = roundTrip(a);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, *a);

    const auto blank = roundTrip(std::make_shared<EmailAccount>());
    ASSERT_NE(blank, nullptr);
    EXPECT_FALSE(blank->emailDescription().has_value()) << "absent stays absent, not empty";
    EXPECT_FALSE(blank->emailUseTLS()) << "the key is written, so NO stays NO";
}

// A missing TLS key reads as YES whatever the SSL key says, while a written one is taken as it
// stands: SSL NO without a TLS key gives TLS YES, but SSL YES with TLS NO gives NO.
TEST(EmailAccountTest, TheTlsFlagOfOlderArchivesReadsYes) {
    const struct {
        const char* what;
        std::optional<bool> ssl;
        std::optional<bool> tls;
        bool expectedTls;
    } cases[] = {
        {"no TLS key, SSL on", true, std::nullopt, true},
        {"no TLS key, SSL off", false, std::nullopt, true},
        {"no TLS key, no SSL key", std::nullopt, std::nullopt, true},
        {"TLS key NO", true, false, false},
        {"TLS key YES", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto partial = std::make_shared<PartialAccount>();
        partial->useSSL = c.ssl;
        partial->useTLS = c.tls;
        const auto back = roundTrip(partial);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->emailUseTLS(), c.expectedTls);
        // SSL has the opposite default, so the archive with neither key gives TLS YES and SSL NO.
        EXPECT_EQ(back->emailUseSSL(), c.ssl.value_or(false));
        EXPECT_EQ(back->emailAccount(), "a@example.org");
        EXPECT_FALSE(back->uniqueID().has_value());
        EXPECT_FALSE(back->emailPassword().has_value());
        EXPECT_EQ(back->emailProvider(), 0);
        EXPECT_EQ(back->emailProtocol(), 0);
    }
}

TEST(EmailAccountTest, CopyingSettingsKeepsTheIdentity) {
    EmailAccount stored;
    stored.setUniqueID("KEEP");
    EmailAccount edited;
    edited.setUniqueID("OTHER");
    edited.setEmailAccount("new@example.org");
    edited.setEmailPassword("np");
    edited.setEmailHostname("h");
    edited.setEmailDescription("d");
    edited.setEmailUseSSL(true);
    edited.setEmailUseTLS(true);
    edited.setEmailProvider(4);
    edited.setEmailProtocol(1);
    stored.copySettingsFrom(edited);
    EXPECT_EQ(stored.uniqueID(), "KEEP");
    // With the identities made equal, a remaining difference could only come from a setting that
    // was not copied.
    edited.setUniqueID("KEEP");
    EXPECT_EQ(stored, edited);
}

}  // namespace
}  // namespace lumora
