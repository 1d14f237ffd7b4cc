#pragma once

#include <string>

namespace lumora {

// Number texts of the screens, and new identifiers. Numbers follow the
// current locale (platform::Locale::currentLocale()).
class NumberHelper {
public:
    NumberHelper() = delete;

    // A distance in metres as the user reads it: metres or kilometres when
    // the user default "metricSystem" is YES, else feet or miles; from 999
    // kilometres or miles on, "999+ km" or "999+ mi".
    static std::string stringWithDistance(double distance);
    // The number in the decimal style of the current locale (its grouping),
    // with at most one fraction digit.
    static std::string stringWithDouble(double value);
    // A size in bytes as "512 bytes", "1.5 KB", "2.0 MB" or "3.1 GB"; each
    // step to the next unit is taken from 1023 of the smaller one.
    static std::string stringFromFileSize(float size);

    // A new UUID in its 36-character upper-case text form.
    static std::string GetUUID();
};

}  // namespace lumora
