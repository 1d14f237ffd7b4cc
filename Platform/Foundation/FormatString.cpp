/*
 * Expands printf-style placeholders against a list of typed arguments. The main loop copies
 * literal text, has each placeholder parsed into a Directive, fetches star values and the
 * argument, then picks a formatter by conversion and by the type the argument really has. Text and
 * integers are laid out here and share pad(), while real numbers are handed to fmt with a
 * translated specification. Nothing is read from the argument list without an index check, so a
 * format that asks for too much only loses output.
 */
#include "Platform/Foundation/FormatString.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "Platform/Foundation/Utf8.h"

namespace platform {

namespace {

// One parsed placeholder.
struct Directive {
    bool left = false;   // '-'
    bool plus = false;   // '+'
    bool space = false;  // ' '
    bool alt = false;    // '#'
    bool zero = false;   // '0'
    int width = 0;
    // Unset differs from 0: "%f" without a precision shows six decimals, "%.0f" shows none.
    std::optional<int> precision;
    enum class Length { None, Char, Short, Long } length = Length::None;
    char conversion = 0;
};

constexpr int kMaxWidth = 4096;  // bounds the padding a broken format string can ask for

// Byte length of the first `chars` UTF-8 characters of `s`.
std::size_t utf8Prefix(std::string_view s, std::size_t chars) {
    std::size_t i = 0;
    while (i < s.size() && chars > 0) {
        // Steps over a lead byte, then over its continuation bytes (10xxxxxx), so a cut never
        // lands inside a character.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --chars;
    }
    return i;
}

std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    // Counts the bytes that are not continuation bytes: "é" has two bytes and counts once.
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

void pad(std::string& out, std::string_view body, const Directive& directive) {
    const std::size_t length = utf8Length(body);
    const std::size_t width = static_cast<std::size_t>(directive.width);
    // The comparison comes first because the subtraction is unsigned and would wrap for a body
    // wider than the field.
    const std::size_t fill = width > length ? width - length : 0;
    if (!directive.left) out.append(fill, ' ');
    out += body;
    if (directive.left) out.append(fill, ' ');
}

std::string textOf(const FormatArg::Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else {
                return fmt::format("{}", v);
            }
        },
        value);
}

void formatText(std::string& out, const FormatArg::Value& value, const Directive& directive) {
    std::string text = textOf(value);
    // For text the precision is a maximum in characters, not bytes: "%.2@" of "héllo" keeps "hé",
    // which is three bytes.
    if (directive.precision && *directive.precision >= 0)
        text.resize(utf8Prefix(text, static_cast<std::size_t>(*directive.precision)));
    pad(out, text, directive);
}

// printf's integer rules, which fmt does not share (precision as a minimum
// digit count, "%.0d" of 0 printing nothing, unsigned views of negatives).
void formatInteger(std::string& out, const FormatArg::Value& value, const Directive& directive) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    const bool isSigned = directive.conversion == 'd' || directive.conversion == 'i';
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        if (isSigned) {
            negative = *i < 0;
            // Negating in unsigned arithmetic also works for the smallest 64-bit integer, whose
            // positive counterpart does not fit the signed type.
            magnitude = negative ? ~static_cast<std::uint64_t>(*i) + 1 : static_cast<std::uint64_t>(*i);
        } else {
            magnitude = static_cast<std::uint64_t>(*i);
        }
    } else if (const auto* u = std::get_if<std::uint64_t>(&value)) {
        magnitude = *u;
    } else if (const auto* d = std::get_if<double>(&value)) {
        const double t = std::trunc(*d);
        // The bound lies just under 2^63, so the cast below is always defined. NaN, infinities and
        // larger numbers keep the magnitude 0.
        if (std::isfinite(t) && std::fabs(t) < 9.2e18) {
            negative = isSigned && t < 0;
            const auto n = static_cast<std::int64_t>(t);
            magnitude = negative ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
        }
    }
    if (!isSigned) {
        // Without a length modifier the argument is a C int, so a negative
        // number shows as its 32-bit (or narrower) two's complement.
        switch (directive.length) {
            case Directive::Length::Char:
                magnitude &= 0xFFu;
                break;
            case Directive::Length::Short:
                magnitude &= 0xFFFFu;
                break;
            case Directive::Length::None:
                magnitude &= 0xFFFFFFFFu;
                break;
            case Directive::Length::Long:
                break;
        }
    }

    std::string digits;
    switch (directive.conversion) {
        case 'x':
            digits = fmt::format("{:x}", magnitude);
            break;
        case 'X':
            digits = fmt::format("{:X}", magnitude);
            break;
        case 'o':
            digits = fmt::format("{:o}", magnitude);
            break;
        default:
            digits = fmt::format("{}", magnitude);
            break;
    }
    if (directive.precision) {
        if (*directive.precision == 0 && magnitude == 0) digits.clear();
        // Precision is a minimum digit count: "%.5d" of 42 gives "00042". It is never negative
        // here, because the parser reads only digits and a negative star value is dropped.
        const auto p = static_cast<std::size_t>(std::min(*directive.precision, kMaxWidth));
        if (digits.size() < p) digits.insert(0, p - digits.size(), '0');
    }
    // The sign or hex prefix stays apart from the digits so that zero padding can go between them.
    std::string prefix;
    if (isSigned) {
        if (negative)
            prefix = "-";
        else if (directive.plus)
            prefix = "+";
        else if (directive.space)
            prefix = " ";
    }
    if (directive.alt) {
        // '#' makes an octal number start with 0, also a zero whose digits
        // "%.0o" dropped; the hex prefix goes only before a number not zero.
        if (directive.conversion == 'o') {
            // "%#o" of 8 turns "10" into "010"; digits that a precision already made start with 0
            // stay as they are.
            if (digits.empty() || digits.front() != '0') digits.insert(0, "0");
        } else if (magnitude != 0 && directive.conversion == 'x') {
            prefix = "0x";
        } else if (magnitude != 0 && directive.conversion == 'X') {
            prefix = "0X";
        }
    }
    // As in C, '0' gives way to '-' and to a precision. "%05d" of -42 has one sign and two digits,
    // so two zeros go in and give "-0042"; pad() then finds the width filled.
    if (directive.zero && !directive.left && !directive.precision) {
        const auto length = prefix.size() + digits.size();
        const auto width = static_cast<std::size_t>(directive.width);
        if (width > length) digits.insert(0, width - length, '0');
    }
    pad(out, prefix + digits, directive);
}

