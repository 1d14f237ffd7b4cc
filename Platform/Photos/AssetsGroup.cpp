/*
 * Describes one album folder and hands out its photos; each walk lists the folder anew, so it can
 * differ from the count given at construction.
 */
#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/Photos/PhotoFiles.h"

namespace platform {

AssetsGroup::AssetsGroup(std::filesystem::path folder, std::uint32_t type, std::string name,
                         std::string persistentID, int numberOfAssets)
    : folder_(std::move(folder)),
      type_(type),
      name_(std::move(name)),
      persistentID_(std::move(persistentID)),
      count_(numberOfAssets) {}

void AssetsGroup::enumerateAssets(
    const std::function<void(const std::shared_ptr<Asset>&, int index, bool* stop)>& block) const {
    const std::string album = folder_.filename().string();
    int index = 0;
    bool stop = false;
    for (const photos::PhotoFile& photo : photos::photosInFolder(folder_)) {
        const auto asset =
            std::make_shared<Asset>(photo.path, photos::assetURLFor(album + "/" + photo.name, photo.kind));
        block(asset, index++, &stop);
        if (stop) return;
    }
    // A null asset with index -1 marks the end, also for an empty folder; a block that set stop
    // doesn't get it.
    block(nullptr, -1, &stop);
}

}  // namespace platform
