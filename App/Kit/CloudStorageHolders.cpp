/*
 * Answers whether the cloud services' keys are set and keeps the Box sign-in state. That state has
 * two parts, the started_ flag and the token in the keychain, and Box is active only while both
 * are there.
 */
#include "App/Kit/CloudStorageHolders.h"

#include <cctype>

#include "App/SecureStore/KeychainAppService.h"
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

std::string BoxManager::callbackScheme() const {
    const auto client = CloudStorageSettings::value(CloudStorageSettings::kBoxClientId);
    if (client.empty()) return {};
    std::string scheme = "boxsdk-" + client;
    // tolower is undefined for negative values, so each char passes through unsigned char first.
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

void BoxManager::completeSignIn(const std::string&) {
    ++signInAnswers_;
}

void BoxManager::start() {
    started_ = CloudStorageSettings::boxConfigured();
}

bool BoxManager::isActive() const {
    return started_ && KeychainAppService::boxToken().has_value();
}

// started_ stays set, so a token stored later makes isActive() true again without another start().
void BoxManager::logoutFromBox() {
    ++logoutCount_;
    KeychainAppService::setBoxToken(std::nullopt);
}

}  // namespace lumora
