/*
 * Loads key-to-text entries from a JSON file and looks texts up in them. The entries are an
 * immutable map behind a shared pointer: loading builds a new map and swaps it in under the mutex,
 * while a lookup takes a snapshot and searches it without the lock.
 */
#include "Platform/Foundation/LocalizationTable.h"

#include <nlohmann/json.hpp>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/MainBundle.h"

namespace platform {

LocalizationTable& LocalizationTable::shared() {
    // Allocated once and not destroyed, so lookups during program exit still find a table. A
    // failed first load leaves it empty.
    static LocalizationTable* table = [] {
        auto* t = new LocalizationTable();
        t->reload();
        return t;
    }();
    return *table;
}

LocalizationTable::LocalizationTable(Entries entries)
    : entries_(std::make_shared<Entries>(std::move(entries))) {}

bool LocalizationTable::loadFromFile(const std::filesystem::path& file) {
    const auto text = AtomicFile::read(file);
    if (!text) return false;
    const auto root = nlohmann::json::parse(*text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return false;
    auto entries = std::make_shared<Entries>();
    for (const auto& [key, value] : root.items()) {
        if (value.is_string()) entries->emplace(key, value.get<std::string>());
    }
    // Reading and parsing are done by now, so lookups wait only for the swap; those already
    // running finish on the old map.
    std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
    return true;
}

bool LocalizationTable::reload() {
    return loadFromFile(MainBundle::resourcesFolder() / "Localizable.json");
}

std::shared_ptr<const LocalizationTable::Entries> LocalizationTable::snapshot() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::string LocalizationTable::localizedString(std::string_view key) const {
    return localizedString(key, {});
}

std::string LocalizationTable::localizedString(std::string_view key, std::string_view value) const {
    // The named snapshot keeps the map alive while the iterator points into it, even if a reload
    // replaces the table meanwhile.
    const auto entries = snapshot();
    if (const auto it = entries->find(key); it != entries->end()) return it->second;
    return std::string(value.empty() ? key : value);
}

bool LocalizationTable::contains(std::string_view key) const {
    const auto entries = snapshot();
    return entries->find(key) != entries->end();
}

std::string localizedString(std::string_view key) {
    return LocalizationTable::shared().localizedString(key);
}

}  // namespace platform
