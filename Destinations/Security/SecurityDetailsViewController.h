#pragma once

#include <cstdint>
#include <memory>

#include "Platform/UI/Geometry.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

// What a connection security level means (2 trusted by the system, 1
// accepted by the application's own checks, any other a warning), from the
// interface file "SecurityDetailsViewController": a picture, a title and a
// description, and the back button. It changes no stored trust. Main thread
// only.
class SecurityDetailsViewController : public platform::ViewController {
public:
    static constexpr const char* kInterfaceName = "SecurityDetailsViewController";

    explicit SecurityDetailsViewController(std::int64_t securityLevel);
    std::string className() const override { return "SecurityDetailsViewController"; }

    std::int64_t secLevel() const { return secLevel_; }
    void back();

    std::shared_ptr<platform::ImageView> secImage() const { return secImage_; }
    std::shared_ptr<platform::Label> securityTitleLabel() const { return securityTitleLabel_; }
    std::shared_ptr<platform::TextView> securityDescription() const { return securityDescription_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    std::int64_t secLevel_ = 0;
    // Where the interface file puts the three views below the bars, the
    // trusted level's shifts included, and the width it was drawn for:
    // layout moves them under the bars and stretches the texts to the
    // screen's width.
    platform::Rect imageFrame_;
    platform::Rect titleFrame_;
    platform::Rect descriptionFrame_;
    double designWidth_ = 0;
    std::shared_ptr<platform::ImageView> secImage_;
    std::shared_ptr<platform::Label> securityTitleLabel_;
    std::shared_ptr<platform::TextView> securityDescription_;
};

}  // namespace lumora
