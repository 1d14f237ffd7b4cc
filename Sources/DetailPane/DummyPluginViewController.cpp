/*
 * Fills an otherwise empty pane with a picture, a title and a line of text picked by the label
 * type. The type is read once, in viewDidLoad, so setDummyText has to come before the view loads;
 * a later call changes only the stored number.
 */
#include "Sources/DetailPane/DummyPluginViewController.h"

#include "Platform/Foundation/LocalizationTable.h"

namespace lumora {

DummyPluginViewController::DummyPluginViewController(unsigned labelType)
    : PluginViewController(kInterfaceName), dummyText_(labelType) {}

void DummyPluginViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("emptyTitleLabel", &emptyTitleLabel_);
    bindings.bindOutlet("emptyDescriptionLabel", &emptyDescriptionLabel_);
    bindings.bindOutlet("emptyImage", &emptyImageOutlet_);
}

void DummyPluginViewController::viewDidLoad() {
    PluginViewController::viewDidLoad();
    // The picture belongs to the view tree; the screen only looks at it.
    emptyImage_ = emptyImageOutlet_;
    // With this share dropped, lock() below yields the picture only while something else still
    // holds it.
    emptyImageOutlet_.reset();
    const char* description = nullptr;
    const char* picture = nullptr;
    if (dummyText_ == kMailTexts) {
        description = "hint108";
        picture = "empty_EMAIL_";
    } else if (dummyText_ == kPictureTexts) {
        description = "hint111";
        picture = "empt_IMAGES_";
    } else {
        // Any other type, say 2, leaves before a label is touched.
        return;
    }
    if (emptyTitleLabel_) emptyTitleLabel_->setText(platform::localizedString("hint113"));
    if (emptyDescriptionLabel_) emptyDescriptionLabel_->setText(platform::localizedString(description));
    if (auto image = emptyImage_.lock()) image->setImageNamed(picture);
}

}  // namespace lumora
