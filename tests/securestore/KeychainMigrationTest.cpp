/*
 * Checks how KeychainAppService takes over data from two older keychain items, one holding a whole
 * record and one holding only a list of accounts. Each test seeds those items first and then calls
 * the service, because the first call that finds no store file is what starts the migration. The
 * record wins over the account list, both items are deleted afterwards, and an existing store file
 * keeps the keychain out of it altogether. The last tests cover the explicit reset, which is
 * separate from migrating.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Security/KeychainItemWrapper.h"
#include "tests/securestore/SecureStoreFixture.h"

namespace lumora {
namespace {

using platform::ArchiveList;
using platform::ArchiveValue;
using platform::Data;
using platform::KeychainItemStore;
using platform::KeychainItemWrapper;
using test::SecureStoreFixture;

// An account as versions before the TLS flag archived it.
class AccountWithoutTls : public platform::ArchivedObject {
public:
    std::string address;
    // Archives under the class name of EmailAccount, so that the current reader of that class is
    // the one that meets these older keys.
    std::string archiveClassName() const override { return EmailAccount::kArchiveClassName; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override {
        // The prefix makes the identity recognisable, so a test can tell an identity that was
        // carried over from one made anew during the migration. No TLS key is written, which
        // leaves the reader to fall back on its default.
        coder.encodeObjectForKey(ArchiveValue("OLD-" + address), "uniqueID");
        coder.encodeObjectForKey(ArchiveValue(address), "emailAccount");
        coder.encodeBoolForKey(false, "emailUseSSL");
    }
};

class KeychainMigrationTest : public SecureStoreFixture {
protected:
    // Seeds the older items as an earlier installation left them.
    static void seedEmailItem(const Data& bytes) {
        // The setter returns an optional error, so false means stored. The helper returns void
        // because the ASSERT macros can only be used in functions that do.
        ASSERT_FALSE(KeychainItemWrapper(KeychainAppService::kEmailItemIdentifier).setValueData(bytes));
    }
    static void seedAllDataItem(const Data& bytes) {
        ASSERT_FALSE(KeychainItemWrapper(KeychainAppService::kAllDataItemIdentifier).setValueData(bytes));
    }
    static Data accountList(std::initializer_list<std::string> addresses) {
        ArchiveList list;
        for (const auto& a : addresses) {
            auto older = std::make_shared<AccountWithoutTls>();
            older->address = a;
            list.emplace_back(older);
        }
        return platform::KeyedArchiver::archivedDataWithRootObject(ArchiveValue(std::move(list)));
    }
    static bool itemExists(const char* identifier) {
        return KeychainItemStore().find(identifier).has_value();
    }
    // A list that cannot be read comes out empty here, the same as a list without accounts. Tests
    // that care about the difference call emails() themselves.
    static std::vector<std::string> storedAddresses() {
        std::vector<std::string> out;
        for (const auto& a : KeychainAppService::emails().value_or(EmailAccountList{}))
            out.push_back(*a->emailAccount());
        return out;
    }
};

TEST_F(KeychainMigrationTest, NoFileAndNoItemsMakesAFreshRecord) {
    // With neither a file nor items, a read is enough to create the store file, which is why
    // storedRecord() finds a record below although nothing was stored.
    EXPECT_FALSE(std::filesystem::exists(storePath()));
    const auto list = KeychainAppService::emails();
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->empty());
    const auto record = storedRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->boxToken() || record->kvacServer() || record->fbToken() ||
                 record->salesForceServers() || record->useLastUsedPrinterAsDefault());
    EXPECT_FALSE(itemExists(KeychainAppService::kEmailItemIdentifier));
    EXPECT_FALSE(itemExists(KeychainAppService::kAllDataItemIdentifier));
}

TEST_F(KeychainMigrationTest, TheOlderRecordIsTakenUnchanged) {
    DataKeychain older;
    older.setBoxToken("older-box");
    older.setFbToken("fb");
    older.setKvacServer("kvac.example.org");
    older.setKvacUsername("anna");
    older.setKvacPassword("");
    auto kept = account("kept@example.org");
    // A fixed identity makes the later comparison of whole accounts show that the migration did
    // not hand out a new one.
    kept->setUniqueID("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    older.setEmails(EmailAccountList{kept});
    seedAllDataItem(older.archivedData());
    // This account must not turn up in the result. The item is deleted all the same, so its
    // content is not picked up by some later migration.
    seedEmailItem(accountList({"ignored@example.org"}));

    EXPECT_EQ(KeychainAppService::boxToken(), "older-box");
    // Server, user name and password were all set, the password to an empty text, and that still
    // counts as enabled.
    EXPECT_TRUE(KeychainAppService::isKVACEnabled());
    const auto list = *KeychainAppService::emails();
    ASSERT_EQ(list.size(), 1u) << "the e-mail item does not count when the record exists";
    EXPECT_EQ(*list[0], *kept);
    EXPECT_EQ(storedRecord()->fbToken(), "fb");
    EXPECT_FALSE(itemExists(KeychainAppService::kEmailItemIdentifier));
    EXPECT_FALSE(itemExists(KeychainAppService::kAllDataItemIdentifier));
}

TEST_F(KeychainMigrationTest, WithoutARecordTheEmailItemsAccountsMoveIntoAFreshOne) {
    // An all-data item that yields no record, for whatever reason, must be treated like a missing
    // one, so the accounts of the e-mail item are used in all of these cases.
    const struct {
        const char* what;
        std::optional<Data> allData;
    } cases[] = {
        {"no all-data item", std::nullopt},
        {"all-data item without bytes", Data{}},
        {"all-data item holding no record", platform::dataFromString("not an archive")},
        {"all-data item holding another root",
         platform::KeyedArchiver::archivedDataWithRootObject(ArchiveValue("x"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs an installation without a store file, since the first read of the case
        // before has already created one. The service's wrappers are forgotten too, so that none
        // made under the previous data root is used again.
        test::TempDir installation("lumora-migrate");
        platform::FileManagerPaths::setDataRoot(installation.path());
        KeychainAppService::forgetKeychainItemWrappersForTesting();
        if (c.allData) seedAllDataItem(*c.allData);
        seedEmailItem(accountList({"one@example.org", "two@example.org"}));

        const auto list = KeychainAppService::emails();
        ASSERT_TRUE(list.has_value());
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ((*list)[0]->emailAccount(), "one@example.org");
        EXPECT_EQ((*list)[1]->uniqueID(), "OLD-two@example.org") << "identities move unchanged";
        EXPECT_TRUE((*list)[0]->emailUseTLS()) << "older accounts read with TLS on";
        EXPECT_FALSE(KeychainAppService::boxToken().has_value());
        EXPECT_FALSE(itemExists(KeychainAppService::kEmailItemIdentifier));
        EXPECT_FALSE(itemExists(KeychainAppService::kAllDataItemIdentifier));
        // Points back to the fixture's directory before the one of this case goes out of scope, so
        // the data root does not keep naming it.
        platform::FileManagerPaths::setDataRoot(root_.path());
    }
}

TEST_F(KeychainMigrationTest, TheFirstStoringOperationMigratesFirst) {
    seedEmailItem(accountList({"older@example.org"}));
    // Storing has to migrate before it writes. If it wrote the file first, that file would count
    // as present and the older account would be left behind in the keychain. The older account
    // therefore comes first in the list and the new one after it.
    ASSERT_TRUE(KeychainAppService::storeEmail(account("new@example.org")));
    EXPECT_EQ(storedAddresses(), (std::vector<std::string>{"older@example.org", "new@example.org"}));
}

TEST_F(KeychainMigrationTest, WithAFilePresentTheKeychainIsLeftAlone) {
    DataKeychain current;
    current.setBoxToken("current");
    current.setEmails(EmailAccountList{});
    // Writing the record creates the store file before the first call to the service, and that
    // alone decides that no migration takes place.
    writeRecord(current);
    seedEmailItem(accountList({"older@example.org"}));
    DataKeychain older;
    older.setBoxToken("older");
    seedAllDataItem(older.archivedData());
    // Keeps the bytes of the whole keychain file, so the comparison after a read and a write
    // through the service covers both items at once.
    const auto keychainBefore = platform::AtomicFile::read(KeychainItemStore::defaultFile());

    EXPECT_EQ(KeychainAppService::boxToken(), "current");
    EXPECT_TRUE(KeychainAppService::emails()->empty());
    ASSERT_TRUE(KeychainAppService::setBoxToken("changed"));
    EXPECT_EQ(platform::AtomicFile::read(KeychainItemStore::defaultFile()), keychainBefore);

    // Only an explicit reset (the first start of an installation) empties them.
    KeychainAppService::resetKeychain();
    EXPECT_EQ(KeychainItemWrapper(KeychainAppService::kEmailItemIdentifier).valueData(),
              accountList({"older@example.org"}))
        << "its wrapper was never made in this run, so the e-mail item is left";
    // The all-data item is deleted even though no migration ran, unlike the e-mail item checked
    // just before.
    EXPECT_FALSE(itemExists(KeychainAppService::kAllDataItemIdentifier));
    EXPECT_EQ(KeychainAppService::boxToken(), "changed") << "the store file is not touched";
}

TEST_F(KeychainMigrationTest, ResetEmptiesTheEmailItemOnceItsWrapperIsMade) {
    seedEmailItem(accountList({"a@example.org"}));
    // These bytes hold no record, so the migration goes on from this item to the accounts of the
    // e-mail item.
    seedAllDataItem(Data{1, 2, 3});
    // A migration makes both wrappers; re-seed afterwards to see the reset.
    ASSERT_TRUE(KeychainAppService::emails().has_value());
    seedEmailItem(Data{9});
    seedAllDataItem(Data{9});
    KeychainAppService::resetKeychain();
    EXPECT_FALSE(itemExists(KeychainAppService::kEmailItemIdentifier));
    EXPECT_FALSE(itemExists(KeychainAppService::kAllDataItemIdentifier));
}

}  // namespace
}  // namespace lumora
