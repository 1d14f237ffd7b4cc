/*
 * Checks KeychainItemWrapper against a store file in a temporary directory. Wrappers get separate
 * store objects on the same path, so what one wrapper writes can reach another only through that
 * file. The writing calls return an optional error, so ASSERT_FALSE on has_value() means that the
 * write succeeded.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Security/KeychainItemWrapper.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

class KeychainItemWrapperTest : public ::testing::Test {
protected:
    // Builds a new store object at each call. The objects are tied together only by the path,
    // which lets a test look at the stored items without going through the wrapper under test.
    KeychainItemStore store() const { return KeychainItemStore(dir_.path() / "Keychain" / "items"); }
    lumora::test::TempDir dir_{"lumora-keychain"};
};

TEST_F(KeychainItemWrapperTest, AttributesAndValueOutliveTheWrapper) {
    {
        KeychainItemWrapper item("ID-1", std::nullopt, store());
        // An absent item has no value at all, while an item that exists without bytes has an empty
        // Data. The two checks around setAttributes rely on that difference.
        EXPECT_FALSE(item.valueData().has_value());
        ASSERT_FALSE(item.setAttributes("acct", "lbl", "desc", "svc").has_value());
        EXPECT_EQ(item.valueData(), Data{}) << "setting attributes creates the item";
        ASSERT_FALSE(item.setValueData(Data{0, 0xFF, 0x10}).has_value());
    }
    KeychainItemWrapper again("ID-1", std::nullopt, store());
    EXPECT_EQ(again.account(), "acct");
    EXPECT_EQ(again.label(), "lbl");
    EXPECT_EQ(again.description(), "desc");
    EXPECT_EQ(again.service(), "svc");
    EXPECT_EQ(again.valueData(), (Data{0, 0xFF, 0x10}));

    ASSERT_FALSE(again.setValueText("Grüße").has_value());
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" would be read as one.
    EXPECT_EQ(again.valueData(), dataFromString("Gr\xC3\xBC\xC3\x9F"
                                                "e"))
        << "a text is kept as its UTF-8 bytes";
    EXPECT_FALSE(KeychainItemWrapper("ID-2", std::nullopt, store()).valueData().has_value())
        << "items are kept apart by identifier";
}

TEST_F(KeychainItemWrapperTest, TwoWrappersOfOneItemSeeEachOthersWrites) {
    KeychainItemWrapper first("ID", std::nullopt, store());
    KeychainItemWrapper second("ID", std::nullopt, store());
    ASSERT_FALSE(first.setValueData(dataFromString("one")).has_value());
    EXPECT_EQ(second.valueData(), dataFromString("one"));
    ASSERT_FALSE(second.setAttributes("a", "b", "c", "d").has_value());
    EXPECT_EQ(first.valueData(), dataFromString("one")) << "setting attributes keeps the stored value";
}

TEST_F(KeychainItemWrapperTest, ResetDeletesTheItemAndEmptiesTheWrapper) {
    KeychainItemWrapper item("ID", std::nullopt, store());
    ASSERT_FALSE(item.setAttributes("acct", "lbl", "desc", "svc").has_value());
    ASSERT_FALSE(item.setValueData(dataFromString("secret")).has_value());
    KeychainItemWrapper other("OTHER", std::nullopt, store());
    ASSERT_FALSE(other.setValueData(dataFromString("stays")).has_value());

    ASSERT_FALSE(item.resetKeychainItem().has_value());
    EXPECT_EQ(item.account(), "");
    EXPECT_EQ(item.service(), "");
    EXPECT_FALSE(item.valueData().has_value());
    // Looks through a new store object, so the deletion is seen in the file and not just in the
    // emptied fields of the wrapper.
    EXPECT_FALSE(store().find("ID").has_value());
    EXPECT_EQ(other.valueData(), dataFromString("stays"));
    EXPECT_FALSE(item.resetKeychainItem().has_value()) << "resetting an absent item is fine";
}

TEST_F(KeychainItemWrapperTest, TheStoreIsSealedAndNeverReplacedWhenUnreadable) {
    const auto path = dir_.path() / "Keychain" / "items";
    KeychainItemWrapper item("ID", std::nullopt, store());
    ASSERT_FALSE(item.setValueText("top-secret").has_value());
    std::string disk = *AtomicFile::read(path);
    EXPECT_EQ(disk.find("top-secret"), std::string::npos);

    // Flipping one bit of the last byte keeps the length but makes the store unreadable. From here
    // reading yields nothing, while writing and resetting each return an error, hence EXPECT_TRUE.
    // The damaged file must stay byte for byte as it is, because replacing it would lose the other
    // items in it.
    disk.back() ^= 1;
    ASSERT_FALSE(AtomicFile::write(path, disk).has_value());
    EXPECT_FALSE(item.valueData().has_value());
    EXPECT_TRUE(item.setValueText("new").has_value());
    EXPECT_TRUE(item.resetKeychainItem().has_value());
    EXPECT_EQ(*AtomicFile::read(path), disk);
}

}  // namespace
}  // namespace platform
