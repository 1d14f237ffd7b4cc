#pragma once

#include <memory>
#include <string>

namespace platform {
struct DropboxMetadata;
struct BoxItem;
}  // namespace platform

namespace lumora {

// One file the user chose (or may choose) in a file list: where it is, the
// name it is listed and stored under, and, for the cloud browsers, the
// client's record of it. Two entries of the shared files are the same file
// when their sourceUrl texts are equal.
struct FileSelectedForPrint {
    // The full path of the file to copy.
    std::string sourceUrl;
    std::string fileName;
    std::shared_ptr<const platform::DropboxMetadata> dropboxItem;
    std::shared_ptr<const platform::BoxItem> boxItem;
};

}  // namespace lumora
