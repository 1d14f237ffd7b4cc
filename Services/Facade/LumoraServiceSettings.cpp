/*
 * Reads the cloud connection's settings from the user defaults afresh on each call, falling back
 * to built-in values, and derives the public directory's address from the base address.
 */
#include "Services/Facade/LumoraServiceSettings.h"

#include "Platform/Foundation/UserDefaults.h"

namespace lumora {

namespace {

// An empty stored text counts as not stored.
std::string storedOr(const char* key, const char* builtIn) {
    auto value = platform::UserDefaults::standardUserDefaults().stringForKey(key);
    return value && !value->empty() ? *value : std::string(builtIn);
}

}  // namespace

std::string LumoraServiceSettings::cloudBaseAddress() {
    std::string address = storedOr(kCloudBaseAddressKey, kBuiltInCloudBaseAddress);
    while (!address.empty() && address.back() == '/') {
        address.pop_back();
    }
    return address;
}

std::string LumoraServiceSettings::publicDirectoryAddress() {
    return cloudBaseAddress() + "/ppl";
}

std::string LumoraServiceSettings::applicationIdentifier() {
    return storedOr(kApplicationIdentifierKey, kBuiltInApplicationIdentifier);
}

}  // namespace lumora
