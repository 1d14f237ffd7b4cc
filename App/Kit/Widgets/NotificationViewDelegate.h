#pragma once

namespace lumora {

// The owner of a progress banner: told when the user taps its Cancel button.
class NotificationViewDelegate {
public:
    virtual ~NotificationViewDelegate() = default;
    virtual void onCancel() = 0;
};

}  // namespace lumora
