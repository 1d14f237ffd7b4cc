#pragma once

#include <memory>

#include "Sources/CloudStorage/Common/CloudConnectPanel.h"

namespace lumora {

// The Connect panel the Box screen shows while the user is not signed in,
// or after a failure: the interface file "BoxAuthenticationView"'s first
// view and its outlets. The failure mark starts hidden.
class BoxAuthenticationView : public CloudConnectPanel {
public:
    static constexpr const char* kInterfaceName = "BoxAuthenticationView";

    // Nothing when the interface file does not load.
    static std::shared_ptr<BoxAuthenticationView> viewFromNib();
    // The failure mark and the headline "boxnet_network_failure".
    void showAuthenticationFail();

private:
    template <class Panel>
    friend std::shared_ptr<Panel> connectPanelFromNib();
};

}  // namespace lumora
