#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class BoxItemKind { File, Folder, WebLink };

// One entry of a Box folder as the service reported it.
struct BoxItem {
    std::string id{};
    BoxItemKind kind = BoxItemKind::File;
    std::string name{};
    std::int64_t size = 0;                    // bytes; files
    std::int64_t modifiedAt = 0;              // seconds since the Unix epoch; 0: not given
    std::shared_ptr<const BoxItem> parent{};  // the folder holding it; null for the root
    // The folders from the root down to the item's parent, each with its id
    // and name.
    std::vector<std::pair<std::string, std::string>> pathCollection{};

    bool isFolder() const { return kind == BoxItemKind::Folder; }
    bool isFile() const { return kind == BoxItemKind::File; }
};

using BoxItemPtr = std::shared_ptr<const BoxItem>;

}  // namespace platform
