#include "Sources/CloudStorage/Common/CloudFileCache.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Platform/Foundation/AsciiText.h"

namespace lumora {

namespace {

std::vector<CachedCloudFile>::const_iterator entryOf(const std::vector<CachedCloudFile>& cache,
                                                     const std::string& key) {
    const auto wanted = platform::asciiLowercased(key);
    return std::find_if(cache.begin(), cache.end(), [&](const CachedCloudFile& file) {
        return platform::asciiLowercased(file.key) == wanted;
    });
}

std::optional<std::string> findIn(const std::vector<CachedCloudFile>& cache, const std::string& key) {
    const auto found = entryOf(cache, key);
    if (found == cache.end()) return std::nullopt;
    return found->localPath;
}

}  // namespace

void CloudFileCache::keepFile(std::string localPath, std::string key) {
    // A file brought again (its earlier copy went) takes the earlier one's place.
    const auto found = entryOf(files_, key);
    if (found != files_.end()) files_.erase(found);
    files_.push_back(CachedCloudFile{std::move(localPath), std::move(key)});
}

void CloudFileCache::keepThumbnail(std::string localPath, std::string key) {
    thumbnails_.push_back(CachedCloudFile{std::move(localPath), std::move(key)});
}

std::optional<std::string> CloudFileCache::file(const std::string& key) const {
    // The copy kept here is the one a print hands on, and a job's upload or
    // cancel, or the clean-up, may have removed it since.
    auto path = findIn(files_, key);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error)) return std::nullopt;
    return path;
}

std::optional<std::string> CloudFileCache::thumbnail(const std::string& key) const {
    return findIn(thumbnails_, key);
}

void CloudFileCache::clear() {
    files_.clear();
    thumbnails_.clear();
}

}  // namespace lumora