void formatReal(std::string& out, double x, const Directive& directive) {
    // fmt's grammar: [align][sign]["#"]["0"][width]["." precision][type];
    // numbers align right by default, as in printf.
    std::string f = "{:";
    // The pieces must be appended in the order of that grammar: "%-+8.2f" becomes "{:<+8.2f}".
    if (directive.left) f += '<';
    if (directive.plus)
        f += '+';
    else if (directive.space)
        f += ' ';
    if (directive.alt) f += '#';
    if (directive.width > 0) {
        // printf pads infinities and NaN with spaces even under '0'.
        if (directive.zero && !directive.left && std::isfinite(x)) f += '0';
        f += std::to_string(directive.width);
    }
    // printf's default precision for f, e and g is 6.
    f += "." + std::to_string(directive.precision ? std::min(*directive.precision, 100) : 6);
    f += directive.conversion;
    f += '}';
    // The specification is put together at run time, so fmt::runtime is needed to pass it where
    // fmt expects a compile-time string.
    out += fmt::format(fmt::runtime(f), x);
}

std::uint32_t codePointOf(const FormatArg::Value& value) {
    // Whole numbers outside 0...0x10FFFF, and real numbers, turn into U+FFFD, the replacement
    // character.
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i >= 0 && *i <= 0x10FFFF ? static_cast<std::uint32_t>(*i) : 0xFFFD;
    if (const auto* u = std::get_if<std::uint64_t>(&value))
        return *u <= 0x10FFFF ? static_cast<std::uint32_t>(*u) : 0xFFFD;
    return 0xFFFD;
}

// Parses the placeholder starting after '%' at `pos`; on success `pos` ends
// after the conversion character. `position` receives an explicit "n$".
bool parseDirective(std::string_view format, std::size_t& pos, Directive& directive,
                    std::optional<std::size_t>& position, bool& starWidth, bool& starPrecision) {
    auto readNumber = [&](std::size_t& p) {
        int n = 0;
        while (p < format.size() && format[p] >= '0' && format[p] <= '9') {
            // Capping after each digit keeps n from overflowing while every digit is still
            // consumed: "99999" goes 9, 99, 999, 4096, 4096.
            n = std::min(n * 10 + (format[p] - '0'), kMaxWidth);
            ++p;
        }
        return n;
    };
    std::size_t p = pos;
    // "n$" is told apart from a width by the dollar after the digits.
    if (p < format.size() && format[p] >= '1' && format[p] <= '9') {
        // Looks ahead with a copy. In "%12d" no dollar follows, so p stays before the 12 and the
        // digits are read again as the width. A leading 0 never gets here, since it is a flag.
        std::size_t q = p;
        const int n = readNumber(q);
        if (q < format.size() && format[q] == '$') {
            // Positions count from 1 in the format and from 0 in the list: "%2$@" stores 1.
            position = static_cast<std::size_t>(n - 1);
            p = q + 1;
        }
    }
    // Flags may come in any order and repeat. The apostrophe, POSIX's grouping flag, is accepted
    // without effect.
    for (; p < format.size(); ++p) {
        const char c = format[p];
        if (c == '-')
            directive.left = true;
        else if (c == '+')
            directive.plus = true;
        else if (c == ' ')
            directive.space = true;
        else if (c == '#')
            directive.alt = true;
        else if (c == '0')
            directive.zero = true;
        else if (c == '\'')
            continue;
        else
            break;
    }
    if (p < format.size() && format[p] == '*') {
        // Only noted here; the caller owns the arguments and fetches the number.
        starWidth = true;
        ++p;
    } else {
        directive.width = readNumber(p);
    }
    if (p < format.size() && format[p] == '.') {
        ++p;
        if (p < format.size() && format[p] == '*') {
            starPrecision = true;
            ++p;
        } else {
            // A dot without digits means precision 0, as in C.
            directive.precision = readNumber(p);
        }
    }
    while (p < format.size()) {
        const char c = format[p];
        if (c == 'h') {
            // The first h sets Short and a second one makes it Char.
            directive.length = directive.length == Directive::Length::Short ? Directive::Length::Char
                                                                            : Directive::Length::Short;
        } else if (c == 'l' || c == 'q' || c == 'L' || c == 'z' || c == 'j' || c == 't') {
            directive.length = Directive::Length::Long;
        } else {
            break;
        }
        ++p;
    }
    // Both failure returns leave pos unmoved, though directive may be partly filled; the caller
    // starts each placeholder with a fresh one.
    if (p >= format.size()) return false;
    directive.conversion = format[p];
    static constexpr std::string_view kKnown = "@sSdiuxXocCfFeEgG%";
    if (kKnown.find(directive.conversion) == std::string_view::npos) return false;
    pos = p + 1;
    return true;
}

}  // namespace

