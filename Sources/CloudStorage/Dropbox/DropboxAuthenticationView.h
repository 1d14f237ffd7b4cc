#pragma once

#include <memory>

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace lumora {

// The Connect panel the Dropbox screen shows while no account is linked:
// the interface file "DropboxAuthenticationView"'s first view and its
// outlets. The failure mark starts hidden; only showAuthenticationFail shows
// it.
class DropboxAuthenticationView {
public:
    static constexpr const char* kInterfaceName = "DropboxAuthenticationView";

    // Nothing when the interface file does not load.
    static std::shared_ptr<DropboxAuthenticationView> viewFromNib();
    void showAuthenticationFail();

    const std::shared_ptr<platform::View>& view() const { return view_; }
    const std::shared_ptr<platform::Label>& title() const { return title_; }
    const std::shared_ptr<platform::Label>& description() const { return description_; }
    const std::shared_ptr<platform::Button>& loginButton() const { return loginButton_; }
    const std::shared_ptr<platform::ImageView>& authImage() const { return authImage_; }
    const std::shared_ptr<platform::ImageView>& loginImage() const { return loginImage_; }

private:
    std::shared_ptr<platform::View> view_;
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<platform::Label> description_;
    std::shared_ptr<platform::Button> loginButton_;
    std::shared_ptr<platform::ImageView> authImage_;
    std::shared_ptr<platform::ImageView> loginImage_;
};

}  // namespace lumora
