#pragma once

#include <string>

#include "Platform/CloudStorage/Box/BoxItem.h"

namespace lumora {

// Where the Box browser stands: the open folder (nothing: the root, "0")
// and the way back up. Going up rebuilds the parent from the open folder's
// path collection as the service reported it, so it works at any depth
// whatever road led there. Main thread.
class BoxFolderTrail {
public:
    static constexpr const char* kRootFolderId = "0";

    // A folder, or nothing for the root.
    void open(platform::BoxItemPtr folder) { folder_ = std::move(folder); }
    // Opens the folder above (the root stays the root).
    void goUp();
    const platform::BoxItemPtr& folder() const { return folder_; }
    bool atRoot() const { return !folder_ || folder_->id == kRootFolderId; }
    // The id the listing of the open folder asks for.
    std::string folderId() const { return folder_ ? folder_->id : std::string(kRootFolderId); }

    // "0/123/456" for item 456 inside folder 123 of the root.
    static std::string pathOf(const platform::BoxItem& item);

private:
    platform::BoxItemPtr folder_;
};

}  // namespace lumora
