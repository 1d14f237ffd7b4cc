/*
 * Keeps the chosen photos in one vector and gives other screens direct access to it, so a change
 * made through any of these accessors is seen by all. The view fields start empty and are filled
 * when bindInterface connects the outlets.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Sources/Photos/PhotoItemSelected.h"
#include "Sources/Photos/PhotoSourceScreen.h"

namespace lumora {

// The first screen of the photo source: it owns the one selection of every
// album (the grids report each toggle here) and its count banner.
class AlbumPluginViewController : public PhotoSourceScreen, public PhotoPluginSelectionDelegate {
public:
    using PhotoSourceScreen::PhotoSourceScreen;
    std::string className() const override { return "AlbumPluginViewController"; }

    // Answers the live vector, not a copy: the album grid walks it and writes into matching items.
    // Adding or removing items can invalidate references into it, so hold none across a toggle.
    std::vector<PhotoItemSelected>& currentSelectedPhotos() override { return selectedPhotos_; }
    // Points at the same vector and is never null, even with nothing chosen; it is valid only
    // while this screen lives.
    std::vector<PhotoItemSelected>* selectionForPrinting() override { return &selectedPhotos_; }
    const std::vector<PhotoItemSelected>& selectedPhotos() const { return selectedPhotos_; }
    bool isPhotoLibraryPlugin() const { return true; }

    const std::shared_ptr<platform::TableView>& assetsGroupsTableView() const {
        return assetsGroupsTableView_;
    }
    const std::shared_ptr<platform::View>& emptyView() const { return emptyView_; }
    const std::shared_ptr<platform::Label>& noPicturesLabel() const { return noPicturesLabel_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    std::shared_ptr<platform::View> viewAboveBanner() const override { return assetsGroupsTableView_; }

    std::vector<PhotoItemSelected> selectedPhotos_;
    std::shared_ptr<platform::TableView> assetsGroupsTableView_;
    std::shared_ptr<platform::View> emptyView_;
    std::shared_ptr<platform::Label> noPicturesLabel_;
    bool didSelectRow_ = false;
};

}  // namespace lumora
