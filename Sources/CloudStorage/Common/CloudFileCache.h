#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumora {

// A file of a cloud service kept on the device: where it is here and the
// service's key for it (Box's item id, Dropbox's path).
struct CachedCloudFile {
    std::string localPath;
    std::string key;
};

// The files and thumbnails a cloud browser has already brought to the
// device, kept for the life of the screen so that a file previewed, printed
// or shown again is not downloaded a second time. Keys compare without
// regard to ASCII case, as both services treat them. Main thread.
class CloudFileCache {
public:
    void keepFile(std::string localPath, std::string key);
    void keepThumbnail(std::string localPath, std::string key);
    // Where the file (thumbnail) of that key is kept; nothing when it is not,
    // and for a file, nothing when its copy is no longer there (it is then
    // brought again and kept anew).
    std::optional<std::string> file(const std::string& key) const;
    std::optional<std::string> thumbnail(const std::string& key) const;

    const std::vector<CachedCloudFile>& files() const { return files_; }
    const std::vector<CachedCloudFile>& thumbnails() const { return thumbnails_; }
    void clear();

private:
    std::vector<CachedCloudFile> files_;
    std::vector<CachedCloudFile> thumbnails_;
};

}  // namespace lumora
