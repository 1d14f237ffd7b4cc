/*
 * Holds the settings of a mail account and carries them to and from a keyed archive. Encoding and
 * decoding share one set of keys, while copying and comparing work on the fields directly. A new
 * field has to be added to all four, or it is lost on saving or updating, or overlooked when
 * accounts are compared.
 */
#include "Email/Model/EmailAccount.h"

#include "Platform/Foundation/ArchiveClassRegistry.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

namespace lumora {

namespace {

// These texts are the names inside stored archives. Renaming one makes the value saved under the
// old name unreachable.
constexpr const char* kUniqueID = "uniqueID";
constexpr const char* kEmailAccount = "emailAccount";
constexpr const char* kEmailDescription = "emailDescription";
constexpr const char* kEmailHostname = "emailHostname";
constexpr const char* kEmailPassword = "emailPassword";
constexpr const char* kEmailUseSSL = "emailUseSSL";
constexpr const char* kEmailUseTLS = "emailUseTLS";
constexpr const char* kEmailProvider = "emailProvider";
constexpr const char* kEmailProtocol = "emailProtocol";

}  // namespace

// The target keeps its own uniqueID, so it stays the same record. Absent texts are copied too and
// clear what the target had.
void EmailAccount::copySettingsFrom(const EmailAccount& other) {
    emailAccount_ = other.emailAccount_;
    emailPassword_ = other.emailPassword_;
    emailHostname_ = other.emailHostname_;
    emailDescription_ = other.emailDescription_;
    emailUseSSL_ = other.emailUseSSL_;
    emailUseTLS_ = other.emailUseTLS_;
    emailProvider_ = other.emailProvider_;
    emailProtocol_ = other.emailProtocol_;
}

// An absent text and an empty one differ here, as std::optional compares them.
bool EmailAccount::operator==(const EmailAccount& other) const {
    return uniqueID_ == other.uniqueID_ && emailAccount_ == other.emailAccount_ &&
           emailPassword_ == other.emailPassword_ && emailHostname_ == other.emailHostname_ &&
           emailDescription_ == other.emailDescription_ && emailUseSSL_ == other.emailUseSSL_ &&
           emailUseTLS_ == other.emailUseTLS_ && emailProvider_ == other.emailProvider_ &&
           emailProtocol_ == other.emailProtocol_;
}

// Absent texts go through optionalArchiveValue; flags and numbers are written as they stand, even
// when they are NO or 0.
void EmailAccount::encodeWithCoder(platform::KeyedArchiver& coder) const {
    coder.encodeObjectForKey(platform::optionalArchiveValue(uniqueID_), kUniqueID);
    coder.encodeObjectForKey(platform::optionalArchiveValue(emailAccount_), kEmailAccount);
    coder.encodeObjectForKey(platform::optionalArchiveValue(emailDescription_), kEmailDescription);
    coder.encodeObjectForKey(platform::optionalArchiveValue(emailHostname_), kEmailHostname);
    coder.encodeObjectForKey(platform::optionalArchiveValue(emailPassword_), kEmailPassword);
    coder.encodeBoolForKey(emailUseSSL_, kEmailUseSSL);
    coder.encodeBoolForKey(emailUseTLS_, kEmailUseTLS);
    coder.encodeInt32ForKey(emailProvider_, kEmailProvider);
    coder.encodeInt32ForKey(emailProtocol_, kEmailProtocol);
}

// Starts from a fresh record and fills it by key, so the order of reading need not match the order
// of writing.
std::shared_ptr<EmailAccount> EmailAccount::initWithCoder(platform::KeyedUnarchiver& coder) {
    auto account = std::make_shared<EmailAccount>();
    account->uniqueID_ = coder.decodeStringForKey(kUniqueID);
    account->emailAccount_ = coder.decodeStringForKey(kEmailAccount);
    account->emailDescription_ = coder.decodeStringForKey(kEmailDescription);
    account->emailHostname_ = coder.decodeStringForKey(kEmailHostname);
    account->emailPassword_ = coder.decodeStringForKey(kEmailPassword);
    account->emailUseSSL_ = coder.decodeBoolForKey(kEmailUseSSL);
    // The key is looked for first, since a missing flag must give YES here, unlike the NO of a
    // fresh record.
    account->emailUseTLS_ =
        coder.containsValueForKey(kEmailUseTLS) ? coder.decodeBoolForKey(kEmailUseTLS) : true;
    account->emailProvider_ = coder.decodeInt32ForKey(kEmailProvider);
    account->emailProtocol_ = coder.decodeInt32ForKey(kEmailProtocol);
    return account;
}

void EmailAccount::registerArchiveClass() {
    platform::ArchiveClassRegistry::shared().registerClass<EmailAccount>();
}

}  // namespace lumora
