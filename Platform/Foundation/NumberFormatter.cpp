/*
 * Writes a double as decimal text in a locale's own style through ICU.
 */
#include "Platform/Foundation/NumberFormatter.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <algorithm>

namespace platform {

std::string NumberFormatter::decimalString(double value, const Locale& locale, int maximumFractionDigits) {
    namespace number = icu::number;
    UErrorCode status = U_ZERO_ERROR;
    // The clamp turns a negative digit count into 0; with 0 digits, half to even writes 2.5 as 2
    // and 3.5 as 4.
    const auto formatter =
        number::NumberFormatter::withLocale(icu::Locale(locale.identifier().c_str()))
            .precision(number::Precision::maxFraction(std::clamp(maximumFractionDigits, 0, 20)))
            .roundingMode(UNUM_ROUND_HALFEVEN);
    const number::FormattedNumber formatted = formatter.formatDouble(value, status);
    const icu::UnicodeString text = formatted.toString(status);
    std::string out;
    // ICU calls pass an earlier failure along in status, so this one check covers both.
    if (U_SUCCESS(status)) text.toUTF8String(out);
    return out;
}

}  // namespace platform
