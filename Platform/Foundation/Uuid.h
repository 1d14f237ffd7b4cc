#pragma once

#include <string>

namespace platform {

// The platform's UUID generator.
class Uuid {
public:
    Uuid() = delete;

    // A new random (version 4) UUID in its 36-character text form, upper case:
    // "xxxxxxxx-xxxx-4xxx-Yxxx-xxxxxxxxxxxx".
    static std::string randomString();
};

}  // namespace platform
