#pragma once

#include <optional>
#include <string_view>

#include "Platform/Foundation/Data.h"

namespace platform {

// Message digests of the platform (OpenSSL's EVP interface underneath).
class Digest {
public:
    Digest() = delete;

    // The 16 bytes of MD5; nothing when the crypto library refuses the
    // algorithm (a FIPS-only provider, for instance).
    static std::optional<Data> md5(std::string_view bytes);
};

}  // namespace platform
