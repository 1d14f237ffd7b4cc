/*
 * Judges from the user defaults whether each cloud service has both its values. DropboxManager
 * takes the answer once, when built, and BoxManager at start(), while isActive() looks up the Box
 * token anew on each call.
 */
#include "App/Placeholders/CloudStorageHolders.h"

#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/UserDefaults.h"

namespace lumora {

// A missing key and an empty value read alike, as not configured.
std::string CloudStorageSettings::value(const char* key) {
    return platform::UserDefaults::standardUserDefaults().stringForKey(key).value_or("");
}

bool CloudStorageSettings::dropboxConfigured() {
    return !value(kDropboxAppKey).empty() && !value(kDropboxAppSecret).empty();
}

bool CloudStorageSettings::boxConfigured() {
    return !value(kBoxClientId).empty() && !value(kBoxClientSecret).empty();
}

DropboxManager::DropboxManager() : configured_(CloudStorageSettings::dropboxConfigured()) {}

void BoxManager::start() { started_ = CloudStorageSettings::boxConfigured(); }

bool BoxManager::isActive() const { return started_ && KeychainAppService::boxToken().has_value(); }

void BoxManager::logoutFromBox() {
    ++logoutCount_;
    KeychainAppService::setBoxToken(std::nullopt);
}

}  // namespace lumora
