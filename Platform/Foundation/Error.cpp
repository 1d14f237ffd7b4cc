/*
 * Joins an Error's three fields into one line, like "NSPOSIXErrorDomain (2): No such file".
 */
#include "Platform/Foundation/Error.h"

#include <fmt/format.h>

namespace platform {

std::string describeError(const Error& error) {
    return fmt::format("{} ({}): {}", error.domain, error.code, error.description);
}

}  // namespace platform
