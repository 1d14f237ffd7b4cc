#pragma once

namespace platform {

class AlertView;

// What an alert tells its delegate. A user's choice reports the click, then
// the dismissal; a dismissal by the program reports only the dismissal.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int buttonIndex) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int buttonIndex) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int buttonIndex) {}
};

}  // namespace platform
