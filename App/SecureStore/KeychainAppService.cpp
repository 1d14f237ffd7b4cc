#include "App/SecureStore/KeychainAppService.h"

#include <algorithm>

#include "App/Kit/Helpers/NumberHelper.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Security/KeychainItemWrapper.h"
#include "Platform/Security/SecureStoreFile.h"

namespace lumora {

namespace {

using platform::KeychainItemWrapper;
using platform::SecureStoreFile;

// The wrappers of the two older items: made once per run, under the class
// lock, and kept.
std::unique_ptr<KeychainItemWrapper>& emailItemWrapper() {
    static std::unique_ptr<KeychainItemWrapper> wrapper;
    return wrapper;
}

std::unique_ptr<KeychainItemWrapper>& allDataItemWrapper() {
    static std::unique_ptr<KeychainItemWrapper> wrapper;
    return wrapper;
}

// Runs `operation`; a failure raised inside (a damaged archive, memory)
// answers `fallback` and is written to the log, never swallowed. The
// exception's text is left out: a parser's message may quote stored bytes.
template <class Result, class Operation>
Result guarded(Result fallback, Operation&& operation) {
    try {
        return operation();
    } catch (const std::exception&) {
        platform::Log::error(platform::LogCategory::Security,
                             "a secure store operation failed on unreadable data");
        return fallback;
    }
}

// A keychain step whose failure leaves the item as it was: the log says so
// (the error names the file, never the item's contents).
void logIfFailed(const std::optional<platform::Error>& error, const char* what) {
    if (error) {
        platform::Log::warning(platform::LogCategory::Security,
                               std::string("cannot ") + what + ": " + platform::describeError(*error));
    }
}

bool sameUniqueID(const std::shared_ptr<EmailAccount>& stored, const std::optional<std::string>& uniqueID) {
    return stored && uniqueID && stored->uniqueID() == uniqueID;
}

}  // namespace

std::recursive_mutex& KeychainAppService::classLock() {
    static std::recursive_mutex lock;
    return lock;
}

template <class Change>
bool KeychainAppService::changeRecord(Change&& change) {
    std::lock_guard lock(classLock());
    return guarded(false, [&] {
        const auto record = getDataItem();
        if (!record) return false;
        change(*record);
        return saveDataToSecureStore(*record);
    });
}

std::optional<EmailAccountList> KeychainAppService::emails() {
    std::lock_guard lock(classLock());
    return guarded(std::optional<EmailAccountList>(), [] {
        const auto record = getDataItem();
        return record ? record->emails() : std::nullopt;
    });
}

bool KeychainAppService::storeEmail(const std::shared_ptr<EmailAccount>& account) {
    if (!account) return false;
    return changeRecord([&account](DataKeychain& record) {
        // A record without a list starts one, so that the account is really
        // stored when the save answers YES.
        auto& list = record.emails();
        if (!list) list.emplace();
        const auto found = std::find_if(list->begin(), list->end(), [&account](const auto& stored) {
            return sameUniqueID(stored, account->uniqueID());
        });
        if (found != list->end()) {
            (*found)->copySettingsFrom(*account);
            return;
        }
        account->setUniqueID(NumberHelper::GetUUID());
        list->push_back(account);
    });
}

bool KeychainAppService::removeEmail(const std::shared_ptr<EmailAccount>& account) {
    return changeRecord([&account](DataKeychain& record) {
        auto& list = record.emails();
        if (!list || !account) return;
        const auto found = std::find_if(list->begin(), list->end(), [&account](const auto& stored) {
            return sameUniqueID(stored, account->uniqueID());
        });
        if (found != list->end()) list->erase(found);
    });
}

std::optional<std::string> KeychainAppService::boxToken() {
    std::lock_guard lock(classLock());
    return guarded(std::optional<std::string>(), [] {
        const auto record = getDataItem();
        return record ? record->boxToken() : std::nullopt;
    });
}

bool KeychainAppService::setBoxToken(const std::optional<std::string>& token) {
    return changeRecord([&token](DataKeychain& record) { record.setBoxToken(token); });
}

std::optional<std::string> KeychainAppService::dropboxToken() {
    std::lock_guard lock(classLock());
    return guarded(std::optional<std::string>(), [] {
        const auto record = getDataItem();
        return record ? record->dropboxToken() : std::nullopt;
    });
}

bool KeychainAppService::setDropboxToken(const std::optional<std::string>& token) {
    return changeRecord([&token](DataKeychain& record) { record.setDropboxToken(token); });
}

bool KeychainAppService::saveKVACserverWithUsernameAndPassword(const std::optional<std::string>& server,
                                                               const std::optional<std::string>& username,
                                                               const std::optional<std::string>& password) {
    return changeRecord([&](DataKeychain& record) {
        record.setKvacServer(server);
        record.setKvacUsername(username);
        record.setKvacPassword(password);
    });
}

void KeychainAppService::getKVACserverWithUsernameAndPassword(std::optional<std::string>& server,
                                                              std::optional<std::string>& username,
                                                              std::optional<std::string>& password) {
    std::lock_guard lock(classLock());
    server.reset();
    username.reset();
    password.reset();
    guarded(false, [&] {
        const auto record = getDataItem();
        if (!record) return false;
        server = record->kvacServer();
        username = record->kvacUsername();
        password = record->kvacPassword();
        return true;
    });
}

bool KeychainAppService::isKVACEnabled() {
    std::optional<std::string> server;
    std::optional<std::string> username;
    std::optional<std::string> password;
    getKVACserverWithUsernameAndPassword(server, username, password);
    return server && username && password;
}

bool KeychainAppService::clearKVACCredentials() {
    return saveKVACserverWithUsernameAndPassword(std::nullopt, std::nullopt, std::nullopt);
}

bool KeychainAppService::setLastUsedEnterpriseServiceAsDefault(bool useLastUsed) {
    return changeRecord(
        [useLastUsed](DataKeychain& record) { record.setUseLastUsedPrinterAsDefault(useLastUsed); });
}

bool KeychainAppService::getLastUsedEnterpriseServiceAsDefault() {
    std::lock_guard lock(classLock());
    return guarded(false, [] {
        const auto record = getDataItem();
        return record && record->useLastUsedPrinterAsDefault().value_or(false);
    });
}

void KeychainAppService::resetKeychain() {
    std::lock_guard lock(classLock());
    guarded(false, [] {
        if (emailItemWrapper()) logIfFailed(emailItemWrapper()->resetKeychainItem(), "reset the e-mail item");
        logIfFailed(keychainAllDataItem().resetKeychainItem(), "reset the data item");
        return true;
    });
}

void KeychainAppService::forgetKeychainItemWrappersForTesting() {
    std::lock_guard lock(classLock());
    emailItemWrapper().reset();
    allDataItemWrapper().reset();
}

std::shared_ptr<DataKeychain> KeychainAppService::getDataItem() {
    std::lock_guard lock(classLock());
    return getDataItemFromSecureFile();
}

std::shared_ptr<DataKeychain> KeychainAppService::getDataItemFromSecureFile() {
    const SecureStoreFile file(getSecureFilePath());
    auto result = file.read();
    // Only a store that does not exist yet is made from the older items: a
    // file that exists but cannot be read now keeps its content for a later
    // read, and nothing is read from it in this one.
    if (result.status == SecureStoreFile::ReadStatus::Missing) {
        if (!transferKeychainContentsToFile(file.file())) return nullptr;
        result = file.read();
        // Both older items are emptied once their content is in the file:
        // the e-mail item's wrapper is made here when the all-data item alone
        // served, so that its passwords do not stay behind.
        keychainEmailItem();
        resetKeychain();
    }
    if (result.status != SecureStoreFile::ReadStatus::Read) return nullptr;
    return DataKeychain::fromArchivedData(result.bytes);
}

bool KeychainAppService::saveDataToSecureStore(const DataKeychain& record) {
    return saveDataKeyChainToSecureFile(record);
}

bool KeychainAppService::saveDataKeyChainToSecureFile(const DataKeychain& record) {
    return !SecureStoreFile(getSecureFilePath()).write(record.archivedData()).has_value();
}

std::filesystem::path KeychainAppService::getSecureFilePath() {
    return platform::FileManagerPaths::libraryDirectory() / "secureStorage";
}

bool KeychainAppService::transferKeychainContentsToFile(const std::filesystem::path& path) {
    auto bytes = getBinaryDataFromKeychain();
    if (!bytes) {
        const auto record = createEmptyDataKeychain();
        bytes = record->archivedData();
    }
    // Created only when no file exists: a store another process made in the
    // meantime is never overwritten.
    return !SecureStoreFile(path).create(*bytes).has_value();
}

std::optional<platform::Data> KeychainAppService::getBinaryDataFromKeychain() {
    auto bytes = keychainAllDataItem().valueData();
    // Bytes count only when they are a record: a store file made from
    // anything else could never be read, and every later operation would
    // fail.
    if (!bytes || !DataKeychain::fromArchivedData(*bytes)) return std::nullopt;
    return bytes;
}

std::shared_ptr<DataKeychain> KeychainAppService::createEmptyDataKeychain() {
    auto record = std::make_shared<DataKeychain>();
    record->setEmails(EmailAccountList{});
    if (const auto bytes = keychainEmailItem().valueData()) {
        DataKeychain::registerArchiveClasses();
        const auto root = platform::KeyedUnarchiver::unarchiveObjectWithData(*bytes);
        if (const auto* list = root ? root->as<platform::ArchiveList>() : nullptr) {
            for (const auto& element : *list) {
                if (auto account = element.objectAs<EmailAccount>())
                    record->emails()->push_back(std::move(account));
            }
        }
    }
    // The accounts leave the e-mail item only once they are safe in the
    // all-data item, so a failed write here loses nothing.
    if (!keychainAllDataItem().setValueData(record->archivedData())) {
        logIfFailed(keychainEmailItem().resetKeychainItem(), "reset the e-mail item");
    }
    return record;
}

KeychainItemWrapper& KeychainAppService::keychainEmailItem() {
    std::lock_guard lock(classLock());
    auto& wrapper = emailItemWrapper();
    if (!wrapper) {
        wrapper = std::make_unique<KeychainItemWrapper>(kEmailItemIdentifier);
        logIfFailed(wrapper->setAttributes("KV Lumora service E-Mails", "E-Mails",
                                           "E-Mails of KV Lumora service", "KV Lumora service 1"),
                    "describe the e-mail item");
    }
    return *wrapper;
}

KeychainItemWrapper& KeychainAppService::keychainAllDataItem() {
    std::lock_guard lock(classLock());
    auto& wrapper = allDataItemWrapper();
    if (!wrapper) {
        wrapper = std::make_unique<KeychainItemWrapper>(kAllDataItemIdentifier);
        logIfFailed(wrapper->setAttributes("KV Lumora service Data", "Lumora Data",
                                           "Data of KV Lumora service", "KV Lumora service 3"),
                    "describe the data item");
    }
    return *wrapper;
}

}  // namespace lumora
