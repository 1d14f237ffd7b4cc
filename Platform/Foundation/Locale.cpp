/*
 * Picks the locale in force and answers questions about it through ICU. currentLocale() takes the
 * override if one is set and otherwise the environment, whose values identifierFromPosix() reduces
 * to an identifier or rejects. A Locale keeps just the identifier text, and the ICU calls work
 * from it each time.
 */
#include "Platform/Foundation/Locale.h"

#include <unicode/locid.h>
#include <unicode/ulocdata.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <utility>

#include "Platform/Foundation/GuardedOverride.h"

namespace platform {
namespace {

constexpr const char* kDefaultIdentifier = "en_US";
// Longer than any real language, script, region and variant together.
constexpr std::size_t kMaxIdentifierLength = 40;

GuardedOverride<std::string>& currentOverride() {
    static GuardedOverride<std::string> identifier;
    return identifier;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

Locale::Locale(std::string identifier) : identifier_(std::move(identifier)) {}

std::optional<std::string> Locale::identifierFromPosix(std::string_view value) {
    // language[_territory][.codeset][@modifier]
    value = value.substr(0, value.find_first_of(".@"));
    // The suffix is cut off before this test, so "C.UTF-8" is recognised as "C" here.
    if (value.empty() || value == "C" || value == "POSIX" || value.size() > kMaxIdentifierLength)
        return std::nullopt;
    std::string identifier;
    std::size_t languageLength = 0;
    bool inLanguage = true;
    for (const char c : value) {
        if (c == '_' || c == '-') {
            inLanguage = false;
            identifier += '_';
            continue;
        }
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9')) return std::nullopt;
        if (inLanguage) {
            if (!isAsciiLetter(c)) return std::nullopt;
            ++languageLength;
        }
        identifier += c;
    }
    // Turns away "_US" (no language), "english" (too long) and "en_" (nothing after the
    // separator), while "pt-BR" has become "pt_BR" and passes.
    if (languageLength < 2 || languageLength > 3 || identifier.back() == '_') return std::nullopt;
    return identifier;
}

Locale Locale::currentLocale() {
    // The override is used as given, without the checks that environment values go through.
    if (auto identifier = currentOverride().get()) return Locale(std::move(*identifier));
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        // The first variable that is set decides, as for the C library: an
        // unusable value does not fall through to the next one.
        return Locale(identifierFromPosix(value).value_or(kDefaultIdentifier));
    }
    return Locale(kDefaultIdentifier);
}

void Locale::setCurrentLocaleIdentifier(std::optional<std::string> identifier) {
    currentOverride().set(std::move(identifier));
}

std::string Locale::displayNameForIdentifier(std::string_view identifier) const {
    const icu::Locale named(std::string(identifier).c_str());
    const icu::Locale language(identifier_.c_str());
    icu::UnicodeString name;
    named.getDisplayName(language, name);
    std::string out;
    name.toUTF8String(out);
    return out;
}

bool Locale::usesMetricSystem() const {
    // ICU functions return at once when the status already holds a failure, so it must start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    const UMeasurementSystem system = ulocdata_getMeasurementSystem(identifier_.c_str(), &status);
    if (U_FAILURE(status)) return true;
    // ICU has a separate value for the United Kingdom, which counts as metric here: en_GB gives
    // true.
    return system != UMS_US;
}

}  // namespace platform
