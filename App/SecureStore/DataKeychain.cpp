/*
 * Turns the record into a keyed archive and back. archivedData hands the record to the archiver as
 * root, and encodeWithCoder writes its fields; fromArchivedData registers the classes, unarchives
 * the bytes and accepts only a DataKeychain root, with initWithCoder filling the fields. Both
 * directions share the key constants below, and an absent field stays absent through a round trip.
 */
#include "App/SecureStore/DataKeychain.h"

#include <mutex>

#include "Platform/Foundation/ArchiveClassRegistry.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

namespace lumora {

namespace {

// These strings are part of the stored format: after a change to one, the value in an existing
// archive would no longer be found.
constexpr const char* kFbToken = "DATA_FB_TOKEN";
constexpr const char* kFbExpirationDate = "DATA_FB_TOKEN_EXPIRATION";
constexpr const char* kEmails = "DATA_EMAILS";
constexpr const char* kSalesForceServers = "DATA_SFSERVERS";
constexpr const char* kBoxToken = "DATA_BOX_TOKEN";
constexpr const char* kDropboxToken = "DATA_DROPBOX_TOKEN";
constexpr const char* kKvacServer = "DATA_KVAC_SERVER";
constexpr const char* kKvacUsername = "DATA_KVAC_USERNAME";
constexpr const char* kKvacPassword = "DATA_KVAC_PASSWORD";
constexpr const char* kUseLastPrinter = "DATA_USELASTPRINTER";

}  // namespace

void DataKeychain::encodeWithCoder(platform::KeyedArchiver& coder) const {
    coder.encodeObjectForKey(platform::optionalArchiveValue(fbToken_), kFbToken);
    coder.encodeObjectForKey(platform::optionalArchiveValue(fbExpirationDate_), kFbExpirationDate);
    // An absent list and an empty one stay distinct: without emails_ this remains nullopt, while
    // an empty list is written as an empty ArchiveList.
    std::optional<platform::ArchiveValue> emails;
    if (emails_) {
        platform::ArchiveList list;
        list.reserve(emails_->size());
        for (const auto& account : *emails_) {
            // Null entries are left out, so a list of account, null, account is archived with two
            // elements.
            if (account) list.emplace_back(account);
        }
        emails = platform::ArchiveValue(std::move(list));
    }
    coder.encodeObjectForKey(emails, kEmails);
    coder.encodeObjectForKey(platform::optionalArchiveValue(salesForceServers_), kSalesForceServers);
    coder.encodeObjectForKey(platform::optionalArchiveValue(boxToken_), kBoxToken);
    // Written only when there is one: a record without a Dropbox account is
    // archived exactly as before the key existed.
    if (dropboxToken_) coder.encodeObjectForKey(platform::optionalArchiveValue(dropboxToken_), kDropboxToken);
    coder.encodeObjectForKey(platform::optionalArchiveValue(kvacServer_), kKvacServer);
    coder.encodeObjectForKey(platform::optionalArchiveValue(kvacUsername_), kKvacUsername);
    coder.encodeObjectForKey(platform::optionalArchiveValue(kvacPassword_), kKvacPassword);
    coder.encodeObjectForKey(platform::optionalArchiveValue(useLastUsedPrinterAsDefault_), kUseLastPrinter);
}

// Each field is decoded on its own, so a value of an unexpected type in the mail, server or
// printer entry leaves that field absent and the rest of the record is still read.
std::shared_ptr<DataKeychain> DataKeychain::initWithCoder(platform::KeyedUnarchiver& coder) {
    auto record = std::make_shared<DataKeychain>();
    record->fbToken_ = coder.decodeStringForKey(kFbToken);
    record->fbExpirationDate_ = coder.decodeDateForKey(kFbExpirationDate);
    if (auto emails = coder.decodeObjectForKey(kEmails)) {
        if (const auto* list = emails->as<platform::ArchiveList>()) {
            EmailAccountList accounts;
            for (const auto& element : *list) {
                // An element that is not an EmailAccount is dropped and the others keep their
                // order.
                if (auto account = element.objectAs<EmailAccount>()) accounts.push_back(std::move(account));
            }
            record->emails_ = std::move(accounts);
        }
    }
    if (auto servers = coder.decodeObjectForKey(kSalesForceServers)) {
        // The elements are moved over without being interpreted, which lets them be written back
        // as they came.
        if (auto* list = servers->as<platform::ArchiveList>()) record->salesForceServers_ = std::move(*list);
    }
    record->boxToken_ = coder.decodeStringForKey(kBoxToken);
    record->dropboxToken_ = coder.decodeStringForKey(kDropboxToken);
    record->kvacServer_ = coder.decodeStringForKey(kKvacServer);
    record->kvacUsername_ = coder.decodeStringForKey(kKvacUsername);
    record->kvacPassword_ = coder.decodeStringForKey(kKvacPassword);
    // The flag is a number holding a boolean; older writers may have stored
    // it as 0 / 1.
    if (const auto flag = coder.decodeObjectForKey(kUseLastPrinter)) {
        // The types are tried in turn, and a number counts as true unless it is zero: 1 gives
        // true, 0.0 gives false. Any other type leaves the setting absent, which differs from a
        // stored false.
        if (const auto* b = flag->as<bool>()) {
            record->useLastUsedPrinterAsDefault_ = *b;
        } else if (const auto* i = flag->as<std::int64_t>()) {
            record->useLastUsedPrinterAsDefault_ = *i != 0;
        } else if (const auto* d = flag->as<double>()) {
            record->useLastUsedPrinterAsDefault_ = *d != 0.0;
        }
    }
    return record;
}

void DataKeychain::registerArchiveClasses() {
    // The static flag makes the registration run once per process, even when several threads
    // arrive together; later callers wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] {
        EmailAccount::registerArchiveClass();
        platform::ArchiveClassRegistry::shared().registerClass<DataKeychain>();
    });
}

// The pointer is built on an empty shared_ptr, so it owns nothing and its end does not delete the
// record, which must stay alive during the call. The const_cast only fits the type that
// ArchiveValue takes; encodeWithCoder itself is const.
platform::Data DataKeychain::archivedData() const {
    // The archiver keeps a reference only while it runs; the record is
    // borrowed, not shared.
    const std::shared_ptr<const DataKeychain> self(std::shared_ptr<const DataKeychain>{}, this);
    return platform::KeyedArchiver::archivedDataWithRootObject(
        platform::ArchiveValue(std::const_pointer_cast<DataKeychain>(self)));
}

std::shared_ptr<DataKeychain> DataKeychain::fromArchivedData(const platform::Data& bytes) {
    // Registration comes before unarchiving because the archive names its classes, and the
    // unarchiver needs them registered to rebuild the record and its accounts.
    registerArchiveClasses();
    const auto root = platform::KeyedUnarchiver::unarchiveObjectWithData(bytes);
    return root ? root->objectAs<DataKeychain>() : nullptr;
}

}  // namespace lumora
