#pragma once

#include <string>

#include "Platform/Foundation/Locale.h"

namespace platform {

// Numbers as a locale writes them (ICU underneath).
class NumberFormatter {
public:
    NumberFormatter() = delete;

    // The decimal style of the locale: its decimal mark and its grouping
    // ("1,234.5" in en_US, "1.234,5" in de_DE), rounded half to even to at
    // most `maximumFractionDigits` digits, with no trailing zeros.
    static std::string decimalString(double value, const Locale& locale, int maximumFractionDigits);
};

}  // namespace platform
