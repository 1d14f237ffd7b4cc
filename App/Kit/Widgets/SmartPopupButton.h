#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/UI/Button.h"

namespace lumora {

// What a popup button runs after its popup is gone; it gets the popup's
// identifier.
using SmartPopupButtonBlock = std::function<void(const std::string& popupId)>;

// A button of a SmartPopup: a touch up inside closes its popup first, then
// runs its block with the popup's identifier. Main thread only.
class SmartPopupButton : public platform::Button {
public:
    // A button titled with the text in bold 14-point white for the normal
    // state.
    static std::shared_ptr<SmartPopupButton> buttonWithTextAndBlock(const std::string& title,
                                                                    SmartPopupButtonBlock block);

    std::string className() const override { return "SmartPopupButton"; }

    const std::string& labelText() const { return labelText_; }
    const std::string& popupId() const { return popupId_; }
    void setPopupId(std::string popupId) { popupId_ = std::move(popupId); }
    const SmartPopupButtonBlock& block() const { return block_; }

    SmartPopupButton() = default;

private:
    std::string labelText_;
    std::string popupId_;
    SmartPopupButtonBlock block_;
};

}  // namespace lumora
