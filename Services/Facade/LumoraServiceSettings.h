#pragma once

#include <string>

namespace lumora {

// The two values the cloud connection is built on. Both are user defaults so
// that a test, the simulator's runner or a staging build can point the
// application elsewhere; without a stored value they are the built-in ones.
class LumoraServiceSettings {
public:
    static constexpr const char* kCloudBaseAddressKey = "LumoraCloudBaseAddress";
    static constexpr const char* kApplicationIdentifierKey = "LumoraApplicationIdentifier";

    static constexpr const char* kBuiltInCloudBaseAddress = "https://cloud.lumora-print.net";
    static constexpr const char* kBuiltInApplicationIdentifier = "LumoraMobilePrint";

    // The cloud service's base address without the public directory's path
    // ("https://host[:port]"); a trailing "/" of a stored value is dropped.
    static std::string cloudBaseAddress();
    // The address of the public directory: the base address followed by "/ppl".
    static std::string publicDirectoryAddress();
    // The application's identifier at the cloud service (first field of the
    // "User-Agent" header).
    static std::string applicationIdentifier();
};

}  // namespace lumora
