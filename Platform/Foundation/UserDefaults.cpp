/*
 * Keeps typed settings in memory and mirrors them to one JSON file. Construction loads the file;
 * after that, reads are answered from the map, and a change updates the map and then rewrites the
 * whole file while the store's mutex is held. The typed getters fetch a copy through
 * objectForKey() and convert it after the lock is released. A separate mutex guards the
 * process-wide store and the list of stores it has replaced.
 */
#include "Platform/Foundation/UserDefaults.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/Log.h"

namespace platform {

namespace {

using Json = nlohmann::json;
using ValueMap = std::map<std::string, DefaultsValue, std::less<>>;

constexpr int kFormatVersion = 1;

std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}

// Touched only with sharedMutex() held; null until the first use and again after a reset.
std::unique_ptr<UserDefaults>& sharedStore() {
    static std::unique_ptr<UserDefaults> store;
    return store;
}

// Stores replaced by resetStandardUserDefaults() stay alive until the end of
// the process, since callers may still hold references to them.
std::vector<std::unique_ptr<UserDefaults>>& retiredStores() {
    static std::vector<std::unique_ptr<UserDefaults>> retired;
    return retired;
}

// Bytes and non-finite doubles have no JSON form of their own; they are
// written as one-member objects naming their type.
Json toJson(const DefaultsValue& value) {
    // Each value must be written in a form that fromJson() maps back to the same type, since no
    // type name is stored for the plain ones.
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Data>) {
                return Json{{"data", Base64::encode(std::span<const std::uint8_t>(v))}};
            } else if constexpr (std::is_same_v<T, double>) {
                if (std::isnan(v)) return Json{{"double", "nan"}};
                if (std::isinf(v)) return Json{{"double", v > 0 ? "inf" : "-inf"}};
                // A whole double keeps its fraction mark in the dump (2.0 is written as 2.0, not
                // 2), so it is read back as a double and not as an integer.
                return Json(v);
            } else {
                return Json(v);
            }
        },
        value);
}

// The inverse of toJson(); nothing for a form that toJson() does not produce, such as null or a
// list with a non-text item.
std::optional<DefaultsValue> fromJson(const Json& j) {
    switch (j.type()) {
        case Json::value_t::string:
            return DefaultsValue(j.get<std::string>());
        case Json::value_t::boolean:
            return DefaultsValue(j.get<bool>());
        case Json::value_t::number_integer:
            return DefaultsValue(j.get<std::int64_t>());
        // The parser gives integers without a minus sign this type, so a stored 7 arrives here and
        // -7 in the case above. A number above 9223372036854775807 does not fit the signed type
        // and is refused.
        case Json::value_t::number_unsigned: {
            const auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return DefaultsValue(static_cast<std::int64_t>(u));
        }
        case Json::value_t::number_float:
            return DefaultsValue(j.get<double>());
        case Json::value_t::array: {
            StringList list;
            for (const auto& item : j) {
                if (!item.is_string()) return std::nullopt;
                list.push_back(item.get<std::string>());
            }
            return DefaultsValue(std::move(list));
        }
        case Json::value_t::object: {
            // Only the one-member wrappers for bytes and non-finite doubles are known; {"double":
            // "-inf"} becomes negative infinity, and any other word is refused.
            if (j.size() != 1) return std::nullopt;
            if (auto it = j.find("data"); it != j.end() && it->is_string()) {
                if (auto bytes = Base64::decode(it->get<std::string>()))
                    return DefaultsValue(std::move(*bytes));
                return std::nullopt;
            }
            if (auto it = j.find("double"); it != j.end() && it->is_string()) {
                const auto& word = it->get_ref<const std::string&>();
                if (word == "nan") return DefaultsValue(std::numeric_limits<double>::quiet_NaN());
                if (word == "inf") return DefaultsValue(std::numeric_limits<double>::infinity());
                if (word == "-inf") return DefaultsValue(-std::numeric_limits<double>::infinity());
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    return s;
}

// Reads the number at the start of the text and ignores what follows: " +42px" gives 42.
// from_chars takes no plus sign, so it is removed first. Text without a leading number, or with
// one too large for 64 bits, leaves n at 0.
std::int64_t leadingInteger(std::string_view s) {
    s = trimLeft(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::int64_t n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

double leadingDouble(std::string_view s) {
    s = trimLeft(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::general);
    // from_chars also accepts words such as "inf" and "nan"; those become 0 here, so text never
    // yields a non-finite number.
    return std::isfinite(d) ? d : 0.0;
}

// Skips blanks, one sign and leading zeros, then decides by the next character alone: "yes",
// "True" and "-007" are true, while "no", "000" and empty text are false.
bool textIsTrue(std::string_view s) {
    s = trimLeft(s);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    while (!s.empty() && s.front() == '0') s.remove_prefix(1);
    if (s.empty()) return false;
    const char c = s.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
    // Held through the construction, so that threads arriving together at first use get the same
    // store and the file is loaded once.
    std::lock_guard lock(sharedMutex());
    auto& store = sharedStore();
    if (!store) {
        const auto folder = FileManagerPaths::libraryDirectory() / "Preferences";
        // Without the folder every write fails and says so; reading goes on.
        if (const auto error = FileManagerPaths::createPrivateDirectory(folder)) {
            Log::warning(LogCategory::Foundation,
                         "cannot make the preferences folder: " + describeError(*error));
        }
        store = std::make_unique<UserDefaults>(folder / "UserDefaults.json");
    }
    // The reference outlives the lock; it stays valid after a reset because the store is then
    // retired, not destroyed.
    return *store;
}

void UserDefaults::resetStandardUserDefaults() {
    std::lock_guard lock(sharedMutex());
    // Moving the pointer out leaves it null, so the next standardUserDefaults() asks for the
    // library folder again and loads a new store from there. A retired store keeps writing to its
    // own file.
    if (sharedStore()) retiredStores().push_back(std::move(sharedStore()));
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    const auto text = AtomicFile::read(file_);
    // With no text to read the store starts empty, and nothing is moved aside.
    if (!text) return;
    if (auto values = deserialize(*text)) {
        values_ = std::move(*values);
        return;
    }
    // Keep the unreadable file for inspection instead of overwriting it with
    // the next change.
    std::error_code ec;
    std::filesystem::rename(file_, std::filesystem::path(file_.string() + ".corrupt"), ec);
}

std::string UserDefaults::serialize(const ValueMap& values) {
    Json root = Json::object();
    root["version"] = kFormatVersion;
    // A reference into root, so filling entries fills the document that is dumped below.
    Json& entries = root["values"] = Json::object();
    for (const auto& [key, value] : values) entries[key] = toJson(value);
    // Text that is not UTF-8 cannot be JSON; it is written with replacement
    // characters rather than making the whole write fail.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<ValueMap> UserDefaults::deserialize(std::string_view text) {
    // With exceptions turned off, a syntax error comes back as a discarded value. Nothing returned
    // from here or from the check on "values" makes the constructor move the file aside, whereas a
    // single bad entry does not.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    const auto entries = root.find("values");
    if (entries == root.end() || !entries->is_object()) return std::nullopt;
    ValueMap values;
    // An entry this version cannot read (written by a newer one) is skipped;
    // the others stay usable.
    for (const auto& [key, j] : entries->items()) {
        if (auto value = fromJson(j)) values.emplace(key, std::move(*value));
    }
    return values;
}

std::optional<DefaultsValue> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    // Returned as a copy made under the lock, so a later change on another thread cannot disturb
    // the caller.
    return it->second;
}

// Integers and booleans are turned into text (true becomes "1"); doubles, bytes and lists give
// nothing.
std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    if (!value) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&*value)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&*value)) return std::to_string(*i);
    if (const auto* b = std::get_if<bool>(&*value)) return *b ? "1" : "0";
    return std::nullopt;
}

