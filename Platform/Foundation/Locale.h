#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A user locale: the identifier ("en_US", "de_DE", "fr_CH") that number and
// date formatting and display names follow.
//
// The current locale is, in this order: the identifier given to
// setCurrentLocaleIdentifier() (tests, and a shell that lets the user
// choose), then the POSIX environment LC_ALL, LC_NUMERIC, LANG (the first
// that is set and not empty). A POSIX value is reduced to language and
// region ("de_DE.UTF-8@euro" is "de_DE"); "C", "POSIX", an unset environment
// and a value that is no locale name read as "en_US", the platform's own
// default.
class Locale {
public:
    explicit Locale(std::string identifier);

    const std::string& identifier() const { return identifier_; }

    static Locale currentLocale();
    static void setCurrentLocaleIdentifier(std::optional<std::string> identifier);

    // The locale identifier that a POSIX locale value names; nothing for
    // "C", "POSIX", "" and anything that is not a locale name.
    static std::optional<std::string> identifierFromPosix(std::string_view value);

    // The display name of a locale identifier in this locale's language
    // ("de_DE" in "en_US": "German (Germany)"; in "de_DE": "Deutsch
    // (Deutschland)").
    std::string displayNameForIdentifier(std::string_view identifier) const;

    // Whether the locale measures in metres (false for the United States,
    // Liberia and Myanmar).
    bool usesMetricSystem() const;

    friend bool operator==(const Locale&, const Locale&) = default;

private:
    std::string identifier_;
};

// Sets the current locale for a scope (a test); afterwards the environment
// decides again.
class ScopedCurrentLocale {
public:
    explicit ScopedCurrentLocale(std::string identifier) {
        Locale::setCurrentLocaleIdentifier(std::move(identifier));
    }
    ~ScopedCurrentLocale() { Locale::setCurrentLocaleIdentifier(std::nullopt); }
    ScopedCurrentLocale(const ScopedCurrentLocale&) = delete;
    ScopedCurrentLocale& operator=(const ScopedCurrentLocale&) = delete;
};

}  // namespace platform
