/*
 * Holds typed byte items behind a mutex and reads the main resource out of a web archive. The item
 * readers return copies made under the lock, so no caller holds a reference into the list.
 * readWebArchive uses no shared state and fills its result step by step, so an early return shows
 * how far the reading came.
 */
#include "Platform/UI/Pasteboard.h"

#include <plist/plist.h>

#include <cstdint>
#include <memory>

namespace platform {

Pasteboard& Pasteboard::generalPasteboard() {
    static Pasteboard pasteboard;
    return pasteboard;
}

std::vector<std::string> Pasteboard::pasteboardTypes() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> types;
    types.reserve(items_.size());
    for (const auto& item : items_) types.push_back(item.first);
    return types;
}

std::optional<Data> Pasteboard::dataForPasteboardType(const std::string& type) const {
    std::lock_guard lock(mutex_);
    for (const auto& item : items_)
        if (item.first == type) return item.second;
    return std::nullopt;
}

void Pasteboard::addItem(std::string type, Data bytes) {
    std::lock_guard lock(mutex_);
    items_.emplace_back(std::move(type), std::move(bytes));
}

void Pasteboard::clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
}

namespace {

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

std::string stringOf(plist_t dictionary, const char* key) {
    plist_t node = plist_dict_get_item(dictionary, key);
    // A missing entry and one of another type both read as an empty string.
    if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

WebArchiveReading readWebArchive(const Data& bytes) {
    WebArchiveReading reading;
    // The size limit also keeps the length within the 32 bits the parser takes.
    if (bytes.empty() || bytes.size() > kMaxWebArchiveBytes) return reading;
    plist_t parsed = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                      &parsed);
    // Frees the whole tree on every return. The nodes looked up below belong to it and must not be
    // freed on their own.
    const std::unique_ptr<void, PlistFree> root(parsed);
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT) return reading;
    reading.isDictionary = true;
    plist_t main = plist_dict_get_item(parsed, "WebMainResource");
    if (!main || plist_get_node_type(main) != PLIST_DICT) return reading;
    WebResource resource;
    if (plist_t data = plist_dict_get_item(main, "WebResourceData");
        data && plist_get_node_type(data) == PLIST_DATA) {
        std::uint64_t length = 0;
        const char* at = plist_get_data_ptr(data, &length);
        // Copied, because the pointer leads into the tree that root frees.
        if (at) resource.data.assign(at, at + length);
    }
    resource.mimeType = stringOf(main, "WebResourceMIMEType");
    resource.textEncodingName = stringOf(main, "WebResourceTextEncodingName");
    reading.mainResource = std::move(resource);
    return reading;
}

}  // namespace platform
