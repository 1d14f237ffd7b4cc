#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "App/SecureStore/DataKeychain.h"
#include "Email/Model/EmailAccount.h"
#include "Platform/Foundation/Data.h"

namespace platform {
class KeychainItemWrapper;
}

namespace lumora {

// The secure store: the application's credentials and one setting (mail
// accounts, the Box refresh token, the access-control print server and its
// credentials, the last-used-printer flag) in one DataKeychain record, kept
// in the sealed file Library/secureStorage (see platform::SecureStoreFile).
//
// Every operation reads the file anew and runs whole under one re-entrant
// class lock, so callers on any thread never lose each other's changes. A
// failure inside an operation is caught: storing operations, isKVACEnabled
// and getLastUsedEnterpriseServiceAsDefault answer NO, queries nothing.
//
// The first read when no store file exists moves the content of the two
// generic-password keychain items of older installations into a new file
// and empties the items. A file that exists but cannot be read now (or fails
// authentication) is never replaced: queries answer nothing or NO, and
// storing operations answer NO and write nothing.
class KeychainAppService {
public:
    KeychainAppService() = delete;

    // The identifiers under which older installations kept the mail accounts
    // and the whole record.
    static constexpr const char* kEmailItemIdentifier = "6F1D2C8E-4B7A-4E35-9C1F-A2D84B3E7C50";
    static constexpr const char* kAllDataItemIdentifier = "6F1D2C8E-4B7A-4E35-9C1F-A2D84B3E7C51";

    // The stored mail accounts in stored order, as fresh copies.
    static std::optional<EmailAccountList> emails();
    // Updates the stored account of the same uniqueID in place, or gives the
    // account a new uniqueID and appends it; then saves.
    static bool storeEmail(const std::shared_ptr<EmailAccount>& account);
    // Removes the first stored account of the same uniqueID and saves (also
    // when none matches).
    static bool removeEmail(const std::shared_ptr<EmailAccount>& account);

    static std::optional<std::string> boxToken();
    static bool setBoxToken(const std::optional<std::string>& token);
    static std::optional<std::string> dropboxToken();
    static bool setDropboxToken(const std::optional<std::string>& token);

    // Stores the three values as given (an absent value is stored absent).
    static bool saveKVACserverWithUsernameAndPassword(const std::optional<std::string>& server,
                                                      const std::optional<std::string>& username,
                                                      const std::optional<std::string>& password);
    static void getKVACserverWithUsernameAndPassword(std::optional<std::string>& server,
                                                     std::optional<std::string>& username,
                                                     std::optional<std::string>& password);
    // YES when server, user name and password are all present (empty counts).
    static bool isKVACEnabled();
    static bool clearKVACCredentials();

    static bool setLastUsedEnterpriseServiceAsDefault(bool useLastUsed);
    static bool getLastUsedEnterpriseServiceAsDefault();

    // Empties the older keychain items; the store file is not touched.
    static void resetKeychain();

    // Tests start each case as a new run: the item wrappers made so far are
    // forgotten.
    static void forgetKeychainItemWrappersForTesting();

private:
    static std::recursive_mutex& classLock();

    static std::shared_ptr<DataKeychain> getDataItem();
    static std::shared_ptr<DataKeychain> getDataItemFromSecureFile();
    static bool saveDataToSecureStore(const DataKeychain& record);
    static bool saveDataKeyChainToSecureFile(const DataKeychain& record);
    static std::filesystem::path getSecureFilePath();
    static bool transferKeychainContentsToFile(const std::filesystem::path& path);
    static std::optional<platform::Data> getBinaryDataFromKeychain();
    static std::shared_ptr<DataKeychain> createEmptyDataKeychain();
    static platform::KeychainItemWrapper& keychainEmailItem();
    static platform::KeychainItemWrapper& keychainAllDataItem();

    // Reads the record, lets `change` edit it and saves it; NO when there is
    // no record or the save fails.
    template <class Change>
    static bool changeRecord(Change&& change);
};

}  // namespace lumora
