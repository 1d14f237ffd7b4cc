/*
 * Looks the settings up in the user defaults at each call and keeps no copy here, so an unset key
 * and a stored empty text give the same answer.
 */
#include "App/Kit/Cloud/CloudStorageHolders.h"

#include "Platform/Foundation/UserDefaults.h"

namespace lumora {

std::string CloudStorageSettings::value(const char* key) {
    return platform::UserDefaults::standardUserDefaults().stringForKey(key).value_or("");
}

bool CloudStorageSettings::dropboxConfigured() {
    return !value(kDropboxAppKey).empty() && !value(kDropboxAppSecret).empty();
}

bool CloudStorageSettings::boxConfigured() {
    return !value(kBoxClientId).empty() && !value(kBoxClientSecret).empty();
}

}  // namespace lumora
