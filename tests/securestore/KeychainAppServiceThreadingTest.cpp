/*
 * Drives KeychainAppService from two threads at once and checks what it holds afterwards. One test
 * stores accounts and tokens in parallel and then reads the list back; the other lets two first
 * reads race over an older record still kept in the keychain. Both join their threads before
 * looking at any result, so the checks themselves need no locking.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Security/KeychainItemWrapper.h"
#include "tests/securestore/SecureStoreFixture.h"

namespace lumora {
namespace {

using test::SecureStoreFixture;

class KeychainAppServiceThreadingTest : public SecureStoreFixture {};

TEST_F(KeychainAppServiceThreadingTest, AccountsStoredOnTwoThreadsAtOnceAllEndUpInTheList) {
    constexpr int kPerThread = 15;
    auto storeMany = [](const std::string& prefix) {
        for (int i = 0; i < kPerThread; ++i) {
            EXPECT_TRUE(KeychainAppService::storeEmail(account(prefix + std::to_string(i) + "@example.org")));
            // Reads and other fields interleave with the stores.
            EXPECT_TRUE(KeychainAppService::emails().has_value());
            EXPECT_TRUE(KeychainAppService::setBoxToken(prefix + std::to_string(i)));
        }
    };
    std::thread first(storeMany, "a");
    std::thread second(storeMany, "b");
    first.join();
    second.join();

    const auto list = KeychainAppService::emails();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2u * kPerThread);
    std::set<std::string> ids;
    // The threads may interleave in any way, so only the order within one thread is fixed.
    // Splitting the list by first letter gives back each thread's own sequence, a0 to a14 and b0
    // to b14.
    std::vector<std::string> fromA, fromB;
    for (const auto& a : *list) {
        ids.insert(*a->uniqueID());
        const std::string& address = *a->emailAccount();
        (address[0] == 'a' ? fromA : fromB).push_back(address);
    }
    EXPECT_EQ(ids.size(), list->size()) << "every account has its own identity";
    for (int i = 0; i < kPerThread; ++i) {
        EXPECT_EQ(fromA[static_cast<std::size_t>(i)], "a" + std::to_string(i) + "@example.org")
            << "stored order kept";
        EXPECT_EQ(fromB[static_cast<std::size_t>(i)], "b" + std::to_string(i) + "@example.org");
    }
}

TEST_F(KeychainAppServiceThreadingTest, TheFirstReadsOnTwoThreadsMigrateOnce) {
    ASSERT_FALSE(platform::KeychainItemWrapper(KeychainAppService::kAllDataItemIdentifier).setValueData([] {
        DataKeychain older;
        older.setBoxToken("older");
        return older.archivedData();
    }()));
    // Each thread writes only its own slot and both are joined before the slots are read, so the
    // array needs no lock.
    std::optional<std::string> seen[2];
    std::thread first([&] { seen[0] = KeychainAppService::boxToken(); });
    std::thread second([&] { seen[1] = KeychainAppService::boxToken(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], "older");
    EXPECT_EQ(seen[1], "older");
}

}  // namespace
}  // namespace lumora
