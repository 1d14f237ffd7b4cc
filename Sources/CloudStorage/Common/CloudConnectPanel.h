#pragma once

#include <memory>

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace lumora {

// The Connect panel a cloud-storage browser shows while no account is
// signed in, or after a failure: an interface file's first view with a
// headline, an explanation, the service's picture, a failure mark (hidden
// until a failure) and the Connect button, whose title shrinks to fit its
// width down to 12 points. Each service names its own interface file and
// failure headline.
class CloudConnectPanel {
public:
    virtual ~CloudConnectPanel() = default;

    const std::shared_ptr<platform::View>& view() const { return view_; }
    const std::shared_ptr<platform::Label>& title() const { return title_; }
    const std::shared_ptr<platform::Label>& description() const { return description_; }
    const std::shared_ptr<platform::Button>& loginButton() const { return loginButton_; }
    const std::shared_ptr<platform::ImageView>& authImage() const { return authImage_; }
    const std::shared_ptr<platform::ImageView>& loginImage() const { return loginImage_; }

protected:
    // Loads the interface file into this panel; false when it does not load.
    bool loadNamed(const char* interfaceName);
    // The failure mark and the given headline.
    void showFailureWithTitle(const std::string& headline);

private:
    std::shared_ptr<platform::View> view_;
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<platform::Label> description_;
    std::shared_ptr<platform::Button> loginButton_;
    std::shared_ptr<platform::ImageView> authImage_;
    std::shared_ptr<platform::ImageView> loginImage_;
};

// Makes a panel of the class from its interface file; nothing when the file
// does not load.
template <class Panel>
std::shared_ptr<Panel> connectPanelFromNib() {
    auto panel = std::make_shared<Panel>();
    if (!panel->loadNamed(Panel::kInterfaceName)) return nullptr;
    return panel;
}

}  // namespace lumora
