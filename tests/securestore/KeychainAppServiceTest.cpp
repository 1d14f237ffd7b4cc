/*
 * Exercises the service that keeps mail accounts, access control credentials, a box token and a
 * last-printer flag together in one record on disk. Most tests write through the service and read
 * back through its getters; some go beneath it to seed the record, inspect it or compare the raw
 * file. Together they hold the service to two rules: an operation changes its own fields only, and
 * a failed read or write leaves the stored data as it was. The closing test applies both getters
 * and writers to stores spoilt in several ways, each under its own data root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Security/KeychainItemWrapper.h"
#include "tests/securestore/SecureStoreFixture.h"

namespace lumora {
namespace {

using platform::AtomicFile;
using test::SecureStoreFixture;

class KeychainAppServiceTest : public SecureStoreFixture {
protected:
    // Gives the stored addresses in list order. A missing list looks like an empty one here, so
    // tests that care about the difference ask emails() directly. An account without an address
    // must not be in the store, as the address is dereferenced unchecked.
    static std::vector<std::string> addresses() {
        std::vector<std::string> out;
        // value_or returns the list by value, so the loop keeps it alive even though the optional
        // it came from is a temporary.
        for (const auto& a : KeychainAppService::emails().value_or(EmailAccountList{}))
            out.push_back(*a->emailAccount());
        return out;
    }
};

TEST_F(KeychainAppServiceTest, AFreshStoreAnswersItsDefaults) {
    const auto list = KeychainAppService::emails();
    ASSERT_TRUE(list.has_value()) << "a fresh record has an empty list, not none";
    EXPECT_TRUE(list->empty());
    EXPECT_FALSE(KeychainAppService::boxToken().has_value());
    EXPECT_FALSE(KeychainAppService::isKVACEnabled());
    EXPECT_FALSE(KeychainAppService::getLastUsedEnterpriseServiceAsDefault());
    // Filled beforehand, so the check shows that the call clears its output arguments rather than
    // leaving them untouched.
    std::optional<std::string> server = "stale", user = "stale", password = "stale";
    KeychainAppService::getKVACserverWithUsernameAndPassword(server, user, password);
    EXPECT_FALSE(server || user || password);
}

TEST_F(KeychainAppServiceTest, NewAccountsGetANewIdentityAndKeepTheirOrder) {
    const auto first = account("first@example.org");
    const auto second = account("second@example.org");
    second->setUniqueID("11111111-2222-4333-8444-555555555555");  // matches nothing stored
    ASSERT_TRUE(KeychainAppService::storeEmail(first));
    ASSERT_TRUE(KeychainAppService::storeEmail(second));

    // Upper-case hexadecimal in groups of 8-4-4-4-12; an identity in lower case would not match.
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    ASSERT_TRUE(first->uniqueID() && std::regex_match(*first->uniqueID(), uuid))
        << "the caller's record receives it";
    ASSERT_TRUE(second->uniqueID());
    // An identity that matches no stored account is replaced, so a caller cannot choose the one a
    // new entry gets.
    EXPECT_NE(*second->uniqueID(), "11111111-2222-4333-8444-555555555555");
    EXPECT_NE(first->uniqueID(), second->uniqueID());

    const auto list = *KeychainAppService::emails();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(*list[0], *first);
    EXPECT_EQ(*list[1], *second);
}

TEST_F(KeychainAppServiceTest, StoringAKnownAccountChangesItInPlace) {
    const auto a = account("a@example.org");
    const auto b = account("b@example.org");
    const auto c = account("c@example.org");
    for (const auto& x : {a, b, c}) ASSERT_TRUE(KeychainAppService::storeEmail(x));

    // An edited copy, as the account list hands it to the form.
    auto edited = (*KeychainAppService::emails())[1];
    // Taken before the store call, because storeEmail may write an identity into the record it is
    // given; for a known account it must not.
    const auto id = edited->uniqueID();
    edited->setEmailAccount("b2@example.org");
    edited->setEmailPassword("changed");
    edited->setEmailUseSSL(false);
    edited->setEmailUseTLS(true);
    edited->setEmailProvider(4);
    edited->setEmailProtocol(0);
    edited->setEmailDescription("work");
    ASSERT_TRUE(KeychainAppService::storeEmail(edited));
    EXPECT_EQ(edited->uniqueID(), id);

    const auto list = *KeychainAppService::emails();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(addresses(), (std::vector<std::string>{"a@example.org", "b2@example.org", "c@example.org"}));
    EXPECT_EQ(*list[1], *edited);
    // Storing the same record twice keeps one entry.
    ASSERT_TRUE(KeychainAppService::storeEmail(edited));
    EXPECT_EQ(KeychainAppService::emails()->size(), 3u);
}

// Editing an account from the list has no effect on the store until it is passed to storeEmail.
TEST_F(KeychainAppServiceTest, TheListHandsOutCopies) {
    ASSERT_TRUE(KeychainAppService::storeEmail(account("a@example.org")));
    (*KeychainAppService::emails())[0]->setEmailPassword("not stored");
    // The fixture's account() derives the password from the address, so this is the value first
    // stored.
    EXPECT_EQ((*KeychainAppService::emails())[0]->emailPassword(), "pw-a@example.org");
}

TEST_F(KeychainAppServiceTest, RemovingTakesTheMatchingAccountOnly) {
    const auto a = account("a@example.org");
    const auto b = account("b@example.org");
    ASSERT_TRUE(KeychainAppService::storeEmail(a));
    ASSERT_TRUE(KeychainAppService::storeEmail(b));

    // Has an identity, but one that no stored account carries.
    const auto stranger = account("x@example.org");
    stranger->setUniqueID("00000000-0000-4000-8000-000000000000");
    // The second case has the address of a stored account but no identity, so it shows that an
    // equal address is not enough to remove anything.
    const struct {
        const char* what;
        std::shared_ptr<EmailAccount> argument;
    } unmatched[] = {
        {"unknown identity", stranger},
        {"no identity", account("a@example.org")},
        {"no account", nullptr},
    };
    for (const auto& c : unmatched) {
        SCOPED_TRACE(c.what);
        // True reports that the save worked, not that an account was removed; a caller cannot tell
        // the two apart from the result.
        EXPECT_TRUE(KeychainAppService::removeEmail(c.argument)) << "the unchanged list is saved";
        EXPECT_EQ(addresses(), (std::vector<std::string>{"a@example.org", "b@example.org"}));
    }
    // This works with the caller's own record because storeEmail wrote the new identity into it.
    EXPECT_TRUE(KeychainAppService::removeEmail(a));
    EXPECT_EQ(addresses(), (std::vector<std::string>{"b@example.org"}));
}

TEST_F(KeychainAppServiceTest, StoringNoAccountIsRefusedAndWritesNothing) {
    // Puts a file on disk first, so that there are bytes to compare afterwards.
    ASSERT_TRUE(KeychainAppService::setBoxToken("t"));
    const auto before = *AtomicFile::read(storePath());
    EXPECT_FALSE(KeychainAppService::storeEmail(nullptr));
    EXPECT_EQ(*AtomicFile::read(storePath()), before);
}

TEST_F(KeychainAppServiceTest, ARecordWithoutAListStillStoresTheAccount) {
    DataKeychain record;  // no list at all, as a damaged older record might be
    writeRecord(record);
    // No list reads as none, unlike the empty list of a fresh store. storeEmail has to start a
    // list here instead of adding to one.
    EXPECT_FALSE(KeychainAppService::emails().has_value());
    ASSERT_TRUE(KeychainAppService::storeEmail(account("a@example.org")));
    EXPECT_EQ(addresses(), std::vector<std::string>{"a@example.org"});
}

// Access control counts as enabled when all three values are present, even if they are empty
// texts. With one missing it is disabled, yet the other two are still stored and read back.
TEST_F(KeychainAppServiceTest, AccessControlCredentials) {
    const struct {
        const char* what;
        std::optional<std::string> server, user, password;
        bool enabled;
    } cases[] = {
        {"all three", "kvac.example.org", "anna", "secret", true},
        {"three empty texts", "", "", "", true},
        {"no password", "kvac.example.org", "anna", std::nullopt, false},
        {"no server", std::nullopt, "anna", "secret", false},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, false},
    };
    // The cases share one store, so each save must also remove what the previous one left: the
    // absent password of the third case follows an empty one in the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(KeychainAppService::saveKVACserverWithUsernameAndPassword(c.server, c.user, c.password));
        EXPECT_EQ(KeychainAppService::isKVACEnabled(), c.enabled);
        std::optional<std::string> server, user, password;
        KeychainAppService::getKVACserverWithUsernameAndPassword(server, user, password);
        EXPECT_EQ(server, c.server);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(password, c.password);
    }
    // The last case already left access control disabled. Three empty texts enable it again, so
    // the NO below can only come from clearing.
    ASSERT_TRUE(KeychainAppService::saveKVACserverWithUsernameAndPassword("", "", ""));
    ASSERT_TRUE(KeychainAppService::clearKVACCredentials());
    EXPECT_FALSE(KeychainAppService::isKVACEnabled());
}

TEST_F(KeychainAppServiceTest, BoxTokenAndLastPrinterFlag) {
    ASSERT_TRUE(KeychainAppService::setBoxToken("refresh-1"));
    EXPECT_EQ(KeychainAppService::boxToken(), "refresh-1");
    // The service gives this text no special meaning: it is stored and returned like another
    // token.
    ASSERT_TRUE(KeychainAppService::setBoxToken("INVALID_REFRESH_TOKEN"));
    EXPECT_EQ(KeychainAppService::boxToken(), "INVALID_REFRESH_TOKEN");

    // YES comes first because NO is also what a fresh store answers, so setting NO alone would
    // prove nothing.
    ASSERT_TRUE(KeychainAppService::setLastUsedEnterpriseServiceAsDefault(true));
    EXPECT_TRUE(KeychainAppService::getLastUsedEnterpriseServiceAsDefault());
    ASSERT_TRUE(KeychainAppService::setLastUsedEnterpriseServiceAsDefault(false));
    EXPECT_FALSE(KeychainAppService::getLastUsedEnterpriseServiceAsDefault());
    // Operations change only their own fields.
    EXPECT_EQ(KeychainAppService::boxToken(), "INVALID_REFRESH_TOKEN");
}

TEST_F(KeychainAppServiceTest, FieldsNoOperationUsesSurviveEverySave) {
    DataKeychain older;
    // Whole seconds, so the comparison at the end does not depend on how finely the archive keeps
    // time.
    const auto expiry = std::chrono::system_clock::time_point(std::chrono::seconds(1'400'000'000));
    older.setFbToken("fb-token");
    older.setFbExpirationDate(expiry);
    // A text and a number in one list, so the type of each element has to survive as well as the
    // order.
    older.setSalesForceServers(platform::ArchiveList{platform::ArchiveValue("https://sf.example.org"),
                                                     platform::ArchiveValue(std::int64_t{443})});
    older.setEmails(EmailAccountList{});
    writeRecord(older);

    // Runs the writing operations one after another on the same record. Each has to carry over the
    // fields it does not use; one that built its record afresh would lose the older values.
    ASSERT_TRUE(KeychainAppService::setBoxToken("b"));
    ASSERT_TRUE(KeychainAppService::storeEmail(account("a@example.org")));
    ASSERT_TRUE(KeychainAppService::saveKVACserverWithUsernameAndPassword("s", "u", "p"));
    ASSERT_TRUE(KeychainAppService::clearKVACCredentials());
    ASSERT_TRUE(KeychainAppService::setLastUsedEnterpriseServiceAsDefault(true));
    ASSERT_TRUE(KeychainAppService::removeEmail((*KeychainAppService::emails())[0]));

    // Looks at the record itself, since the calls used above give no access to these fields.
    const auto record = storedRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fbToken(), "fb-token");
    EXPECT_EQ(record->fbExpirationDate(), expiry);
    ASSERT_TRUE(record->salesForceServers().has_value());
    ASSERT_EQ(record->salesForceServers()->size(), 2u);
    EXPECT_EQ(*(*record->salesForceServers())[0].as<std::string>(), "https://sf.example.org");
    EXPECT_EQ(*(*record->salesForceServers())[1].as<std::int64_t>(), 443);
}

TEST_F(KeychainAppServiceTest, AFailedWriteAnswersNoAndKeepsTheLastGoodFile) {
    ASSERT_TRUE(KeychainAppService::setBoxToken("old"));
    // Returning false makes the write fail before the new file takes the old one's place, so the
    // earlier content is still there.
    AtomicFile::setBeforeRenameHookForTesting([](const std::filesystem::path&) { return false; });
    EXPECT_FALSE(KeychainAppService::setBoxToken("new"));
    EXPECT_FALSE(KeychainAppService::storeEmail(account("a@example.org")));
    // The hook is shared by all writes and has to be taken out again. The checks above use EXPECT,
    // which carries on after a failure, so this line is still reached.
    AtomicFile::setBeforeRenameHookForTesting({});
    EXPECT_EQ(KeychainAppService::boxToken(), "old");
    EXPECT_TRUE(KeychainAppService::emails()->empty());
}

TEST_F(KeychainAppServiceTest, TheFileIsPrivateSealedAndItsKeyLivesElsewhere) {
    ASSERT_TRUE(
        KeychainAppService::saveKVACserverWithUsernameAndPassword("kvac.example.org", "anna", "pa55word"));
    struct stat st {};
    ASSERT_EQ(::stat(storePath().c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Searches the raw bytes, so a password stored as plain text would be found.
    EXPECT_EQ(AtomicFile::read(storePath())->find("pa55word"), std::string::npos);
    const auto key = platform::SecureStoreKey::defaultKeyFile();
    EXPECT_TRUE(std::filesystem::exists(key));
    // The key lies in a different folder, so a copy of the store's folder alone does not include
    // it.
    EXPECT_NE(key.parent_path(), storePath().parent_path());
}

// How a store file that exists can fail to be read now.
struct Spoiler {
    const char* what;
    // A plain function pointer, so the entries are lambdas without captures and receive the path
    // when they run. They return void because the ASSERT macros need it; a failed one leaves the
    // spoiler, not the test that called it.
    void (*spoil)(const std::filesystem::path& store);
};

const Spoiler kSpoilers[] = {
    {"tampered byte",
     [](const std::filesystem::path& store) {
         auto bytes = *AtomicFile::read(store);
         // Flips a single bit, so the byte is sure to differ while the length stays the same.
         bytes[bytes.size() / 2] ^= 0x20;
         // write hands back an error on failure and nothing on success, hence the FALSE.
         ASSERT_FALSE(AtomicFile::write(store, bytes).has_value());
     }},
    {"key file gone",
     [](const std::filesystem::path&) {
         std::filesystem::remove(platform::SecureStoreKey::defaultKeyFile());
     }},
    {"another key",
     [](const std::filesystem::path&) {
         const auto key = platform::SecureStoreKey::defaultKeyFile();
         // The old key has to go first, or loadOrCreate would find it and nothing would change.
         std::filesystem::remove(key);
         ASSERT_TRUE(platform::SecureStoreKey::loadOrCreate(key).has_value());
     }},
    {"read error",
     [](const std::filesystem::path& store) {
         // A folder in the file's place exists but cannot be read as a file. This holds for the
         // root user too, whom cleared permission bits would not stop.
         std::filesystem::remove(store);
         std::filesystem::create_directory(store);
     }},
    {"not a record inside",
     [](const std::filesystem::path& store) {
         // Written through SecureStoreFile, so the sealing is in order and only the content is
         // wrong: the archive's root is a text instead of a record.
         ASSERT_FALSE(
             platform::SecureStoreFile(store)
                 .write(platform::KeyedArchiver::archivedDataWithRootObject(platform::ArchiveValue("text")))
                 .has_value());
     }},
};

// A store that exists but cannot be read must not be taken for a missing one. Otherwise the next
// save would start from an empty record and overwrite data that might still be recovered, for
// instance when the key file comes back.
TEST_F(KeychainAppServiceTest, AStoreThatCannotBeReadIsNeverReplaced) {
    for (const auto& spoiler : kSpoilers) {
        SCOPED_TRACE(spoiler.what);
        // Created inside the loop, so that no case meets the damage done by the one before.
        test::TempDir installation("lumora-spoilt");
        platform::FileManagerPaths::setDataRoot(installation.path());
        // Drops the wrappers the service holds, so that it does not go on using those of the
        // previous data root.
        KeychainAppService::forgetKeychainItemWrappersForTesting();
        // A store with content, and older items that must stay as they are.
        ASSERT_TRUE(KeychainAppService::setBoxToken("box"));
        // These values differ from the defaults, so a store that was still readable would fail the
        // negative checks below.
        ASSERT_TRUE(KeychainAppService::saveKVACserverWithUsernameAndPassword("s", "u", "p"));
        ASSERT_TRUE(KeychainAppService::setLastUsedEnterpriseServiceAsDefault(true));
        KeychainAppService::forgetKeychainItemWrappersForTesting();
        // The setter returns an error on failure, so FALSE means the item was stored. A service
        // that took the spoilt store for a missing one would have these older items to migrate,
        // and the comparison at the end would show it.
        ASSERT_FALSE(platform::KeychainItemWrapper(KeychainAppService::kEmailItemIdentifier)
                         .setValueText("older accounts"));
        ASSERT_FALSE(platform::KeychainItemWrapper(KeychainAppService::kAllDataItemIdentifier)
                         .setValueText("older record"));
        const auto keychain = AtomicFile::read(platform::KeychainItemStore::defaultFile());
        ASSERT_TRUE(keychain.has_value());

        spoiler.spoil(storePath());
        // Noted after the spoiling, because the read error case turns the path into a folder,
        // which has no bytes to compare.
        const bool isFolder = std::filesystem::is_directory(storePath());
        const auto spoilt = isFolder ? std::optional<std::string>() : AtomicFile::read(storePath());

        // None rather than an empty list, so a caller can tell an unreadable store from one
        // without accounts.
        EXPECT_FALSE(KeychainAppService::emails().has_value());
        EXPECT_FALSE(KeychainAppService::boxToken().has_value());
        EXPECT_FALSE(KeychainAppService::isKVACEnabled());
        EXPECT_FALSE(KeychainAppService::getLastUsedEnterpriseServiceAsDefault());
        std::optional<std::string> server, user, password;
        KeychainAppService::getKVACserverWithUsernameAndPassword(server, user, password);
        EXPECT_FALSE(server || user || password);
        EXPECT_FALSE(KeychainAppService::storeEmail(account("a@example.org")));
        // On a readable store, removing an account that matches nothing answers true; here the
        // failed read alone makes it false.
        EXPECT_FALSE(KeychainAppService::removeEmail(account("a@example.org")));
        EXPECT_FALSE(KeychainAppService::setBoxToken("other"));
        EXPECT_FALSE(KeychainAppService::saveKVACserverWithUsernameAndPassword("a", "b", "c"));
        EXPECT_FALSE(KeychainAppService::clearKVACCredentials());
        EXPECT_FALSE(KeychainAppService::setLastUsedEnterpriseServiceAsDefault(false));

        EXPECT_EQ(std::filesystem::is_directory(storePath()), isFolder);
        if (!isFolder) {
            EXPECT_EQ(AtomicFile::read(storePath()), spoilt) << "the file was rewritten";
        }
        EXPECT_EQ(AtomicFile::read(platform::KeychainItemStore::defaultFile()), keychain)
            << "no migration ran: the older items are untouched";
        // Back to the fixture's root before this round's folder goes out of scope.
        platform::FileManagerPaths::setDataRoot(root_.path());
    }
}

}  // namespace
}  // namespace lumora
