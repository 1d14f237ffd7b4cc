/*
 * Keeps all items as one JSON document inside a sealed file. Find, put and remove take the
 * process-wide mutex and load the whole file into a map; a change then alters the map and writes
 * the whole document back. The lock must span both the load and the save, or of two overlapping
 * changes the later save would wipe out the earlier one. A failed load ends the operation before
 * anything is written, which is what keeps an unreadable file from being replaced.
 */
#include "Platform/Security/KeychainItemStore.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <span>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Security/SecureStoreFile.h"

namespace platform {

namespace {

using Json = nlohmann::json;
using ItemMap = std::map<std::string, KeychainItem>;

// Written into the document on save and required on load. Raising it without also accepting the
// old number would make existing files unreadable.
constexpr int kFormatVersion = 1;

// One mutex serves all store objects, since several may point at the same file. It is not
// recursive, so the helpers that run under it must not lock it again.
std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}

// Lenient about attributes: one that is missing or not text becomes empty, and the access group
// stays unset. A value that is not an object gives no item.
std::optional<KeychainItem> itemFromJson(const std::string& identifier, const Json& j) {
    if (!j.is_object()) return std::nullopt;
    KeychainItem item;
    item.identifier = identifier;
    const auto text = [&j](const char* key) -> std::optional<std::string> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    if (const auto group = text("accessGroup")) item.accessGroup = *group;
    item.account = text("account").value_or("");
    item.label = text("label").value_or("");
    item.description = text("description").value_or("");
    item.service = text("service").value_or("");
    const auto data = text("data");
    // Absent data counts as an empty secret, but text that does not decode voids the item, so a
    // damaged secret is not taken for an empty one.
    const auto bytes = data ? Base64::decode(*data) : std::optional<Data>(Data{});
    if (!bytes) return std::nullopt;
    item.valueData = *bytes;
    return item;
}

Json itemToJson(const KeychainItem& item) {
    // An unset group is written as null, which itemFromJson reads back as unset because null is
    // not a string. An empty group stays distinct from it.
    return Json{{"accessGroup", item.accessGroup ? Json(*item.accessGroup) : Json(nullptr)},
                {"account", item.account},
                {"label", item.label},
                {"description", item.description},
                {"service", item.service},
                {"data", Base64::encode(std::span<const std::uint8_t>(item.valueData))}};
}

// The items in the file; nothing (with the reason) when the file exists but
// cannot be read as ours. A missing file holds no items.
std::optional<ItemMap> loadItems(const SecureStoreFile& file, Error* error) {
    const auto result = file.read();
    if (result.status == SecureStoreFile::ReadStatus::Missing) return ItemMap{};
    if (result.status == SecureStoreFile::ReadStatus::Unreadable) {
        if (error != nullptr && result.error) *error = *result.error;
        return std::nullopt;
    }
    // The last argument turns parse exceptions off; malformed text gives a discarded value
    // instead, which the next line tests.
    const Json document = Json::parse(result.bytes.begin(), result.bytes.end(), nullptr, false);
    const bool isObject = !document.is_discarded() && document.is_object();
    const auto version = isObject ? document.find("version") : document.end();
    const auto items = isObject ? document.find("items") : document.end();
    // The order matters: each iterator is compared with end() before it is dereferenced, and the
    // version must be an integer before it is compared.
    if (!isObject || version == document.end() || !version->is_number_integer() ||
        *version != kFormatVersion || items == document.end() || !items->is_object()) {
        if (error != nullptr)
            *error = Error{platform::kOSStatusErrorDomain, -26275, "The keychain file is not readable."};
        return std::nullopt;
    }
    ItemMap map;
    for (const auto& [identifier, value] : items->items()) {
        if (auto item = itemFromJson(identifier, value)) map.emplace(identifier, std::move(*item));
    }
    return map;
}

std::optional<Error> saveItems(const SecureStoreFile& file, const ItemMap& items) {
    Json all = Json::object();
    for (const auto& [identifier, item] : items) all[identifier] = itemToJson(item);
    const Json document{{"version", kFormatVersion}, {"items", std::move(all)}};
    // The folder may not exist before the first save, so it is made before the file is written.
    if (auto folderError = FileManagerPaths::createPrivateDirectory(file.file().parent_path()))
        return folderError;
    // The replace handler puts U+FFFD in place of invalid UTF-8 in an attribute, where dump would
    // otherwise throw. Secrets are not touched by this, being Base64 text by then.
    return file.write(dataFromString(document.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

}  // namespace

std::filesystem::path KeychainItemStore::defaultFile() {
    return FileManagerPaths::dataRoot() / "Keychain" / "generic-passwords";
}

KeychainItemStore::KeychainItemStore(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}

std::filesystem::path KeychainItemStore::path() const {
    return file_ ? *file_ : defaultFile();
}

// An absent item and a failed load both give nothing, but only the failed load writes to error. A
// caller that needs the difference must pass in a fresh Error.
std::optional<KeychainItem> KeychainItemStore::find(const std::string& identifier, Error* error) const {
    std::lock_guard lock(storeMutex());
    auto items = loadItems(SecureStoreFile(path()), error);
    if (!items) return std::nullopt;
    const auto it = items->find(identifier);
    if (it == items->end()) return std::nullopt;
    return std::move(it->second);
}

std::optional<Error> KeychainItemStore::put(const KeychainItem& item) const {
    std::lock_guard lock(storeMutex());
    const SecureStoreFile file(path());
    Error error;
    auto items = loadItems(file, &error);
    if (!items) return error;
    (*items)[item.identifier] = item;
    return saveItems(file, *items);
}

std::optional<Error> KeychainItemStore::remove(const std::string& identifier) const {
    std::lock_guard lock(storeMutex());
    const SecureStoreFile file(path());
    Error error;
    auto items = loadItems(file, &error);
    if (!items) return error;
    // When nothing was erased there is nothing to save, so the file is neither created nor
    // rewritten.
    if (items->erase(identifier) == 0) return std::nullopt;
    return saveItems(file, *items);
}

}  // namespace platform
