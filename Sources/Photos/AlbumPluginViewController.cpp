/*
 * Ties three named interface outlets to the fields that the header's accessors hand out to other
 * code.
 */
#include "Sources/Photos/AlbumPluginViewController.h"

namespace lumora {

void AlbumPluginViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("assetsGroupsTableView", &assetsGroupsTableView_);
    bindings.bindOutlet("emptyView", &emptyView_);
    bindings.bindOutlet("noPicturesLabel", &noPicturesLabel_);
}

}  // namespace lumora
