#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Platform/Foundation/FormatString.h"

namespace platform {

// The localisation table: every visible text is looked up here by key.
//
// The table is the file "Localizable.json" of the resources folder (see
// MainBundle): one JSON object whose members map a key to its text, for
// example {"notification13": "The job was sent.", "Please wait": "Please wait"}.
// Members whose value is not a string are ignored.
//
// Lookups pass an empty default, and with an empty default a key that the
// table lacks stands for itself: localizedString("Your printouts") is
// "Your printouts" whether or not the table lists it, so keys that are English
// phrases need no entry, and a missing code key shows as the code rather than
// as a blank label. A missing or unreadable file gives an empty table.
class LocalizationTable {
public:
    // The table of the resources folder, read on first use.
    static LocalizationTable& shared();

    LocalizationTable() = default;
    explicit LocalizationTable(std::map<std::string, std::string, std::less<>> entries);

    // Reads the table from a file; false (and the table left as it was) when
    // the file cannot be read or is not a JSON object.
    bool loadFromFile(const std::filesystem::path& file);
    // Reads "Localizable.json" of the current resources folder again.
    bool reload();

    // The text of the key, or the key itself when the table lacks it.
    std::string localizedString(std::string_view key) const;
    // As above, but a non-empty `value` is what a missing key yields.
    std::string localizedString(std::string_view key, std::string_view value) const;
    bool contains(std::string_view key) const;

private:
    using Entries = std::map<std::string, std::string, std::less<>>;
    std::shared_ptr<const Entries> snapshot() const;

    mutable std::mutex mutex_;
    std::shared_ptr<const Entries> entries_ = std::make_shared<Entries>();
};

// Shorthands over the shared table.
std::string localizedString(std::string_view key);

template <typename... Args>
std::string localizedFormat(std::string_view key, const Args&... args) {
    return formatString(localizedString(key), args...);
}

}  // namespace platform
