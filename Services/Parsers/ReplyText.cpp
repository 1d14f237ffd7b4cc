/*
 * Reads reply texts leniently, so malformed input becomes a default value instead of an error.
 * number() trims and parses, integer() cuts its result to a whole number, and smallInteger()
 * narrows that again, so text without a number comes out as 0 from all three. URL and date texts
 * are passed on to StringHelper.
 */
#include "Services/Parsers/ReplyText.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "Services/Helpers/StringHelper.h"

namespace lumora {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

double ReplyText::number(std::string_view text) {
    // Kept in a named string because `rest` is a view into it and is read until the parse ends.
    const std::string trimmed = StringHelper::stringByTrimmingWhiteSpaces(text);
    std::string_view rest(trimmed);
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts '-' but not '+'. Text such as "+-5"
    // leaves "-5", which fails the check below and reads 0.
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" and a second sign; a reply
    // number starts with a digit or a decimal point followed by a digit.
    const bool startsWithNumber =
        !rest.empty() &&
        (isDigit(rest.front()) || (rest.front() == '.' && rest.size() > 1 && isDigit(rest[1])));
    if (!startsWithNumber) {
        return 0.0;
    }
    double value = 0.0;
    const auto result =
        std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    // A number too large for a double, such as "1e999", is reported through ec and reads 0.
    if (result.ec != std::errc() || !std::isfinite(value)) {
        return 0.0;
    }
    return negative ? -value : value;
}

std::int64_t ReplyText::integer(std::string_view text) {
    const double value = std::trunc(number(text));
    // Held inside the range before the conversion, which is undefined
    // behaviour outside it.
    constexpr double kLimit = 9.2e18;
    // The limit lies a little under 2^63 (about 9.223e18), so "1e19" gives 9200000000000000000.
    if (value >= kLimit) {
        return static_cast<std::int64_t>(kLimit);
    }
    if (value <= -kLimit) {
        return -static_cast<std::int64_t>(kLimit);
    }
    return static_cast<std::int64_t>(value);
}

int ReplyText::smallInteger(std::string_view text) {
    const std::int64_t value = integer(text);
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

std::optional<std::string> ReplyText::urlDecoded(std::string_view value) {
    return StringHelper::stringFromUrlDecode(value);
}

std::optional<platform::WallTime> ReplyText::millisecondTime(const std::optional<std::string_view>& value) {
    return StringHelper::dateFromJavaTimestampString(value);
}

}  // namespace lumora