bool UserDefaults::boolForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    if (!value) return false;
    if (const auto* b = std::get_if<bool>(&*value)) return *b;
    if (const auto* i = std::get_if<std::int64_t>(&*value)) return *i != 0;
    if (const auto* d = std::get_if<double>(&*value)) return *d != 0.0;
    if (const auto* s = std::get_if<std::string>(&*value)) return textIsTrue(*s);
    return false;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    if (!value) return 0;
    if (const auto* i = std::get_if<std::int64_t>(&*value)) return *i;
    if (const auto* b = std::get_if<bool>(&*value)) return *b ? 1 : 0;
    if (const auto* d = std::get_if<double>(&*value)) {
        // Out-of-range doubles have no integer value; converting them is undefined.
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18) return 0;
        // The cast drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2.
        return static_cast<std::int64_t>(*d);
    }
    if (const auto* s = std::get_if<std::string>(&*value)) return leadingInteger(*s);
    return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    if (!value) return 0.0;
    // A stored double is returned as it is, infinity and NaN included, unlike one read from text.
    if (const auto* d = std::get_if<double>(&*value)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&*value)) return static_cast<double>(*i);
    if (const auto* b = std::get_if<bool>(&*value)) return *b ? 1.0 : 0.0;
    if (const auto* s = std::get_if<std::string>(&*value)) return leadingDouble(*s);
    return 0.0;
}

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    if (!value) return std::nullopt;
    // No conversion is tried: text under this key gives nothing, even if it would decode as
    // Base64.
    if (const auto* d = std::get_if<Data>(&*value)) return *d;
    return std::nullopt;
}

std::optional<StringList> UserDefaults::stringArrayForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    if (!value) return std::nullopt;
    if (const auto* l = std::get_if<StringList>(&*value)) return *l;
    return std::nullopt;
}

std::optional<Error> UserDefaults::setObject(std::string_view key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    // The map changes before the write and is not rolled back, so after a returned error the new
    // value is still what readers see; only the file lags behind.
    values_.insert_or_assign(std::string(key), std::move(value));
    return writeLocked();
}

std::optional<Error> UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    // Removing an absent key is a success and leaves the file untouched.
    if (it == values_.end()) return std::nullopt;
    values_.erase(it);
    return writeLocked();
}

std::optional<Error> UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    // Writes even when nothing has changed, which also lets a caller try again after a failed
    // write.
    return writeLocked();
}

std::vector<std::string> UserDefaults::allKeys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    // The map is ordered, so the keys come out sorted.
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
}

// Called with mutex_ held, so that writes reach the disk in the order the
// changes were made.
std::optional<Error> UserDefaults::writeLocked() {
    // The mode lets only the file's owner read and write it.
    return AtomicFile::write(file_, serialize(values_), 0600);
}

}  // namespace platform
