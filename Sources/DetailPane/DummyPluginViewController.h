#pragma once

#include <memory>
#include <string>

#include "App/Kit/Screens/PluginViewController.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

namespace lumora {

// The tablet's detail pane before the user opens anything in a content
// source: a picture, a title and a line of text; no actions. The label type
// says whose texts it shows: 0 the mail source's, 1 the photos'; any other
// keeps those of its interface file.
class DummyPluginViewController : public PluginViewController {
public:
    static constexpr const char* kInterfaceName = "DummyPluginViewController";
    static constexpr unsigned kMailTexts = 0;
    static constexpr unsigned kPictureTexts = 1;

    // The plain screen shows the mail texts.
    DummyPluginViewController() : DummyPluginViewController(kMailTexts) {}
    explicit DummyPluginViewController(unsigned labelType);
    std::string className() const override { return "DummyPluginViewController"; }

    unsigned dummyText() const { return dummyText_; }
    void setDummyText(unsigned type) { dummyText_ = type; }
    const std::shared_ptr<platform::Label>& emptyTitleLabel() const { return emptyTitleLabel_; }
    const std::shared_ptr<platform::Label>& emptyDescriptionLabel() const { return emptyDescriptionLabel_; }
    // The view tree owns the picture.
    std::shared_ptr<platform::ImageView> emptyImage() const { return emptyImage_.lock(); }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;

private:
    std::shared_ptr<platform::Label> emptyTitleLabel_;
    std::shared_ptr<platform::Label> emptyDescriptionLabel_;
    std::shared_ptr<platform::ImageView> emptyImageOutlet_;
    std::weak_ptr<platform::ImageView> emptyImage_;
    unsigned dummyText_ = kMailTexts;
};

}  // namespace lumora
