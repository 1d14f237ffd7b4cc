#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Photos/AssetsLibrary.h"

namespace lumora {

// One chosen photo: the asset and the album it was chosen in. The same photo
// chosen in two albums is two items (and two printouts).
struct PhotoItemSelected {
    // The album's persistent identifier.
    std::string album;
    std::shared_ptr<platform::Asset> asset;
    // The address of the asset's first representation.
    std::string assetLocalURL;

    static std::string identityOf(const std::string& assetURL, const std::string& albumID) {
        return assetURL + albumID;
    }
    std::string identity() const { return identityOf(assetLocalURL, album); }
};

// How the grids tell the album list of every toggle, so that one selection
// spans every album of the source. Main thread.
class PhotoPluginSelectionDelegate {
public:
    virtual ~PhotoPluginSelectionDelegate() = default;
    virtual void assetPhotoSelectedOnAlbum(const std::shared_ptr<platform::Asset>& /*asset*/,
                                           const std::shared_ptr<platform::AssetsGroup>& /*album*/) {}
    virtual void assetPhotoUnselectedOnAlbum(const std::shared_ptr<platform::Asset>& /*asset*/,
                                             const std::shared_ptr<platform::AssetsGroup>& /*album*/) {}
    // The selection itself, in the order of selection (not a copy).
    virtual std::vector<PhotoItemSelected>& currentSelectedPhotos() = 0;
};

// The address the selection knows an asset by: its first representation's.
inline std::string assetLocalURLOf(const platform::Asset& asset) {
    const auto urls = asset.urls();
    return urls.empty() ? asset.url() : urls.front().second;
}

}  // namespace lumora
