#include "Sources/CloudStorage/Box/BoxFolderTrail.h"

#include <utility>
#include <vector>

namespace lumora {

namespace {

using platform::BoxItem;
using platform::BoxItemPtr;

// The folder holding `item` as the service reported it, with its own
// ancestry rebuilt from the item's path collection. Nothing for an item of
// the root.
BoxItemPtr parentOf(const BoxItem& item) {
    if (item.pathCollection.empty()) {
        if (!item.parent) return nullptr;
        auto parent = std::make_shared<BoxItem>(*item.parent);
        parent->kind = platform::BoxItemKind::Folder;
        return parent;
    }
    BoxItemPtr above;
    std::vector<std::pair<std::string, std::string>> trail;
    for (const auto& [id, name] : item.pathCollection) {
        auto folder = std::make_shared<BoxItem>();
        folder->id = id;
        folder->name = name;
        folder->kind = platform::BoxItemKind::Folder;
        folder->parent = above;
        folder->pathCollection = trail;
        trail.emplace_back(id, name);
        above = folder;
    }
    return above;
}

}  // namespace

void BoxFolderTrail::goUp() {
    folder_ = folder_ ? parentOf(*folder_) : nullptr;
}

std::string BoxFolderTrail::pathOf(const BoxItem& item) {
    std::string path;
    for (const auto& folder : item.pathCollection) path += folder.first + "/";
    return path + item.id;
}

}  // namespace lumora
