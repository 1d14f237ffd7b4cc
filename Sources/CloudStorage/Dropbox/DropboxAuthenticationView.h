#pragma once

#include <memory>

#include "Sources/CloudStorage/Common/CloudConnectPanel.h"

namespace lumora {

// The Connect panel the Dropbox screen shows while no account is linked:
// the interface file "DropboxAuthenticationView"'s first view and its
// outlets. The failure mark starts hidden; only showAuthenticationFail shows
// it.
class DropboxAuthenticationView : public CloudConnectPanel {
public:
    static constexpr const char* kInterfaceName = "DropboxAuthenticationView";

    // Nothing when the interface file does not load.
    static std::shared_ptr<DropboxAuthenticationView> viewFromNib();
    void showAuthenticationFail();

private:
    template <class Panel>
    friend std::shared_ptr<Panel> connectPanelFromNib();
};

}  // namespace lumora
