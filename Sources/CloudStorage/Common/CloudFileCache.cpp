#include "Sources/CloudStorage/Common/CloudFileCache.h"

#include "Platform/Foundation/AsciiText.h"

namespace lumora {

namespace {

std::optional<std::string> findIn(const std::vector<CachedCloudFile>& cache, const std::string& key) {
    const auto wanted = platform::asciiLowercased(key);
    for (const auto& file : cache) {
        if (platform::asciiLowercased(file.key) == wanted) return file.localPath;
    }
    return std::nullopt;
}

}  // namespace

void CloudFileCache::keepFile(std::string localPath, std::string key) {
    files_.push_back(CachedCloudFile{std::move(localPath), std::move(key)});
}

void CloudFileCache::keepThumbnail(std::string localPath, std::string key) {
    thumbnails_.push_back(CachedCloudFile{std::move(localPath), std::move(key)});
}

std::optional<std::string> CloudFileCache::file(const std::string& key) const {
    return findIn(files_, key);
}

std::optional<std::string> CloudFileCache::thumbnail(const std::string& key) const {
    return findIn(thumbnails_, key);
}

void CloudFileCache::clear() {
    files_.clear();
    thumbnails_.clear();
}

}  // namespace lumora
