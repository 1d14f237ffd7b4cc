/*
 * Builds a popup's button whose touch action reads the identifier at the moment of the touch, so
 * setPopupId may come after the button is made.
 */
#include "App/Kit/Widgets/SmartPopupButton.h"

#include "App/Kit/Widgets/SmartPopup.h"

namespace lumora {

std::shared_ptr<SmartPopupButton> SmartPopupButton::buttonWithTextAndBlock(const std::string& title,
                                                                           SmartPopupButtonBlock block) {
    auto button = std::make_shared<SmartPopupButton>();
    button->labelText_ = title;
    button->block_ = std::move(block);
    button->setTitleForState(title, platform::ControlStateNormal);
    button->setTitleColorForState(platform::Color::fromRgb(255, 255, 255), platform::ControlStateNormal);
    button->titleLabel().setBold(true);
    button->titleLabel().setFontSize(14);
    button->addAction(platform::ControlEventTouchUpInside, [](platform::Control& sender) {
        // Held for the call: closing the popup may let go of the button.
        auto self = std::static_pointer_cast<SmartPopupButton>(sender.shared_from_this());
        // A copy, so the block gets the identifier as it was at the touch, whatever the dismissal
        // does to popupId_.
        const std::string popupId = self->popupId_;
        SmartPopup::instance().dismiss(popupId);
        // Calling an empty std::function throws; a button without a block just closes its popup.
        if (self->block_) {
            self->block_(popupId);
        }
    });
    return button;
}

}  // namespace lumora
