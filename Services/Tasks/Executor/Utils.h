#pragma once

#include <memory>

#include "Platform/Runtime/Clock.h"

namespace lumora {

class LMDirectory;

// Small questions about directories and dates that several parts of the
// print service ask.
class Utils {
public:
    // The retail photo-order directory: its id is "wgreens" (any case) and
    // its capabilities' content delivery methods mention method "3". No for
    // nothing, for a directory without capabilities or without that text.
    static bool isMethod3Walgreens(const std::shared_ptr<LMDirectory>& directory);

    // The date moved by the device time zone's current offset from GMT, in
    // whole seconds: subtracted, respectively added.
    static platform::WallTime convertDateToGMT(platform::WallTime date);
    static platform::WallTime convertDateFromGMT(platform::WallTime date);

    // The offset of the device time zone from GMT now, in seconds (east is
    // positive).
    static long currentGmtOffsetSeconds();
};

}  // namespace lumora
