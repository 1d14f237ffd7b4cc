#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.h"

namespace platform {

// What the application reads of a Dropbox item. Records are shared and never
// changed once made: a report hands the same record to every reader.
struct DropboxMetadata {
    std::string filename{};
    // The path as the service spells it for display ("/Photos/a.jpg"); the
    // root is "/".
    std::string path{};
    bool isDirectory = false;
    WallTime lastModifiedDate{};
    std::int64_t totalBytes = 0;
    // The size as a text ("2.4 MB"), as the first version of the service
    // gave it.
    std::string humanReadableSize{};
    bool thumbnailExists = false;
    // A folder's children in the order the service listed them.
    std::vector<std::shared_ptr<const DropboxMetadata>> contents{};
};

using DropboxMetadataPtr = std::shared_ptr<const DropboxMetadata>;

// "0 bytes", "512 bytes", "1.5 KB", "2.4 MB", "1.1 GB".
std::string dropboxHumanReadableSize(std::int64_t bytes);
// Whether the service makes thumbnails of a file of that name: the image
// kinds, by extension, without regard to case.
bool dropboxCanThumbnail(const std::string& filename);

}  // namespace platform
