#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"

namespace platform {

using StringList = std::vector<std::string>;

// One stored preference. The alternatives keep their type across a save and
// a load: an integer stays an integer, 1.0 stays a double.
using DefaultsValue = std::variant<std::string, bool, std::int64_t, double, Data, StringList>;

// The application's preferences ("FirstRun", "privacyTermsAccept",
// "metricSystem", ...): a typed key-value store kept in one JSON file.
//
// Every change is written through at once, atomically (see AtomicFile), so a
// crash never loses more than the change being made and never leaves a
// damaged file. A file that cannot be read as ours is set aside under the
// suffix ".corrupt" and the store starts empty. All operations may be called
// from any thread.
//
// The typed getters convert the way the platform's defaults do: a missing
// key reads false, 0, 0.0 or nothing; boolForKey of a text is true when it
// starts with Y, y, T, t or a non-zero digit; integerForKey of a text reads
// its leading decimal number.
class UserDefaults {
public:
    // The store under Library ("Library/Preferences/UserDefaults.json" of the
    // current data root), created on first use.
    static UserDefaults& standardUserDefaults();
    // Tests that change the data root drop the shared store so the next
    // standardUserDefaults() opens the file under the new root. References
    // obtained before stay valid but are no longer the shared store.
    static void resetStandardUserDefaults();

    explicit UserDefaults(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    std::optional<DefaultsValue> objectForKey(std::string_view key) const;
    bool hasKey(std::string_view key) const { return objectForKey(key).has_value(); }
    std::optional<std::string> stringForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::optional<Data> dataForKey(std::string_view key) const;
    std::optional<StringList> stringArrayForKey(std::string_view key) const;

    // Each setter stores the value and writes the file; the write's failure
    // comes back (the value stays set in memory for this run).
    std::optional<Error> setObject(std::string_view key, DefaultsValue value);
    std::optional<Error> setString(std::string_view key, std::string value) {
        return setObject(key, std::move(value));
    }
    std::optional<Error> setBool(std::string_view key, bool value) { return setObject(key, value); }
    std::optional<Error> setInteger(std::string_view key, std::int64_t value) {
        return setObject(key, value);
    }
    std::optional<Error> setDouble(std::string_view key, double value) { return setObject(key, value); }
    std::optional<Error> setData(std::string_view key, Data value) {
        return setObject(key, std::move(value));
    }
    std::optional<Error> setStringArray(std::string_view key, StringList value) {
        return setObject(key, std::move(value));
    }
    std::optional<Error> removeObjectForKey(std::string_view key);

    // Writes the current values again (after an earlier write failed).
    std::optional<Error> synchronize();

    // Every key, for settings screens and tests.
    std::vector<std::string> allKeys() const;

    // The file's text for a set of values, and back; exposed for tests.
    static std::string serialize(const std::map<std::string, DefaultsValue, std::less<>>& values);
    static std::optional<std::map<std::string, DefaultsValue, std::less<>>> deserialize(
        std::string_view text);

private:
    std::optional<Error> writeLocked();

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue, std::less<>> values_;
};

}  // namespace platform