std::string formatStringWithArguments(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t next = 0;  // the next argument for placeholders without "n$"
    // An explicit position does not advance the running index, so "%2$@ %@" writes the second
    // argument and then the first. An index past the end gives null.
    auto take = [&](std::optional<std::size_t> position) -> const FormatArg::Value* {
        const std::size_t index = position ? *position : next++;
        return index < args.size() ? &args[index].value() : nullptr;
    };
    // A missing, text or real argument for a star counts as 0. Clamping before the cast keeps the
    // value within int, also for the std::abs below.
    auto asInt = [](const FormatArg::Value* v) -> int {
        if (v == nullptr) return 0;
        if (const auto* i = std::get_if<std::int64_t>(v))
            return static_cast<int>(std::clamp<std::int64_t>(*i, -kMaxWidth, kMaxWidth));
        if (const auto* u = std::get_if<std::uint64_t>(v))
            return static_cast<int>(std::min<std::uint64_t>(*u, kMaxWidth));
        return 0;
    };

    std::size_t i = 0;
    while (i < format.size()) {
        const std::size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            out += format.substr(i);
            break;
        }
        out += format.substr(i, percent - i);
        std::size_t pos = percent + 1;
        Directive directive;
        std::optional<std::size_t> position;
        bool starWidth = false;
        bool starPrecision = false;
        if (!parseDirective(format, pos, directive, position, starWidth, starPrecision)) {
            // Unknown or unfinished: write the '%' and go on after it.
            out += '%';
            // Only the '%' is consumed, so the characters after it are scanned as ordinary text:
            // "%k%d" writes "%k" and still formats the number.
            i = percent + 1;
            continue;
        }
        i = pos;
        // Handled before the stars and the value, so "%%" uses up no argument.
        if (directive.conversion == '%') {
            out += '%';
            continue;
        }
        // Arguments are taken in C's order: width, precision, value. "%*.*f" with 8, 2 and 3.14159
        // gives four spaces and "3.14".
        if (starWidth) {
            const int w = asInt(take(std::nullopt));
            // A negative star width acts as the '-' flag: -6 means left-aligned in 6 columns.
            if (w < 0) directive.left = true;
            directive.width = std::abs(w);
        }
        if (starPrecision) {
            const int prec = asInt(take(std::nullopt));
            // A negative star precision counts as none given, as in C, so a real number falls back
            // to 6.
            if (prec >= 0) directive.precision = prec;
        }
        const FormatArg::Value* value = take(position);
        // Without an argument the placeholder vanishes, its padding included; the text around it
        // stays.
        if (value == nullptr) continue;

        switch (directive.conversion) {
            case '@':
            case 's':
            case 'S':
                formatText(out, *value, directive);
                break;
            case 'c':
            case 'C':
                if (std::holds_alternative<std::string>(*value)) {
                    formatText(out, *value, directive);
                } else {
                    // Encoded first, then padded, so the width counts one character however many
                    // bytes it takes.
                    std::string ch;
                    appendUtf8(ch, codePointOf(*value));
                    pad(out, ch, directive);
                }
                break;
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                // Text under a numeric conversion keeps its width, and a precision cuts it instead
                // of adding zeros.
                if (std::holds_alternative<std::string>(*value))
                    formatText(out, *value, directive);
                else
                    formatInteger(out, *value, directive);
                break;
            // What remains of the accepted conversions is f, F, e, E, g and G. Whole numbers are
            // widened to double, so "%.1f" of 3 gives "3.0"; beyond 2^53 they may be rounded.
            default: {
                if (std::holds_alternative<std::string>(*value)) {
                    formatText(out, *value, directive);
                    break;
                }
                double x = 0;
                if (const auto* d = std::get_if<double>(value))
                    x = *d;
                else if (const auto* n = std::get_if<std::int64_t>(value))
                    x = static_cast<double>(*n);
                else if (const auto* u = std::get_if<std::uint64_t>(value))
                    x = static_cast<double>(*u);
                formatReal(out, x, directive);
                break;
            }
        }
    }
    return out;
}

}  // namespace platform
