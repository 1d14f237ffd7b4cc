/*
 * Makes a tile's face from its interface file and hands out its subviews. viewFromNib registers
 * the class, lets the loader fill the outlets of a temporary object, then copies them to the
 * loaded face and sets the fixed texts. The logo, name and distance are left for the caller to
 * fill through the accessors.
 */
#include "Destinations/Grid/DirectoryGridTile.h"

#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace lumora {

using platform::InterfaceBindings;
using platform::InterfaceLoader;

namespace {

// Has to come before the load, so that the loader can make this class for the file's view and the
// cast in viewFromNib can succeed.
void registerDirectoryGridTileClass() {
    // Asked before every load; the registry refuses the second registration.
    platform::ViewClassBuilder<DirectoryGridTile>("DirectoryGridTile", "View")
        .registerIn(platform::ViewClassRegistry::shared());
}

}  // namespace

std::shared_ptr<DirectoryGridTile> DirectoryGridTile::viewFromNib() {
    platform::assertMainThread();
    registerDirectoryGridTileClass();
    // Bound into a blank face first: a failed load must leave no face half
    // made.
    const auto blank = std::make_shared<DirectoryGridTile>();
    // A reference to the blank's own fields: the loader writes through their addresses, so the
    // blank has to outlive the load.
    DirectoryGridTile& outlets = *blank;
    InterfaceBindings bindings;
    bindings.bindOutlet("directoryLogo", &outlets.directoryLogo_);
    bindings.bindOutlet("nameLabel", &outlets.nameLabel_);
    bindings.bindOutlet("enterpriseLabel", &outlets.enterpriseLabel_);
    bindings.bindOutlet("closesStoreLabel", &outlets.closesStoreLabel_);
    bindings.bindOutlet("closesStoreValue", &outlets.closesStoreValue_);
    bindings.bindOutlet("closesStoreIcon", &outlets.closesStoreIcon_);
    bindings.bindOutlet("offlineLabel", &outlets.offlineLabel_);
    auto loaded = InterfaceLoader::loadNamed(kInterface, bindings);
    // The empty check also guards front() below, which is undefined on an empty list.
    if (!loaded.ok() || loaded.objects.empty()) return nullptr;
    // Only the first top-level object counts; if it is of another class the caller gets null.
    auto face = std::dynamic_pointer_cast<DirectoryGridTile>(loaded.objects.front());
    if (!face) return nullptr;
    // The pointers are shared, so the subviews stay held by the face once the blank goes at
    // return.
    face->directoryLogo_ = outlets.directoryLogo_;
    face->nameLabel_ = outlets.nameLabel_;
    face->enterpriseLabel_ = outlets.enterpriseLabel_;
    face->closesStoreLabel_ = outlets.closesStoreLabel_;
    face->closesStoreValue_ = outlets.closesStoreValue_;
    face->closesStoreIcon_ = outlets.closesStoreIcon_;
    face->offlineLabel_ = outlets.offlineLabel_;
    // Files cannot set a content mode: a logo keeps its proportions.
    face->directoryLogo_->setContentMode(platform::ContentMode::ScaleAspectFit);
    face->enterpriseLabel_->setText(platform::localizedString("Enterprise"));
    face->closesStoreLabel_->setText(platform::localizedString("Closest Store"));
    face->offlineLabel_->setText(platform::localizedString("Offline"));
    return face;
}

// Like the accessors below, returns a shared pointer to the live subview: a change made through it
// shows on the tile. On a tile not made by viewFromNib it is null.
std::shared_ptr<platform::ImageView> DirectoryGridTile::directoryLogo() const {
    return directoryLogo_;
}
std::shared_ptr<platform::Label> DirectoryGridTile::nameLabel() const {
    return nameLabel_;
}
std::shared_ptr<platform::Label> DirectoryGridTile::enterpriseLabel() const {
    return enterpriseLabel_;
}
std::shared_ptr<platform::Label> DirectoryGridTile::closesStoreLabel() const {
    return closesStoreLabel_;
}
std::shared_ptr<platform::Label> DirectoryGridTile::closesStoreValue() const {
    return closesStoreValue_;
}
std::shared_ptr<platform::ImageView> DirectoryGridTile::closesStoreIcon() const {
    return closesStoreIcon_;
}
// The face never hides this mark itself; the grid does so, by whether the enterprise server is
// reachable.
std::shared_ptr<platform::Label> DirectoryGridTile::offlineLabel() const {
    return offlineLabel_;
}

}  // namespace lumora
