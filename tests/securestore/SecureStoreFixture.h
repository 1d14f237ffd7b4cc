#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "App/SecureStore/DataKeychain.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Email/Model/EmailAccount.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Security/SecureStoreFile.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

// Each test is a fresh installation and a fresh run: its own data root (so
// its own store file, key and keychain) and no item wrappers made yet.
class SecureStoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::FileManagerPaths::setDataRoot(root_.path());
        KeychainAppService::forgetKeychainItemWrappersForTesting();
        DataKeychain::registerArchiveClasses();
    }
    void TearDown() override {
        platform::AtomicFile::setBeforeRenameHookForTesting({});
        KeychainAppService::forgetKeychainItemWrappersForTesting();
        platform::FileManagerPaths::setDataRoot(std::nullopt);
    }

    static std::filesystem::path storePath() {
        return platform::FileManagerPaths::libraryDirectory() / "secureStorage";
    }

    // The record in the store file, read past the service.
    static std::shared_ptr<DataKeychain> storedRecord() {
        const auto result = platform::SecureStoreFile(storePath()).read();
        if (result.status != platform::SecureStoreFile::ReadStatus::Read) return nullptr;
        return DataKeychain::fromArchivedData(result.bytes);
    }

    // Writes a record as the store file, as an earlier run would have.
    static void writeRecord(const DataKeychain& record) {
        ASSERT_FALSE(platform::SecureStoreFile(storePath()).write(record.archivedData()).has_value());
    }

    static std::shared_ptr<EmailAccount> account(const std::string& address,
                                                 const std::string& host = "imap.example.org") {
        auto a = std::make_shared<EmailAccount>();
        a->setEmailAccount(address);
        a->setEmailPassword("pw-" + address);
        a->setEmailHostname(host);
        a->setEmailUseSSL(true);
        a->setEmailProtocol(1);
        return a;
    }

    TempDir root_{"lumora-securestore"};
};

}  // namespace lumora::test
